// Private to sniff/: do not include outside it.
//
// The records of a sample under one candidate dialect, for the sniffer to
// compare the candidates: the sample cut into lines (LF, CR LF and a lone CR
// end a line, as the component reads them), and the lines into records of
// fields by the component's field rules (a field that begins with the quote
// runs to a quote followed by the divider or the line's end; a doubled quote
// inside it is one), optionally with quoted fields that run on over line
// ends, and optionally with runs of blanks as the divider.
//
//   const std::vector<TSampleLine> lines = CutLines(sample, false);
//   for (const TSampleRecord& r : ScanRecords(lines, 0, {',', false, '"', false}, '\0', 1000))
//     ... r.Fields.size() ...
//
// Owns:    nothing; a line's views borrow the sample, a record's fields are
//          copies (their quotes undone).
// Threads: any.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lst_sniff_detail {

// A line of the sample, without its line end.
struct TSampleLine {
  std::string_view Text;
  std::string_view End;  // "\n", "\r\n", "\r", or "" for a last line without one
};

// The lines of `text` (a byte-order mark already taken off). Unless
// `wholeFile`, a last line without a line end may be cut and is left out.
[[nodiscard]] std::vector<TSampleLine> CutLines(std::string_view text, bool wholeFile);

// A candidate dialect.
struct TScanDialect {
  char Divider = '\t';
  bool Blanks = false;    // runs of spaces and TABs divide, those at a line's ends ignored
  char Quote = '"';       // '\0': no quoting
  bool Spanning = false;  // a quoted field may run on over line ends
};

// A record as the dialect reads it.
struct TSampleRecord {
  std::size_t Line = 0;   // the index of its first line
  std::size_t Lines = 1;  // the lines it takes
  std::vector<std::string> Fields;
  int QuotedFields = 0;    // fields that began with the quote and closed
  int UnclosedFields = 0;  // fields that began with the quote and never closed
};

// The records of lines[from..], at most `max` of them: empty lines, and
// lines that begin with `comment` (when not NUL) are skipped. With Spanning,
// a quoted field that does not close on its line runs on only when a later
// line of the sample (at most 1,000 lines on) closes it; otherwise it runs
// to its line's end, as without.
[[nodiscard]] std::vector<TSampleRecord> ScanRecords(const std::vector<TSampleLine>& lines,
                                                     std::size_t from, const TScanDialect& dialect,
                                                     char comment, int max);

// Whether a line is a comment of `comment` (not NUL) or empty.
[[nodiscard]] inline bool IsSkippedLine(std::string_view line, char comment) noexcept {
  return line.empty() || (comment != '\0' && line.front() == comment);
}

}  // namespace lst_sniff_detail
