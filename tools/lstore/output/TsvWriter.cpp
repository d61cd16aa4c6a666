// TSV text: the one escaping loop and the writers built on it (see
// TsvWriter.h).
#include "tools/lstore/output/TsvWriter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "grid/TextLayout.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/WordScan.h"
#include "tools/lstore/output/DirectRecords.h"
#include "tools/lstore/output/TsvInParts.h"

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
  table['\0'] = '0';  // a zero byte is a value's byte, which readers may take for an end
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
// The position of the chunk's first byte that stops the copy (one to
// escape, or a zero byte: escaped, or the end of a terminated text); kChunk
// when none does.
inline std::size_t FirstStop(TChunk chunk) noexcept {
  const auto is = [chunk](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
  const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_or_si128(is('\t'), is('\n')), is('\0')),
                                     _mm_or_si128(is('\r'), is('\\')));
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
inline std::size_t FirstStop(TChunk chunk) noexcept {
  const auto flags = [](std::uint64_t word) {
    return ByteFlags(word, RepeatByte('\t')) | ByteFlags(word, RepeatByte('\n')) |
           ByteFlags(word, RepeatByte('\r')) | ByteFlags(word, RepeatByte('\\')) |
           ZeroByteFlags(word);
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
    const std::size_t kept = std::min(FirstStop(chunk), left);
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

std::string UnescapeTsv(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      out += escaped[i];
      continue;
    }
    if (i + 1 == escaped.size())
      throw EConvertError("A backslash ends the text; write \\\\ for one");
    switch (const char e = escaped[++i]) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        throw EConvertError(std::string("Unknown escape \\") + e +
                            " (use \\t, \\n, \\r, \\0 or \\\\)");
    }
  }
  return out;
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

void TTsvRecordWriter::BeginPass(int) {
  // A first name that begins with the byte-order mark's bytes would read
  // back without them, taken for the mark: the mark goes in front of it.
  if (!FNames.empty() && FNames.front().starts_with(kByteOrderMark))
    FOut.write(kByteOrderMark.data(), static_cast<std::streamsize>(kByteOrderMark.size()));
  for (const std::string& name : FNames) FTsv.Value(name);
  FTsv.EndLine();
}

void TTsvRecordWriter::Record(std::span<const std::string_view> values) {
  for (const std::string_view value : values) FTsv.Value(value);
  FTsv.EndLine();
}

void TTsvRecordWriter::RecordFromBuffer(std::span<const TBufferText> values) {
  // Measured as they are escaped: one pass over each value's bytes.
  for (const TBufferText& value : values) {
    if (value.Terminated) {
      FTsv.TerminatedValue(value.Text, value.Limit);
    } else {
      FTsv.Value(std::string_view(value.Text, value.Limit));
    }
  }
  FTsv.EndLine();
}

bool TTsvRecordWriter::RecordsAtOnce(const TDirectRecords& records, int first, int count,
                                     TProgressSteps* progress) {
  // The names go first; the parts are written straight to the stream.
  FTsv.Flush();
  WriteTsvInParts(FOut, records, first, count, progress);
  return true;
}
