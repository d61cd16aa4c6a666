// A table of results (the statistics, frequencies and groups of the table
// analysis) in a text form, written as the record writers write records
// (RecordWriter.h): a row at a time, made by the caller when it is written,
// in as many passes as the form needs, so that a result of a million rows
// is never held as texts.
//
//   WriteResultRows(std::cout, tfTsv, {"city", "count"}, {ckText, ckNumber}, rows,
//                   [&](std::size_t r, std::vector<std::string>& values) { ... });
//
// Threads: the caller's.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/lstore/output/RecordWriter.h"

// Writes `rows` rows of the columns `names` (of `kinds`); fill(r, values)
// puts row r's texts into `values` (sized to the names). Raises what the
// stream and `fill` raise.
void WriteResultRows(std::ostream& out, TTextFormat format, const std::vector<std::string>& names,
                     const std::vector<TColumnKind>& kinds, std::size_t rows,
                     const std::function<void(std::size_t, std::vector<std::string>&)>& fill);
