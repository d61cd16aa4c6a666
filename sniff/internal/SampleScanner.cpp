// Lines and records of a sample under a candidate dialect (see
// SampleScanner.h). Every scan walks [begin, end) of a line and never looks
// past it.
#include "sniff/internal/SampleScanner.h"

namespace lst_sniff_detail {

std::vector<TSampleLine> CutLines(std::string_view text, bool wholeFile) {
  std::vector<TSampleLine> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') continue;
    std::size_t endLength = 1;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      endLength = 2;
    } else if (c == '\r' && i + 1 == text.size() && !wholeFile) {
      break;  // the LF of a CR LF may be the first byte after the sample
    }
    lines.push_back({text.substr(start, i - start), text.substr(i, endLength)});
    i += endLength - 1;
    start = i + 1;
  }
  if (start < text.size() && wholeFile) lines.push_back({text.substr(start), {}});
  return lines;
}

namespace {

// The most lines a quoted field may run on over.
constexpr std::size_t kMaxSpan = 1000;

bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}

// Reads the records of a sample, line after line.
class TRecordReader {
 public:
  TRecordReader(const std::vector<TSampleLine>& lines, const TScanDialect& dialect)
      : FLines(lines), FDialect(dialect) {}

  // The record that begins on line `at`; `spanning`: a quoted field may run
  // on over line ends. False when a quoted field never closes (spanning).
  bool Read(std::size_t at, bool spanning, TSampleRecord& record) {
    record = TSampleRecord{};
    record.Line = at;
    FLine = at;
    FPos = 0;
    FSpanning = spanning;
    std::string_view text = FLines[at].Text;
    if (FDialect.Blanks) {
      while (FPos < text.size() && IsBlank(text[FPos])) ++FPos;
    }
    for (;;) {
      std::string field;
      if (!ReadField(field, record)) return false;
      record.Fields.push_back(std::move(field));
      text = FLines[FLine].Text;
      if (FPos >= text.size()) break;
      // At a divider (or a run of blanks): one more field follows, unless
      // only blanks end the line.
      if (FDialect.Blanks) {
        while (FPos < text.size() && IsBlank(text[FPos])) ++FPos;
        if (FPos >= text.size()) break;
      } else {
        ++FPos;
        if (FPos == text.size()) {
          record.Fields.emplace_back();
          break;
        }
      }
    }
    record.Lines = FLine - at + 1;
    return true;
  }

  // The line after the last one the record read took.
  [[nodiscard]] std::size_t Next() const noexcept { return FLine + 1; }

 private:
  [[nodiscard]] bool IsDivider(char c) const noexcept {
    return FDialect.Blanks ? IsBlank(c) : c == FDialect.Divider;
  }

  // A field from FPos; leaves FPos at the divider after it or at the line's
  // end (of the line it ends on).
  bool ReadField(std::string& field, TSampleRecord& record) {
    std::string_view text = FLines[FLine].Text;
    if (FDialect.Quote == '\0' || FPos >= text.size() || text[FPos] != FDialect.Quote) {
      const std::size_t from = FPos;
      while (FPos < text.size() && !IsDivider(text[FPos])) ++FPos;
      field.assign(text.substr(from, FPos - from));
      return true;
    }
    const char quote = FDialect.Quote;
    ++FPos;
    for (;;) {
      text = FLines[FLine].Text;
      while (FPos < text.size()) {
        const char c = text[FPos];
        if (c != quote) {
          field.push_back(c);
          ++FPos;
          continue;
        }
        const bool pair = FPos + 1 < text.size() && text[FPos + 1] == quote;
        const std::size_t after = FPos + (pair ? 2 : 1);
        if (after == text.size() || IsDivider(text[after])) {
          FPos = after;  // the quote (or the pair) closes the field
          ++record.QuotedFields;
          return true;
        }
        field.push_back(quote);
        FPos = after;
      }
      // The line ends inside the quotes: the field runs on, within bounds
      // (a stray quote would otherwise take the rest of the sample, for
      // every record that has one).
      if (!FSpanning || FLine + 1 >= FLines.size() || FLines[FLine].End.empty()) break;
      if (FLine - record.Line >= kMaxSpan) break;
      field.append(FLines[FLine].End);
      ++FLine;
      FPos = 0;
    }
    if (FSpanning) return false;
    ++record.UnclosedFields;
    return true;
  }

  const std::vector<TSampleLine>& FLines;
  const TScanDialect& FDialect;
  std::size_t FLine = 0;  // the line being read
  std::size_t FPos = 0;   // the next byte of it
  bool FSpanning = false;
};

}  // namespace

std::vector<TSampleRecord> ScanRecords(const std::vector<TSampleLine>& lines, std::size_t from,
                                       const TScanDialect& dialect, char comment, int max) {
  std::vector<TSampleRecord> records;
  TRecordReader reader(lines, dialect);
  for (std::size_t at = from; at < lines.size() && static_cast<int>(records.size()) < max;) {
    if (IsSkippedLine(lines[at].Text, comment)) {
      ++at;
      continue;
    }
    TSampleRecord record;
    if (!(dialect.Spanning && reader.Read(at, true, record))) (void)reader.Read(at, false, record);
    at = reader.Next();
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace lst_sniff_detail
