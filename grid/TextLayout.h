// The layout of a delimited text file beyond its cells: the line end its
// lines are written with, and what a load found (a byte-order mark, the
// first line end, whether the last line ended), so that a write-back can
// give the file its own layout again; and what it found of records with
// fields beyond the header's, for a host that says so.
#pragma once

#include <cstdint>
#include <string_view>

// The line end the writer puts after every line.
enum TLineEnd : std::uint8_t {
  leCRLF = 0,    // CR LF, as the format has always been written
  leLF = 1,      // LF
  leAsRead = 2,  // the file's own: see TTextLayout
};

// The UTF-8 byte-order mark. At the start of a file it is no part of the
// first line, and a file that had it is written with it again.
inline constexpr std::string_view kByteOrderMark{"\xEF\xBB\xBF", 3};

// What a load found of the file's own layout, beyond its cells, so that a
// write of the same table can keep it.
struct TTextLayout {
  bool ByteOrderMark = false;  // the file began with kByteOrderMark
  // The file's first line end ("\r\n", "\n" or "\r", a static text); empty
  // when it had none (an empty file, or one line without a line end).
  std::string_view FirstLineEnd;
  // False when the file's last line had no line end. A file of no lines
  // ends as it should.
  bool FinalLineEnd = true;
};

// The line end the writer writes for `lineEnd`: with leAsRead the file's
// first one, or CR LF when it had none.
[[nodiscard]] inline std::string_view LineBreakFor(TLineEnd lineEnd,
                                                   const TTextLayout& layout) noexcept {
  switch (lineEnd) {
    case leLF:
      return "\n";
    case leAsRead:
      if (!layout.FirstLineEnd.empty()) return layout.FirstLineEnd;
      break;
    case leCRLF:
      break;
  }
  return "\r\n";
}

// How spaces and TABs are read beyond the divider (TDelimitedReader's
// rules, TStrGrid::GetBlankDivider and GetTrimBlanks).
struct TBlankRules {
  bool Runs = false;  // a run of spaces and TABs is the divider
  bool Trim = false;  // blanks around a field are no part of its value
  [[nodiscard]] bool Any() const noexcept { return Runs || Trim; }
  bool operator==(const TBlankRules&) const = default;
};

// A space or a TAB.
[[nodiscard]] constexpr bool IsSpaceOrTab(char c) noexcept {
  return c == ' ' || c == '\t';
}

// What a load found of the records whose lines had fields beyond the
// header's count (kept as their rows' After text): how many, the line of the
// first (counted from 1, as an editor numbers the file's lines: the header,
// comment and empty lines count), and the most fields one of them had
// beyond the header. Nothing found: all 0.
struct TSurplusSummary {
  int Records = 0;
  long long FirstLine = 0;
  int MostFields = 0;
};
