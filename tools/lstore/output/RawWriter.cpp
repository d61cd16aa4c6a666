// Output in a table's own format (see RawWriter.h).
#include "tools/lstore/output/RawWriter.h"

#include <algorithm>

#include "grid/TextLayout.h"

// Encodes the names and records of a table as lines in its own dialect and writes them to a
// borrowed stream. The names, whole records and records with sides meet in one routine, which
// fills the encoder between BeginLine and EndLine, so quoting and line ends are the same for each.
// BeginPass has to come before the first record, or the names line would not be first.
TRawWriter::TRawWriter(std::ostream& out, const TRawDialect& dialect,
                       std::vector<std::string> names)
    : FOut(out),
      FWriter(dialect.Divider, dialect.Quote, dialect.Oem, dialect.Comment, dialect.Escape,
              dialect.LineBreaks, dialect.Blanks),
      FLineBreak(dialect.LineBreak),
      FHeaderLine(dialect.HeaderLine),
      FNames(std::move(names)) {}

void TRawWriter::BeginPass(int) {
  if (!FHeaderLine) return;
  const std::vector<std::string_view> names(FNames.begin(), FNames.end());
  Record(names);
}

void TRawWriter::Record(std::span<const std::string_view> values) {
  Line(values, {});
}

void TRawWriter::RecordWithSides(std::span<const std::string_view> values, const TRowSides& sides) {
  // A short record keeps its own fields, and those after them that got a
  // value, as the grid's writer writes it.
  std::size_t fields = values.size();
  // With OwnFields 2 and values a, b, empty, d, empty, valued drops from 5 to 4 and four fields
  // are written, keeping the empty third in place. The min keeps first() within the span should
  // OwnFields exceed the values given.
  if (sides.OwnFields != 0) {
    std::size_t valued = fields;
    while (valued > sides.OwnFields && values[valued - 1].empty()) --valued;
    fields = std::min(fields, std::max(sides.OwnFields, valued));
  }
  Line(values.first(fields), sides.After);
}

void TRawWriter::Line(std::span<const std::string_view> values, std::string_view after) {
  FWriter.BeginLine();
  for (const std::string_view value : values) FWriter.AddCell(value, values.size() == 1);
  FWriter.AddText(after);
  const std::string_view line = FWriter.EndLine();
  if (!FStarted && line.starts_with(kByteOrderMark))
    FOut.write(kByteOrderMark.data(), static_cast<std::streamsize>(kByteOrderMark.size()));
  FStarted = true;
  FOut.write(line.data(), static_cast<std::streamsize>(line.size()));
  FOut.write(FLineBreak.data(), static_cast<std::streamsize>(FLineBreak.size()));
}
