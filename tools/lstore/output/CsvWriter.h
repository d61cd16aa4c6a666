// CSV (RFC 4180): the names, then one line per record, fields separated by
// commas and lines ended with CR LF. A field that holds a comma, a quote,
// CR or LF is enclosed in quotes, its quotes doubled; so is the empty only
// field of a line, which would otherwise be an empty line. Bytes are
// written as they are (no code-page or UTF-8 assumption).
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lstore/output/RecordWriter.h"

// CSV lines: the names line, then a record at a time.
//
// Owns:    the names, a line's scratch.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TCsvWriter final : public TRecordWriter {
 public:
  TCsvWriter(std::ostream& out, std::vector<std::string> names)
      : FOut(out), FNames(std::move(names)) {}
  void BeginPass(int pass) override;
  void Record(std::span<const std::string_view> values) override;

 private:
  std::ostream& FOut;
  std::vector<std::string> FNames;
  std::string FLine;
};
