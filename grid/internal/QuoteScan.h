// Internal to grid/: do not include from other layers.
//
// The pre-pass of a load whose quoted fields may hold line breaks: a piece
// is cut for the helper threads at line ends, and a line end inside a
// quoted field is no place where a record starts. Each part is scanned,
// reading only, for what matters at its ends: from the part's first byte as
// a record start, whether its last line end lies inside a quoted field; and
// from the same byte inside a quoted field (which it is when the part
// before ended inside one), where the first record after that field starts
// and how the part then ends. Joined in order (ResolveStarts), the scans
// give every part a true record start, so the parts are then split into
// rows side by side, as a line-based load is, and the result is the one a
// single pass gives.
//
// Only the quote characters are visited (memchr): in a field the divider
// and the line ends matter only next to a quote, so a part without quoted
// fields costs one search for the quote character. A quote opens a field
// when it stands at a field's start: after a divider or a line end outside
// quotes, or at the part's first byte. A comment line (a line outside
// quotes that begins with the comment character) opens none.
//
// The rules are TDelimitedReader's (grid/DelimitedReader.h), on the bytes
// as they stand in the file: the caller gives the divider, quote and comment
// characters as the file holds them (in the OEM code page for an OEM file).
//
// Threads: ScanPart reads only; parts of one piece may be scanned at once.
#pragma once

#include <cstddef>
#include <vector>

struct TQuoteFormat {
  char Divider;  // never NUL, never the quote character, never CR or LF
  char Quote;    // never NUL, CR or LF
  char Comment;  // NUL: none
};

// What a part [from, to) of a piece, which ends right after a line end (or
// at the end of the file), leaves at its end.
struct TPartQuotes {
  // Scanned from `from` as a record start: its last line end lies inside a
  // quoted field.
  bool OpenFromStart = false;
  // Scanned from `from` inside a quoted field: where the first record after
  // that field starts (kNoStart: none in the part), and whether the last
  // line end lies inside a quoted field then.
  std::size_t FirstStart = 0;
  bool OpenFromQuote = true;
};

inline constexpr std::size_t kNoStart = static_cast<std::size_t>(-1);

// REQUIRES: from < to; the bytes of [from - 1, to) can be read (from > 0:
// d[from - 1] is the line end before the part).
[[nodiscard]] TPartQuotes ScanPart(const char* d, std::size_t from, std::size_t to,
                                   const TQuoteFormat& format) noexcept;

// The record start of each part, from their scans in order (the first part
// starts at a record start): cuts[i] is part i's first byte and cuts.back()
// the end; answers starts[i] (kNoStart: the part lies inside a record that
// began in a part before it, and joins that part), and in `open` whether the
// last part ends inside a quoted field (the piece's last record is not
// complete).
[[nodiscard]] std::vector<std::size_t> ResolveStarts(const std::vector<std::size_t>& cuts,
                                                     const std::vector<TPartQuotes>& scans,
                                                     bool& open);
