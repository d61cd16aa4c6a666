// Reading the records in view straight from the table: the package's
// LstReadRecordTexts hands out the texts of a run of records without moving
// the cursor or filling a record buffer, so that a long output costs no
// framework call and no copy per value, and a run of records can be read
// (and formatted) on a helper thread while another is written. The texts
// reach the writer as the table hands them out.
//
//   if (auto direct = TDirectRecords::For(readTexts, table, fields))
//     direct->Read(0, 100, [](std::span<const std::string_view> row) { use(row); });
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
#include <string_view>
#include <vector>

#include "host/db/DataSet.h"
#include "package/TableMethods.h"

class TDirectRecords {
 public:
  // A reader of `fields` of `dataSet` through `read`; none when `read` is
  // null or a field is not read straight from the cells.
  [[nodiscard]] static std::optional<TDirectRecords> For(TLstReadRecordTextsProc read,
                                                         TDataSet& dataSet,
                                                         const std::vector<TField*>& fields);

  // Calls write(row) for each record in view of [first, first + count), in
  // order, with one text per field, valid for the call. Raises what the
  // table's reader raises and what `write` raises.
  template <class Write>
  void Read(int first, int count, const Write& write) const {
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

  [[nodiscard]] std::size_t FieldCount() const noexcept { return FFields.size(); }

 private:
  TDirectRecords(TLstReadRecordTextsProc read, TDataSet& dataSet,
                 const std::vector<TField*>& fields)
      : FRead(read), FDataSet(dataSet), FFields(fields) {}

  TLstReadRecordTextsProc FRead;
  TDataSet& FDataSet;
  const std::vector<TField*>& FFields;
};
