// Writers of the text forms of a table (see TextOut.h).
#include "tools/lstore/output/TextOut.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "host/rtl/WordScan.h"

namespace {

// TSV escaping, the one implementation that every writer here calls.
//
// The text goes in chunks of 16 bytes: each chunk is copied to the output
// whole, then kept up to its first byte that stops the copy (one to escape,
// or the zero byte that ends a terminated text), so that the many values
// that hold nothing to escape cost one load and one store per 16 bytes.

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

constexpr std::size_t kChunk = 16;
// Bytes an escaped text may write after its end: the rest of its last chunk.
constexpr std::size_t kEscapeSlack = kChunk;

#if defined(__SSE2__)
using TChunk = __m128i;
inline TChunk LoadChunk(const char* p) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline TChunk ChunkOf(std::uint64_t low, std::uint64_t high) noexcept {
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}
inline void StoreChunk(char* w, TChunk chunk) noexcept {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), chunk);
}
// The position of the chunk's first byte that stops the copy; kChunk when
// none does.
template <bool kStopAtZero>
inline std::size_t FirstStop(TChunk chunk) noexcept {
  const auto is = [chunk](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
  __m128i stops = _mm_or_si128(_mm_or_si128(is('\t'), is('\n')), _mm_or_si128(is('\r'), is('\\')));
  if constexpr (kStopAtZero) stops = _mm_or_si128(stops, is('\0'));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
  return mask == 0 ? kChunk : static_cast<std::size_t>(std::countr_zero(mask));
}
#else
// Without SSE2: the chunk as two words, searched with the word helpers.
struct TChunk {
  std::uint64_t Low, High;
};
inline TChunk LoadChunk(const char* p) noexcept {
  return {LoadWord(p), LoadWord(p + 8)};
}
inline TChunk ChunkOf(std::uint64_t low, std::uint64_t high) noexcept {
  return {low, high};
}
inline void StoreChunk(char* w, TChunk chunk) noexcept {
  std::memcpy(w, &chunk.Low, 8);
  std::memcpy(w + 8, &chunk.High, 8);
}
template <bool kStopAtZero>
inline std::size_t FirstStop(TChunk chunk) noexcept {
  const auto flags = [](std::uint64_t word) {
    std::uint64_t f = ByteFlags(word, RepeatByte('\t')) | ByteFlags(word, RepeatByte('\n')) |
                      ByteFlags(word, RepeatByte('\r')) | ByteFlags(word, RepeatByte('\\'));
    if constexpr (kStopAtZero) f |= ZeroByteFlags(word);
    return f;
  };
  if (const std::uint64_t low = flags(chunk.Low)) return FirstFlaggedByte(low);
  if (const std::uint64_t high = flags(chunk.High)) return 8 + FirstFlaggedByte(high);
  return kChunk;
}
#endif

// The n < kChunk bytes at p as a chunk whose other bytes are zero, read
// without a byte outside [p, p + n): the last bytes of a text that has no
// slack after it.
inline TChunk LoadPartialChunk(const char* p, std::size_t n) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    if (n < 8) return ChunkOf(LoadShortWord(p, n), 0);
    // The word that ends at the text's end, moved down over the bytes of
    // the first word that it repeats.
    const std::uint64_t high = n > 8 ? LoadWord(p + n - 8) >> (8 * (16 - n)) : 0;
    return ChunkOf(LoadWord(p), high);
  } else {
    char bytes[kChunk] = {};
    std::memcpy(bytes, p, n);
    return LoadChunk(bytes);
  }
}

