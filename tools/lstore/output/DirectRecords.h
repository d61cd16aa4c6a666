// Reading the records in view straight from the table, for the writers of
// Records.h: the package's LstReadRecordTexts hands out the texts of a run
// of records without moving the cursor or filling a record buffer, so that
// a long output costs no framework call and no copy per value, and a run of
// records can be read (and formatted) on a helper thread while another is
// written.
//
//   if (auto direct = TDirectRecords::For(readTexts, table, fields))
//     direct->Read(0, 100, [](std::span<const std::string_view> row) { use(row); });
//
// The texts are those TRecordValues reads through the cursor, for the
// fields it reads the plain way: a typed field's plain text (host/db's
// FieldText), a TStringField's text up to the first zero byte and its Size;
// For gives no reader when any field is read otherwise (through AsString).
//
// Borrows: the dataset and the fields, for the reader's life.
// Threads: Read from several threads at once while the dataset stays as it
//          is (no edit, no move of the view); For and Span on the dataset's.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "host/db/DataSet.h"
#include "host/rtl/Progress.h"
#include "package/TableMethods.h"

class TDirectRecords {
 public:
  // A reader of `fields` of `dataSet` through `read`; none when `read` is
  // null or a field is not read the plain way.
  [[nodiscard]] static std::optional<TDirectRecords> For(TLstReadTextsProc read, TDataSet& dataSet,
                                                         const std::vector<TField*>& fields);

  // Calls write(row) for each record in view of [first, first + count), in
  // order, with one text per field, valid for the call. Raises what the
  // table's reader raises and what `write` raises.
  template <class Write>
  void Read(int first, int count, const Write& write) const {
    struct TContext {
      const Write& Out;
      std::vector<std::string_view> Row;
    };
    TContext context{write, std::vector<std::string_view>(FFields.size())};
    FRead(
        &FDataSet, first, count, FFields.data(), FFields.size(),
        [](void* c, const TLstText* texts) {
          auto& self = *static_cast<TContext*>(c);
          for (std::size_t i = 0; i < self.Row.size(); ++i)
            self.Row[i] = std::string_view(texts[i].Text, texts[i].Length);
          self.Out(std::span<const std::string_view>(self.Row));
        },
        &context);
  }

  [[nodiscard]] std::size_t FieldCount() const noexcept { return FFields.size(); }

 private:
  TDirectRecords(TLstReadTextsProc read, TDataSet& dataSet, const std::vector<TField*>& fields)
      : FRead(read), FDataSet(dataSet), FFields(fields) {}

  TLstReadTextsProc FRead;
  TDataSet& FDataSet;
  const std::vector<TField*>& FFields;
};

// Writes the records in view [first, first + count) as TSV lines (after
// nothing: the names are the caller's) to `out`, as TTsvWriter writes them.
// A long run is formatted in parts on helper threads, each part into a
// buffer of its own, and the parts are written in order by the calling
// thread, a bounded number of them ahead; each record written is a step of
// `progress`. Raises the first error in record order:
// what reading or formatting a record raised, or what the stream raised;
// what came before it is written.
void WriteTsvDirect(std::ostream& out, const TDirectRecords& records, int first, int count,
                    TProgressSteps* progress = nullptr);
