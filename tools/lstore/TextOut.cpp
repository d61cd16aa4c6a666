// Writers of the three text forms of a table (see TextOut.h).
#include "tools/lstore/TextOut.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

std::string EscapeTsv(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string TsvLine(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += '\t';
    line += EscapeTsv(values[i]);
  }
  return line;
}

namespace {

void AppendJsonChar(std::string& out, unsigned char c, bool latin1) {
  static const char* const kHex = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (c < 0x20) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  } else if (c >= 0x80 && latin1) {
    // U+0080..U+00FF in two bytes.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

std::string JsonString(std::string_view text) {
  const bool latin1 = !IsValidUtf8(text);
  std::string out = "\"";
  for (const char c : text) AppendJsonChar(out, static_cast<unsigned char>(c), latin1);
  out += '"';
  return out;
}

void WriteTsv(std::ostream& out, const TTableText& table) {
  out << TsvLine(table.Names) << '\n';
  for (const auto& row : table.Rows) out << TsvLine(row) << '\n';
}

namespace {

// The letter after the backslash for each byte that TSV escapes; 0 for the
// bytes written as they are.
constexpr std::array<char, 256> kTsvEscapes = [] {
  std::array<char, 256> table{};
  table['\\'] = '\\';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\r'] = 'r';
  return table;
}();

// True when one of the eight bytes of `word` is TAB, LF, CR or backslash: a
// byte equal to the pattern's becomes zero, and the zero test is exact for
// "some byte is zero".
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
constexpr bool HasZeroByte(std::uint64_t word) noexcept {
  return ((word - kOnes) & ~word & kHighs) != 0;
}
constexpr bool NeedsEscape(std::uint64_t word) noexcept {
  return HasZeroByte(word ^ (kOnes * '\t')) || HasZeroByte(word ^ (kOnes * '\n')) ||
         HasZeroByte(word ^ (kOnes * '\r')) || HasZeroByte(word ^ (kOnes * '\\'));
}

// The buffer's size; it is handed over whenever the next value does not fit.
constexpr std::size_t kTsvBuffer = std::size_t{64} << 10;

}  // namespace

TTsvWriter::TTsvWriter(std::ostream& out)
    : FOut(out),
      FBuffer(std::make_unique_for_overwrite<char[]>(kTsvBuffer)),
      FCapacity(kTsvBuffer) {}

void TTsvWriter::Room(std::size_t bytes) {
  if (FCapacity - FSize >= bytes) return;
  Hand();
  if (bytes > FCapacity) {
    FBuffer = std::make_unique_for_overwrite<char[]>(bytes);
    FCapacity = bytes;
  }
}

void TTsvWriter::Hand() {
  if (FSize != 0) FOut.write(FBuffer.get(), static_cast<std::streamsize>(FSize));
  FSize = 0;
}

void TTsvWriter::Value(std::string_view text) {
  // At worst every byte doubles, and a TAB goes first.
  Room(2 * text.size() + 1);
  char* w = FBuffer.get() + FSize;
  if (FLineStarted) *w++ = '\t';
  FLineStarted = true;
  // Most values need no escape at all: they go a word at a time, and byte
  // by byte only from the word that holds the first byte needing one.
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (NeedsEscape(word)) break;
    std::memcpy(w, &word, 8);
    w += 8;
  }
  // After the last whole word, a clean tail goes as one more word that
  // overlaps what is written already; a short value as two halves.
  if (n >= 8) {
    if (i < n && n - i < 8) {
      std::uint64_t word;
      std::memcpy(&word, p + n - 8, 8);
      if (!NeedsEscape(word)) {
        std::memcpy(w - (i - (n - 8)), &word, 8);
        w += n - i;
        i = n;
      }
    }
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, p, 4);
    std::memcpy(&tail, p + n - 4, 4);
    if (!NeedsEscape(head) && !NeedsEscape(tail)) {
      std::memcpy(w, &head, 4);
      std::memcpy(w + n - 4, &tail, 4);
      w += n;
      i = n;
    }
  }
  for (const char c : text.substr(i)) {
    const char escape = kTsvEscapes[static_cast<unsigned char>(c)];
    if (escape == 0) {
      *w++ = c;
    } else {
      *w++ = '\\';
      *w++ = escape;
    }
  }
  FSize = static_cast<std::size_t>(w - FBuffer.get());
}

