// Raw: the table's own format, as its write-back writes a file: its
// divider, its quoting and escapes (grid/DelimitedWriter.h), its code page
// and its line end; the names line only when the table has a header line.
// A record given with its sides (the values the table's fields in order) is
// written as the write-back writes it: a short record with its own fields
// (and those after them that have a value), the surplus fields after it as
// they stood; a record given as values alone is those values. The output
// begins with a byte-order mark only when its first line begins with the
// mark's bytes, which a reader would take for the mark otherwise.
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
  void RecordWithSides(std::span<const std::string_view> values, const TRowSides& sides) override;
  [[nodiscard]] bool WantsSides() const noexcept override { return true; }

 private:
  // One line of `values`, then `after` as it stands.
  void Line(std::span<const std::string_view> values, std::string_view after);

  std::ostream& FOut;
  TDelimitedWriter FWriter;
  std::string FLineBreak;
  bool FHeaderLine;
  std::vector<std::string> FNames;
  bool FStarted = false;  // a line was written
};
