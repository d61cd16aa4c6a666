// CSV output (see CsvWriter.h).
#include "tools/lstore/output/CsvWriter.h"

// Each line, the names' as well as a record's, goes through the same quoting into one reused
// string and reaches the stream in a single write.
void TCsvWriter::BeginPass(int) {
  const std::vector<std::string_view> names(FNames.begin(), FNames.end());
  Record(names);
}

void TCsvWriter::Record(std::span<const std::string_view> values) {
  FLine.clear();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) FLine += ',';
    const std::string_view value = values[i];
    // An empty line would read as no record at all.
    const bool quoted = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (value.empty() && values.size() == 1);
    if (!quoted) {
      FLine += value;
      continue;
    }
    FLine += '"';
    for (const char c : value) {
      // The doubling happens only inside an enclosed field: a"b comes out as "a""b".
      if (c == '"') FLine += '"';
      FLine += c;
    }
    FLine += '"';
  }
  FLine += "\r\n";
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}