// Writes text[0, limit) escaped at w, or with kTerminated the text up to its
// first zero byte and at most `limit` bytes, and answers the end of what it
// wrote. The kTerminated form reads whole chunks past the text's end (the
// caller's slack); the other reads only text[0, limit).
// REQUIRES: w[0, 2 * limit + kEscapeSlack) may be written; with kTerminated,
// text[0, limit + kEscapeSlack) may be read.
template <bool kTerminated>
char* AppendEscaped(char* w, const char* text, std::size_t limit) noexcept {
  const char* p = text;
  std::size_t left = limit;
  for (;;) {
    const TChunk chunk = kTerminated || left >= kChunk ? LoadChunk(p) : LoadPartialChunk(p, left);
    StoreChunk(w, chunk);
    const std::size_t kept = std::min(FirstStop<kTerminated>(chunk), left);
    p += kept;
    w += kept;
    left -= kept;
    if (left == 0) break;
    if (kept == kChunk) continue;
    const auto c = static_cast<unsigned char>(*p);
    if (kTerminated && c == '\0') break;
    *w++ = '\\';
    *w++ = kTsvEscapes[c];
    ++p;
    --left;
  }
  return w;
}

// Appends `text` escaped to `out`.
void AppendEscaped(std::string& out, std::string_view text) {
  const std::size_t size = out.size();
  out.resize(size + 2 * text.size() + kEscapeSlack);
  char* const end = AppendEscaped<false>(out.data() + size, text.data(), text.size());
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

std::string EscapeTsv(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

std::string VisibleLine(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += '\t';
    AppendVisible(line, values[i]);
  }
  return line;
}

std::string TsvLine(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += '\t';
    AppendEscaped(line, values[i]);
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

void AppendJsonString(std::string& out, std::string_view text) {
  const bool latin1 = !IsValidUtf8(text);
  out += '"';
  for (const char c : text) AppendJsonChar(out, static_cast<unsigned char>(c), latin1);
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

namespace {

// The buffer's size; it is handed over whenever the next value does not fit.
constexpr std::size_t kTsvBuffer = std::size_t{64} << 10;

}  // namespace

void TTsvText::Grow(std::size_t bytes) {
  const std::size_t capacity = std::max({FCapacity * 2, FSize + bytes, kTsvBuffer});
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  if (FSize != 0) std::memcpy(buffer.get(), FBuffer.get(), FSize);
  FBuffer = std::move(buffer);
  FCapacity = capacity;
}

void TTsvText::Value(std::string_view text) {
  Room(2 * text.size() + 1 + kEscapeSlack);
  char* w = FBuffer.get() + FSize;
  if (FLineStarted) *w++ = '\t';
  FLineStarted = true;
  w = AppendEscaped<false>(w, text.data(), text.size());
  FSize = static_cast<std::size_t>(w - FBuffer.get());
}

void TTsvText::TerminatedValue(const char* text, std::size_t limit) {
  static_assert(kTerminatedSlack >= kEscapeSlack);
  Room(2 * limit + 1 + kEscapeSlack);
  char* w = FBuffer.get() + FSize;
  if (FLineStarted) *w++ = '\t';
  FLineStarted = true;
  w = AppendEscaped<true>(w, text, limit);
  FSize = static_cast<std::size_t>(w - FBuffer.get());
}

void TTsvText::EndLine() {
  Room(1);
  FBuffer[FSize++] = '\n';
  FLineStarted = false;
}

void TTsvWriter::Room(std::size_t bytes) {
  const std::size_t size = FText.Text().size();
  if (size != 0 && size + bytes + 1 + kEscapeSlack > kTsvBuffer) {
    FOut.write(FText.Text().data(), static_cast<std::streamsize>(size));
    FText.Clear();
  }
}

void TTsvWriter::Flush() {
  const std::string_view text = FText.Text();
  if (!text.empty()) FOut.write(text.data(), static_cast<std::streamsize>(text.size()));
  FText.Clear();
  FOut.flush();
}

TAlignedTableWriter::TAlignedTableWriter(std::ostream& out, const std::vector<std::string>& names,
                                         std::vector<TColumnKind> kinds, bool markdown)
    // A Markdown rule wants three dashes in some readers.
    : FOut(out),
      FMarkdown(markdown),
      FWidths(names.size(), markdown ? 3 : 1),
      FRight(names.size(), false) {
  for (std::size_t i = 0; i < kinds.size() && i < FRight.size(); ++i)
    FRight[i] = kinds[i] == ckNumber;
  FNames.reserve(names.size());
  for (const std::string& name : names) {
    std::string shown;
    AppendShown(shown, name);
    FNames.push_back(std::move(shown));
  }
  for (std::size_t i = 0; i < FNames.size(); ++i)
    FWidths[i] = std::max(FWidths[i], DisplayWidth(FNames[i]));
}

void TAlignedTableWriter::AppendShown(std::string& out, std::string_view cell) const {
  const std::size_t start = out.size();
  AppendVisible(out, cell);
  if (!FMarkdown || out.find('|', start) == std::string::npos) return;
  const std::string shown = out.substr(start);
  out.resize(start);
  for (const char c : shown) {
    if (c == '|') out += '\\';
    out += c;
  }
}

void TAlignedTableWriter::Measure(std::span<const std::string_view> row) {
  for (std::size_t i = 0; i < FWidths.size() && i < row.size(); ++i) {
    std::size_t width;
    if (IsVisibleAsIs(row[i]) && (!FMarkdown || row[i].find('|') == std::string_view::npos)) {
      width = DisplayWidth(row[i]);  // the common case, without a copy
    } else {
      FCell.clear();
      AppendShown(FCell, row[i]);
      width = DisplayWidth(FCell);
    }
    FWidths[i] = std::max(FWidths[i], width);
  }
}

void TAlignedTableWriter::WriteLine(std::span<const std::string_view> cells, bool shown) {
  FLine.assign(FMarkdown ? "| " : "");
  std::size_t contentEnd = 0;  // the end of the last cell that is not empty
  const std::size_t columns = FWidths.size();
  for (std::size_t i = 0; i < columns; ++i) {
    if (i > 0) FLine += FMarkdown ? " | " : "  ";
    const std::size_t start = FLine.size();
    const std::string_view cell = i < cells.size() ? cells[i] : std::string_view();
    if (shown) {
      FLine += cell;
    } else {
      AppendShown(FLine, cell);
    }
    const bool content = FLine.size() > start;
    const std::size_t width = DisplayWidth(std::string_view(FLine).substr(start));
    const std::size_t pad = width < FWidths[i] ? FWidths[i] - width : 0;
    if (FRight[i]) {
      // Numbers stand right-aligned: the padding goes in front of them.
      FLine.insert(start, pad, ' ');
      if (content) contentEnd = FLine.size();
    } else {
      if (content) contentEnd = FLine.size();
      FLine.append(pad, ' ');
    }
  }
  if (FMarkdown) {
    FLine += " |";
  } else {
    // No line ends in blanks: not the last column's padding, nor what stands
    // after the last value when the last ones are empty.
    FLine.resize(contentEnd);
  }
  FLine += '\n';
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}

void TAlignedTableWriter::Start() {
  const std::vector<std::string_view> names(FNames.begin(), FNames.end());
  WriteLine(names, true);
  std::vector<std::string> rules;
  for (std::size_t i = 0; i < FWidths.size(); ++i) {
    rules.emplace_back(FWidths[i], '-');
    // Markdown aligns a column by its rule.
    if (FMarkdown && FRight[i]) rules.back().back() = ':';
  }
  const std::vector<std::string_view> rule(rules.begin(), rules.end());
  WriteLine(rule, true);
}

void TAlignedTableWriter::Row(std::span<const std::string_view> row) {
  WriteLine(row, false);
}

std::vector<std::string> JsonKeys(const std::vector<std::string>& names) {
  // Every name is taken from the start, so that a suffix never repeats a
  // later column's own name; hashed, for tables of very many columns.
  std::unordered_set<std::string_view> taken(names.begin(), names.end());
  std::unordered_map<std::string_view, int> seen;  // columns of each name so far
  // Reserved: `taken` views the suffixed keys where they lie in `keys`.
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) {
    int& count = seen[name];
    if (++count == 1) {
      keys.push_back(name);
      continue;
    }
    std::string key = name + "#" + std::to_string(count);
    while (taken.contains(key)) key = name + "#" + std::to_string(++count);
    keys.push_back(std::move(key));
    taken.insert(keys.back());
  }
  return keys;
}

TJsonWriter::TJsonWriter(std::ostream& out, const std::vector<std::string>& names,
                         std::vector<TColumnKind> kinds)
    : FOut(out), FKinds(std::move(kinds)) {
  FKinds.resize(names.size(), ckText);
  FKeys.reserve(names.size());
  for (const std::string& name : JsonKeys(names)) {
    std::string key = JsonString(name);
    key += ": ";
    FKeys.push_back(std::move(key));
  }
}

void TJsonWriter::Record(std::span<const std::string_view> values) {
  FLine.assign(FAny ? ",\n  {" : "[\n  {");
  FAny = true;
  for (std::size_t i = 0; i < FKeys.size(); ++i) {
    if (i > 0) FLine += ", ";
    FLine += FKeys[i];
    const std::string_view value = i < values.size() ? values[i] : std::string_view();
    if (FKinds[i] == ckText) {
      AppendJsonString(FLine, value);
    } else if (value.empty()) {
      FLine += "null";  // a typed field without a value
    } else if (FKinds[i] == ckTypedText) {
      AppendJsonString(FLine, value);
    } else {
      FLine += value;  // a plain number or truth value is JSON as it stands
    }
  }
  FLine += '}';
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}

void TJsonWriter::Finish() {
  FOut << (FAny ? "\n]\n" : "[]\n");
}

void WriteRows(std::ostream& out, const std::vector<std::string>& names,
               const std::vector<std::vector<std::string>>& rows, TTextFormat format) {
  std::vector<std::string_view> views;
  const auto row = [&](const std::vector<std::string>& values) {
    views.assign(values.begin(), values.end());
    return std::span<const std::string_view>(views);
  };
  switch (format) {
    case tfTsv: {
      TTsvWriter tsv(out);
      for (const std::string& name : names) tsv.Value(name);
      tsv.EndLine();
      for (const std::vector<std::string>& values : rows) {
        for (const std::string& value : values) tsv.Value(value);
        tsv.EndLine();
      }
      tsv.Flush();
      break;
    }
    case tfJson: {
      TJsonWriter json(out, names);
      for (const std::vector<std::string>& values : rows) json.Record(row(values));
      json.Finish();
      break;
    }
    case tfTable:
    case tfMarkdown: {
      TAlignedTableWriter table(out, names, {}, format == tfMarkdown);
      for (const std::vector<std::string>& values : rows) table.Measure(row(values));
      table.Start();
      for (const std::vector<std::string>& values : rows) table.Row(row(values));
      break;
    }
    case tfCsv:
    case tfRaw: {
      // No table of their own: raw in the format's defaults.
      TCsvWriter csv(out);
      TRawWriter raw(out, TRawDialect{});
      const auto write = [&](std::span<const std::string_view> values) {
        format == tfCsv ? csv.Record(values) : raw.Record(values);
      };
      const std::vector<std::string_view> nameViews(names.begin(), names.end());
      write(nameViews);
      for (const std::vector<std::string>& values : rows) write(row(values));
      break;
    }
  }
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
      if (c == '"') FLine += '"';
      FLine += c;
    }
    FLine += '"';
  }
  FLine += "\r\n";
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}

TRawWriter::TRawWriter(std::ostream& out, const TRawDialect& dialect)
    : FOut(out),
      FWriter(dialect.Divider, dialect.Quote, dialect.Oem, dialect.Comment),
      FLineBreak(dialect.LineBreak) {}

void TRawWriter::Record(std::span<const std::string_view> values) {
  FWriter.BeginLine();
  for (const std::string_view value : values) FWriter.AddCell(value, values.size() == 1);
  const std::string_view line = FWriter.EndLine();
  FOut.write(line.data(), static_cast<std::streamsize>(line.size()));
  FOut.write(FLineBreak.data(), static_cast<std::streamsize>(FLineBreak.size()));
}
