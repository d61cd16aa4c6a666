// Raw: the table's own format, as its write-back writes a file: its
// divider, its quoting (grid/DelimitedWriter.h), its code page and its line
// end; the names line only when the table has a header line. A record is
// the values given: a short record of the file comes out padded, which its
// write-back keeps short (the grid's own knowledge, not the fields').
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/DelimitedWriter.h"
#include "tools/lstore/output/RecordWriter.h"

// Lines in a table's own format: the names (with a header line), then a
// record at a time.
//
// Owns:    the names, the line encoder.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TRawWriter final : public TRecordWriter {
 public:
  TRawWriter(std::ostream& out, const TRawDialect& dialect, std::vector<std::string> names);
  void BeginPass(int pass) override;
  void Record(std::span<const std::string_view> values) override;

 private:
  std::ostream& FOut;
  TDelimitedWriter FWriter;
  std::string FLineBreak;
  bool FHeaderLine;
  std::vector<std::string> FNames;
};