void TTsvWriter::TerminatedValue(const char* text, std::size_t limit) {
#if defined(__SSE2__)
  // Each step copies 16 bytes ahead of what it keeps: room for that.
  Room(2 * limit + 1 + kTerminatedSlack);
  char* w = FBuffer.get() + FSize;
  if (FLineStarted) *w++ = '\t';
  FLineStarted = true;
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (;;) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), chunk);
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, zero), _mm_cmpeq_epi8(chunk, tab)),
        _mm_or_si128(_mm_cmpeq_epi8(chunk, lf),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, backslash))));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (limit - i < 16) mask |= ~0u << (limit - i);  // the limit stops too
    if (mask == 0) {
      i += 16;
      w += 16;
      continue;
    }
    const auto k = static_cast<std::size_t>(std::countr_zero(mask));
    i += k;
    w += k;
    if (i >= limit || text[i] == '\0') break;
    *w++ = '\\';
    *w++ = kTsvEscapes[static_cast<unsigned char>(text[i])];
    ++i;
  }
  FSize = static_cast<std::size_t>(w - FBuffer.get());
#else
  std::size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  Value(std::string_view(text, n));
#endif
}

void TTsvWriter::EndLine() {
  Room(1);
  FBuffer[FSize++] = '\n';
  FLineStarted = false;
}

void TTsvWriter::Flush() {
  Hand();
  FOut.flush();
}

void WriteAlignedTable(std::ostream& out, const TTableText& table) {
  const std::size_t columns = table.Names.size();
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> widths(columns, 1);  // a rule of at least one dash
  auto escapeRow = [&](const std::vector<std::string>& row) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < columns; ++i) {
      cells.push_back(i < row.size() ? EscapeTsv(row[i]) : std::string());
      widths[i] = std::max(widths[i], DisplayWidth(cells.back()));
    }
    return cells;
  };
  names = escapeRow(table.Names);
  for (const auto& row : table.Rows) rows.push_back(escapeRow(row));

  // The last column is not padded, so no line ends in blanks.
  auto writeLine = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < columns; ++i) {
      if (i > 0) line += "  ";
      line += cells[i];
      if (i + 1 < columns) line.append(widths[i] - DisplayWidth(cells[i]), ' ');
    }
    out << line << '\n';
  };
  writeLine(names);
  std::vector<std::string> rule;
  for (std::size_t i = 0; i < columns; ++i) rule.emplace_back(widths[i], '-');
  writeLine(rule);
  for (const auto& row : rows) writeLine(row);
}

void WriteJson(std::ostream& out, const TTableText& table) {
  if (table.Rows.empty()) {
    out << "[]\n";
    return;
  }
  out << "[\n";
  for (std::size_t r = 0; r < table.Rows.size(); ++r) {
    out << "  {";
    const auto& row = table.Rows[r];
    for (std::size_t i = 0; i < table.Names.size(); ++i) {
      if (i > 0) out << ", ";
      out << JsonString(table.Names[i]) << ": "
          << JsonString(i < row.size() ? row[i] : std::string());
    }
    out << (r + 1 < table.Rows.size() ? "},\n" : "}\n");
  }
  out << "]\n";
}

void WriteTable(std::ostream& out, const TTableText& table, TTextFormat format) {
  switch (format) {
    case tfTable:
      WriteAlignedTable(out, table);
      break;
    case tfTsv:
      WriteTsv(out, table);
      break;
    case tfJson:
      WriteJson(out, table);
      break;
  }
}
