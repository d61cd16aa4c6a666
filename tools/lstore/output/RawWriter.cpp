// Output in a table's own format (see RawWriter.h).
#include "tools/lstore/output/RawWriter.h"

TRawWriter::TRawWriter(std::ostream& out, const TRawDialect& dialect,
                       std::vector<std::string> names)
    : FOut(out),
      FWriter(dialect.Divider, dialect.Quote, dialect.Oem, dialect.Comment),
      FLineBreak(dialect.LineBreak),
      FHeaderLine(dialect.HeaderLine),
      FNames(std::move(names)) {}

void TRawWriter::BeginPass(int) {
  if (!FHeaderLine) return;
  const std::vector<std::string_view> names(FNames.begin(), FNames.end());
  Record(names);
}

void TRawWriter::Record(std::span<const std::string_view> values) {
  FWriter.BeginLine();
  for (const std::string_view value : values) FWriter.AddCell(value, values.size() == 1);
  const std::string_view line = FWriter.EndLine();
  FOut.write(line.data(), static_cast<std::streamsize>(line.size()));
  FOut.write(FLineBreak.data(), static_cast<std::streamsize>(FLineBreak.size()));
}
