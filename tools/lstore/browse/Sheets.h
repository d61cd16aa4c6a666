// The browse screen's sheets (host/ui/Sheet.h) made by the table analysis:
// the frequency sheet of a field and the describe sheet of every field of
// the records in view, as lstore's freq and stats work them out.
//
// Borrows: the table, for the sheet's life (the sheet's texts are views of
//          its cells), during which the table does not change.
// Threads: the user-interface thread only.
#pragma once

#include <memory>

#include "host/db/DataSet.h"
#include "host/ui/Sheet.h"
#include "package/TableMethods.h"

// Each value of `field` among the records in view with its count and
// percentage, the most frequent first; Enter filters the table to the
// value.
[[nodiscard]] std::unique_ptr<TSheet> MakeFrequencySheet(TLstReadRecordTextsProc read,
                                                         TDataSet& table, TField& field);
// A row per field: its type, count, nulls, distinct values, min, max, mean,
// standard deviation, median and most frequent value; Enter goes to the
// field.
[[nodiscard]] std::unique_ptr<TSheet> MakeDescribeSheet(TLstReadRecordTextsProc read,
                                                        TDataSet& table);

// The filter that shows the records whose `field` holds `value` (a text as
// it stands, or a typed value's plain text; empty: no value), as the filter
// language writes it: "City = 'Oslo'", "[Unit Price] = '1.5'", "City =
// NULL"; a value that ends in '*' compares by >= and <=, which take no
// '*' as a prefix. False when the filter language cannot say it (a name
// with ']', a value longer than a quoted text keeps).
[[nodiscard]] bool FilterForValue(const std::string& field, const std::string& value,
                                  std::string& filter);
