// Reading the records in view straight from the table: the package's
// LstReadRecordTexts hands out the texts of a run of records without moving
// the cursor or filling a record buffer, so that a long output costs no
// framework call and no copy per value, and a run of records can be read
// (and formatted) on a helper thread while another is written. The texts
// reach the writer as the table hands them out: each value as the file has
// it, a typed one too.
//
//   if (auto direct = TDirectRecords::For(readTexts, table, fields))
//     direct->Read(0, 100, [](std::span<const std::string_view> row, const TRowSides&) {...});
//
// Beside the texts a reader may read what the records' lines held beyond
// their fields (TSideReading, LstReadRecordSides): the sides for a writer
// that writes them (raw), and the surplus fields as columns after the
// fields (show --ragged).
//
// The texts are those the cursor's reader reads (FieldReading.h), and a
// value with a zero byte whole, where the cursor's reader stops at the
// byte; For gives no reader when a field is read through AsString.
//
// Borrows: the dataset and the fields, for the reader's life.
// Threads: Read from several threads at once while the dataset stays as it
//          is (no edit, no move of the view); For on the dataset's thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/DataSet.h"
#include "package/TableMethods.h"
#include "tools/lstore/output/RecordWriter.h"

// What is read beside the fields' texts, and how the surplus text splits.
struct TSideReading {
  TLstReadRecordSidesProc Read = nullptr;  // the package's reader; null: nothing
  bool Sides = false;                      // the records' sides, for the writer
  int Extras = 0;                          // columns of surplus fields after the fields
  // How the table splits fields (SplitSurplusFields).
  char Divider = '\t', Quote = '"', Escape = '\0';
  TBlankRules Blanks{};

  [[nodiscard]] bool Any() const noexcept { return Read != nullptr && (Sides || Extras > 0); }
  // The sides of records in view [first, first + count) of `dataSet`.
  void ReadSides(TDataSet& dataSet, int first, int count, std::vector<TRowSides>& sides) const;
};

// A record's values with its surplus fields after them, as Extras more
// columns (empty where it has fewer). Owns the surplus fields' texts.
class TSidedRow {
 public:
  explicit TSidedRow(const TSideReading& reading) : FReading(reading) {}
  // `values`, then the surplus of `sides`; valid until the next call.
  [[nodiscard]] std::span<const std::string_view> Of(std::span<const std::string_view> values,
                                                     const TRowSides& sides);

 private:
  const TSideReading& FReading;
  std::vector<std::string_view> FValues;
  std::vector<std::string> FExtras;
};

class TDirectRecords {
 public:
  // A reader of `fields` of `dataSet` through `read`, with `sides` beside
  // them; none when `read` is null or a field is not read straight from the
  // cells.
  [[nodiscard]] static std::optional<TDirectRecords> For(TLstReadRecordTextsProc read,
                                                         TDataSet& dataSet,
                                                         const std::vector<TField*>& fields,
                                                         const TSideReading& sides = {});

  // Calls write(row, sides) for each record in view of [first, first +
  // count), in order, with one text per field (and the surplus columns
  // after them), valid for the call; the sides are empty unless read. Raises
  // what the table's readers raise and what `write` raises.
  template <class Write>
  void Read(int first, int count, const Write& write) const {
    if (!FSides.Any()) {
      ReadTexts(first, count, [&](std::span<const std::string_view> row) { write(row, {}); });
      return;
    }
    std::vector<TRowSides> sides;
    FSides.ReadSides(FDataSet, first, count, sides);
    TSidedRow row(FSides);
    std::size_t i = 0;
    ReadTexts(first, count, [&](std::span<const std::string_view> texts) {
      const TRowSides& these = sides[i++];
      write(FSides.Extras > 0 ? row.Of(texts, these) : texts, these);
    });
  }

  [[nodiscard]] std::size_t FieldCount() const noexcept { return FFields.size(); }

 private:
  TDirectRecords(TLstReadRecordTextsProc read, TDataSet& dataSet,
                 const std::vector<TField*>& fields, const TSideReading& sides)
      : FRead(read), FDataSet(dataSet), FFields(fields), FSides(sides) {}

  // write(texts) for each record of the run.
  template <class Write>
  void ReadTexts(int first, int count, const Write& write) const {
    const std::size_t fields = FFields.size();
    std::pair<const Write*, std::size_t> context{&write, fields};
    FRead(
        &FDataSet, first, count, FFields.data(), fields,
        [](void* c, const std::string_view* texts) {
          const auto& [out, n] = *static_cast<std::pair<const Write*, std::size_t>*>(c);
          (*out)(std::span<const std::string_view>(texts, n));
        },
        &context);
  }

  TLstReadRecordTextsProc FRead;
  TDataSet& FDataSet;
  const std::vector<TField*>& FFields;
  TSideReading FSides;
};
