// The grid's file loading: pieces read whole, split in place (on helper
// threads when large) into blocks of cell references.
#include "grid/internal/FileLoader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "grid/DelimitedReader.h"
#include "grid/StrGrid.h"
#include "grid/internal/CellStore.h"
#include "grid/internal/HelperThreads.h"
#include "grid/internal/QuoteScan.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FileCalls.h"
#include "host/rtl/MemoryInfo.h"
#include "host/rtl/Progress.h"

namespace {

// Bytes after a piece's text: room for the end sentinel.
constexpr std::size_t kSlack = 64;
// Offsets into a piece are 32-bit; a piece stays well below that.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
// First piece of a file of unknown size; later ones double up to kMaxUnknown.
constexpr std::size_t kMinPiece = std::size_t{1} << 20;
constexpr std::size_t kMaxUnknown = std::size_t{64} << 20;
// One read call at most, so that progress can be told between reads.
constexpr std::size_t kReadChunk = std::size_t{16} << 20;
// Pieces from this size on ask for huge pages of this size.
constexpr std::size_t kHugePageMin = std::size_t{8} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Files from this size on report progress.
constexpr long long kProgressMinBytes = 8ll << 20;
// A loaded block's arena takes copies of lines up to this size in all; a
// block whose next copy would pass it is closed (an arena stays below 2 GiB).
constexpr std::size_t kMaxLoadedOwn = std::size_t{1} << 30;

enum TByteClass : std::uint8_t { bcContent, bcDivider, bcLineEnd };

// True when quoted fields of this format may hold line breaks: asked for,
// with a quote character that is not the divider, neither a line end, and
// no escape character (an escaped text is one line a record).
bool LineBreaksOf(const TLoadFormat& format) noexcept {
  const auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
  return format.QuotedLineBreaks && format.Escape == '\0' && !format.Blanks.Any() &&
         format.Quote != '\0' && format.Quote != format.Divider && !lineEnd(format.Quote) &&
         !lineEnd(format.Divider);
}

// A format character as an OEM file holds it (the bytes are converted only
// when they are split).
char AsRead(char c, bool oem) noexcept {
  return oem ? static_cast<char>(AnsiToOemByte(static_cast<unsigned char>(c))) : c;
}

// The line ends of [from, to), a CR LF counted once (for line numbers).
long long CountLineEnds(const char* d, std::size_t from, std::size_t to) noexcept {
  long long count = 0;
  std::size_t i = from;
#if defined(__SSE2__)
  // LFs and CRs, less the CRs an LF follows.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 17 <= to; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 1));
    const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
    const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
    const auto pairs = crs & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, lf)));
    count += std::popcount(lfs) + std::popcount(crs) - std::popcount(pairs);
  }
#endif
  for (; i < to; ++i)
    if (d[i] == '\n' || (d[i] == '\r' && (i + 1 >= to || d[i + 1] != '\n'))) ++count;
  return count;
}

// Splits lines of one piece into cells, appending them to blocks of its own.
//
// REQUIRES of every range given: each line in it ends with CR or LF inside
// the range, except a last line that ends at the piece's text end, where the
// loader has put an LF sentinel; with quoted line breaks, the range starts
// at a record start and every record in it ends inside it.
class TPieceSplitter {
 public:
  // `budget` (none: nothing counted) is asked before each block is kept.
  TPieceSplitter(const TLoadFormat& format, std::shared_ptr<TTextPiece> piece,
                 TMemoryBudget* budget = nullptr)
      : FBudget(budget),
        FPiece(std::move(piece)),
        FData(FPiece->Bytes.get()),
        FSize(FPiece->Size),
        FDivider(format.Divider),
        // Lines are cut before fields, so a line-end byte as the quote
        // character never opens a field; as one it would be taken for the
        // opening quote at a line's end and the scan would run past it.
        FQuote(format.Quote == '\r' || format.Quote == '\n' ? '\0' : format.Quote),
        FComment(format.Comment),
        FEscape(format.Escape),
        FOem(format.Oem),
        FLineBreaks(LineBreaksOf(format)),
        FPreserve(format.Preserve),
        FRuns(format.Blanks.Runs),
        FTrim(format.Blanks.Trim && !format.Blanks.Runs),
        FWrittenDivider(format.Blanks.Runs ? format.WrittenDivider : format.Divider),
        FLineBreak(format.LineBreak) {
    if (FRuns) {
      FClass[static_cast<unsigned char>(' ')] = bcDivider;
      FClass[static_cast<unsigned char>('\t')] = bcDivider;
    } else {
      FClass[static_cast<unsigned char>(format.Divider)] = bcDivider;
    }
    if (format.Blanks.Any())
      FBlankReader =
          std::make_unique<TDelimitedReader>(FDivider, FQuote, '\0', false, format.Blanks);
    FClass['\r'] = bcLineEnd;  // after the divider: lines are cut before fields
    FClass['\n'] = bcLineEnd;
    if (FLineBreaks) {
      FReader = std::make_unique<TDelimitedReader>(FDivider, FQuote, '\0', true);
      // The bytes of an OEM file before they are converted.
      FRawReader = std::make_unique<TDelimitedReader>(AsRead(FDivider, FOem), AsRead(FQuote, FOem),
                                                      '\0', true);
    }
  }

  // Takes the header line at `pos` (an empty range is an empty line) and
  // answers its number of fields; `pos` moves past it. With quoted line
  // breaks the header record is whole in the range.
  int Header(std::size_t& pos, std::size_t end) {
    const std::size_t sides = pos;  // comment lines before the header are its Before
    while (pos < end && IsCommentLine(pos)) pos = TakeSideLine(pos, end);
    if (pos >= end) {  // an empty file, or one of comments: one empty column name
      // No line of the file is the header: nothing is kept of it as read.
      FEndCount = 0;
      AddRow(1, static_cast<std::uint32_t>(pos), 0);
      if (pos > sides) FBlock->SetLoadedBefore(0, sides, pos - sides);
      return 1;
    }
    const std::size_t start = pos;
    const int columns = Line(pos, end, INT_MAX);
    AddRow(columns, static_cast<std::uint32_t>(start), StoredCells());
    if (start > sides) FBlock->SetLoadedBefore(0, sides, start - sides);
    if (FPreserve) KeepRaw(start, pos, columns, columns);
    return columns;
  }

  // The first line at or after `pos` that is no comment line (nor an empty
  // line among comments) (`end` when none); reads only.
  [[nodiscard]] std::size_t FindRecordLine(std::size_t pos, std::size_t end) const noexcept {
    while (pos < end && IsCommentLine(pos)) pos = SkipLineEnd(ScanLineEnd(pos), end);
    return pos;
  }

  // Takes the record lines of [pos, end), each as a row of `columns` cells.
  // Runs of side lines go to the row after them as its Before text; a run
  // at the end is left for the caller (TrailingSides).
  void Records(std::size_t pos, std::size_t end, int columns) {
    if (FOem && FLineBreaks && pos < end) {
      // Records may span lines: the range is converted at once, not line
      // by line (it is a range of whole records).
      OemToAnsi(FData + pos, end - pos);  // no byte maps to CR or LF
      FConverted = true;
      // A comment line begins with the comment character as the file holds
      // it, as in a line-based load.
      FComment = static_cast<char>(OemToAnsiByte(static_cast<unsigned char>(FComment)));
    }
    while (pos < end) {
      if (IsSideLine(pos)) {
        if (FSideStart == kNone) FSideStart = pos;
        pos = TakeSideLine(pos, end);
        continue;
      }
      if (FClass[static_cast<unsigned char>(FData[pos])] == bcLineEnd && FEscape == '\0') {
        pos = SkipLineEnd(pos, end);  // an empty line holds no record
        ++FEmptyLines;
        continue;
      }
      const std::size_t start = pos;
      const long long innerBefore = FInnerLineEnds;
      FAfter = 0;
      const int fields = Line(pos, end, columns);
      AddRow(columns, static_cast<std::uint32_t>(start), StoredCells());
      // A short record is written back as short as it was, not padded.
      if (fields < columns)
        FBlock->SetFieldsOf(FBlock->Rows() - 1, static_cast<std::size_t>(fields));
      if (FFirstRowStart == kNone) FFirstRowStart = start;
      if (FSideStart != kNone) {
        FBlock->SetLoadedBefore(FBlock->Rows() - 1, FSideStart, start - FSideStart);
        FSideStart = kNone;
      }
      if (FAfterLength != 0) {
        FBlock->AddLoadedAfter(FAfter, FAfterLength);
        NoteSurplus(FRows - 1 + FEmptyLines + innerBefore);
      }
      if (FPreserve) KeepRaw(start, pos, fields, columns);
    }
    Finish();
  }

  // No such position.
  static constexpr std::size_t kNone = std::size_t(-1);
  // Where the side lines after the last row begin; kNone when a row ends
  // the range.
  [[nodiscard]] std::size_t TrailingSides() const noexcept { return FSideStart; }
  // Where the first row's line begins; kNone without rows.
  [[nodiscard]] std::size_t FirstRowStart() const noexcept { return FFirstRowStart; }

  // The most fields that one of the first `records` records of [pos, end)
  // has (empty lines hold none), at least 1; `seen` says how many records
  // were looked at (with quoted line breaks, up to the first that the range
  // does not complete; `atEnd`: the range ends the file). The lines are
  // read, not cut: Records cuts them later.
  int Widest(std::size_t pos, std::size_t end, int records, int& seen, bool atEnd) const {
    int widest = 1;
    seen = 0;
    std::string converted;  // an OEM line in the code page it is split in
    while (pos < end && seen < records) {
      if ((FClass[static_cast<unsigned char>(FData[pos])] == bcLineEnd && FEscape == '\0') ||
          IsSideLine(pos)) {
        pos = SkipLineEnd(ScanLineEnd(pos), end);
        continue;
      }
      std::size_t lineEnd = 0;
      std::size_t next = 0;
      if (FLineBreaks) {
        const TRecordSpan span = FRawReader->FindRecord({FData, end}, pos, atEnd);
        if (!span.Complete) break;  // the rest waits for a larger piece
        lineEnd = span.End;
        next = span.Next;
      } else {
        lineEnd = ScanLineEnd(pos);
        next = SkipLineEnd(lineEnd, end);
      }
      std::string_view line(FData + pos, lineEnd - pos);
      if (FOem) {
        converted.assign(line);
        OemToAnsi(converted.data(), converted.size());
        line = converted;
      }
      widest = std::max(widest, CountFields(line));
      ++seen;
      pos = next;
    }
    return widest;
  }

  std::vector<std::unique_ptr<TCellBlock>> Blocks;  // the rows, in order
  [[nodiscard]] int GetRows() const noexcept { return FRows; }
  // Lines that held no record (empty ones, comments), for the line numbers
  // of messages.
  [[nodiscard]] long long GetEmptyLines() const noexcept { return FEmptyLines; }
  // The line ends of the range taken (with quoted line breaks, those in
  // its records too); a last line at the text's end without one counts
  // as one.
  [[nodiscard]] long long GetLines() const noexcept { return FRows + FEmptyLines + FInnerLineEnds; }
  // The records of the range that had fields beyond the columns; the first
  // one's line, counted from 0 at the range's first line (the line ends in
  // the quoted fields of records before it included); the most fields
  // beyond the columns one had.
  [[nodiscard]] int GetSurplusRecords() const noexcept { return FSurplusRecords; }
  [[nodiscard]] long long GetFirstSurplusLine() const noexcept { return FFirstSurplusLine; }
  [[nodiscard]] int GetMostSurplusFields() const noexcept { return FMostSurplusFields; }

 private:
  // True when the line at `pos` is a comment line, or an empty line among
  // them: with a comment character, one that begins with it or is empty.
  [[nodiscard]] bool IsCommentLine(std::size_t pos) const noexcept {
    return FComment != '\0' &&
           (FData[pos] == FComment || FClass[static_cast<unsigned char>(FData[pos])] == bcLineEnd);
  }
  // True when the line at `pos` (after the header) is side text: a comment
  // line, or an empty line that is kept (with a comment character, or when
  // the text is preserved and an empty line is no record, as it is in an
  // escaped text).
  [[nodiscard]] bool IsSideLine(std::size_t pos) const noexcept {
    return IsCommentLine(pos) || (FPreserve && FEscape == '\0' &&
                                  FClass[static_cast<unsigned char>(FData[pos])] == bcLineEnd);
  }
  // Takes the side line at `pos` (converted in place when OEM, as records
  // are) and answers the position after it.
  std::size_t TakeSideLine(std::size_t pos, std::size_t end) noexcept {
    const std::size_t lineEnd = ScanLineEnd(pos, end);
    if (FOem && !FConverted) OemToAnsi(FData + pos, lineEnd - pos);  // no byte maps to CR or LF
    ++FEmptyLines;
    return SkipLineEnd(lineEnd, end);
  }

  // Notes the row just added on `line` (from 0 at the range's first),
  // whose After text is FAfter: its line and its number of surplus fields.
  void NoteSurplus(long long line) noexcept {
    if (FSurplusRecords++ == 0) FFirstSurplusLine = line;
    // The text begins with the divider that ended the last field taken.
    const int fields = CountFields(std::string_view(FData + FAfter + 1, FAfterLength - 1));
    FMostSurplusFields = std::max(FMostSurplusFields, fields);
  }

  // Unescapes the `n` bytes at `text` in place (TDelimitedReader's rule)
  // and answers their new length. REQUIRES: they hold the escape character.
  [[nodiscard]] std::size_t Unescape(char* text, std::size_t n, const void* hit) const noexcept {
    std::size_t w = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    for (std::size_t r = w; r < n; ++r) {
      const char c = text[r];
      const char next = r + 1 < n ? text[r + 1] : '\0';
      if (c == FEscape &&
          (next == 't' || next == 'n' || next == 'r' || next == '0' || next == FEscape)) {
        text[w++] = next == 't'   ? '\t'
                    : next == 'n' ? '\n'
                    : next == 'r' ? '\r'
                    : next == '0' ? '\0'
                                  : FEscape;
        ++r;
        continue;
      }
      text[w++] = c;
    }
    return w;
  }

  // Cuts one record at `pos` (a line, an empty one too; with quoted line
  // breaks perhaps several) into at most `limit` fields, packing them in place
  // from the record's start (one separator byte between two), their ends
  // relative to the start in FEnds; the text after the limit-th field, its
  // divider first, is noted in FAfter and FAfterLength. `pos` moves past the
  // line end, FLineEndAt is where that line end stands. Answers the number
  // of fields taken. With an escape character each field is unescaped in
  // place once it is cut. With Preserve, the record's text is copied to
  // FRaw (FRawCopied) before a quoted field is collapsed or a field is
  // unescaped in it.
  int Line(std::size_t& pos, std::size_t end, int limit) {
    char* const d = FData;
    if (FOem && !FConverted) {
      const std::size_t recordEnd =
          FLineBreaks ? FRawReader->FindRecord({d, end}, pos, true).End : ScanLineEnd(pos, end);
      OemToAnsi(d + pos, recordEnd - pos);  // no byte maps to CR or LF: the end stays
    }
    // The ends go through a local pointer and count: pushing onto the vector
    // would reload its end from memory for every field.
    if (FEnds.empty()) FEnds.resize(64);
    std::uint32_t* ends = FEnds.data();
    std::size_t count = 0;
    FAfterLength = 0;
    FRawCopied = false;
    FBlanksDiffer = false;
    const std::size_t start = pos;
    std::size_t w = pos;  // where the next field's text goes
    int fields = 0;
    std::size_t p = pos;
    if (FRuns) {  // blanks before the first field divide nothing
      p = SkipBlanks(p);
      FBlanksDiffer = p != start;
    }
    for (;;) {
      std::size_t first, last;  // the field's text
      bool lineDone;
      if (FTrim) p = SkipTrimmed(p);
      if (FQuote != '\0' && d[p] == FQuote) {
        // Until here the record's text stands as read: it is kept before
        // the collapse changes it.
        if (FPreserve && !FRawCopied) {
          FRaw.assign(d + start, RecordNext(start, end) - start);
          FRawCopied = true;
        }
        Quoted(p, end, first, last, lineDone);
      } else {
        const std::size_t q = ScanContent(p, end);
        first = p;
        last = q;
        if (FTrim) {
          while (last > first && TrimmedAt(last - 1)) --last;
          if (last != q) FBlanksDiffer = true;
        }
        lineDone = FClass[static_cast<unsigned char>(d[q])] == bcLineEnd;
        p = lineDone ? q : q + 1;
      }
      if (FRuns && !lineDone) {
        // The rest of the run divides too; blanks that end the line divide nothing.
        if (d[p - 1] != FWrittenDivider) FBlanksDiffer = true;
        const std::size_t from = p;
        p = SkipBlanks(p);
        lineDone = FClass[static_cast<unsigned char>(d[p])] == bcLineEnd;
        if (p != from || lineDone) FBlanksDiffer = true;
      }
      // Packing never writes past the field's own raw text: w <= first.
      std::size_t length = last - first;
      if (FEscape != '\0' && length != 0) {
        if (const void* hit = std::memchr(d + first, FEscape, length); hit != nullptr) {
          if (FPreserve && !FRawCopied) {
            FRaw.assign(d + start, RecordNext(start, end) - start);
            FRawCopied = true;
          }
          length = Unescape(d + first, length, hit);
        } else if (FPreserve && !FRawCopied && HoldsEscapedAsIs(d + first, length)) {
          // The writer escapes a zero byte, and a TAB that is no divider,
          // which the file holds as they are: the line is kept as read.
          FRaw.assign(d + start, RecordNext(start, end) - start);
          FRawCopied = true;
        }
      }
      if (w != first && length != 0) {
        // Blanks dropped before it: the text as read is kept before it changes.
        if (FPreserve && !FRawCopied) {
          FRaw.assign(d + start, RecordNext(start, end) - start);
          FRawCopied = true;
        }
        std::memmove(d + w, d + first, length);
      }
      w += length;
      if (count == FEnds.size()) {
        FEnds.resize(2 * count);
        ends = FEnds.data();
      }
      ends[count++] = static_cast<std::uint32_t>(w - start);
      ++w;  // the separator
      ++fields;
      if (lineDone) break;
      if (fields == limit) {
        // Surplus fields are no cells: their raw text, from the divider
        // that ended the last field taken, stays where it is for the row.
        const std::size_t lineEnd =
            FLineBreaks ? FReader->FindRecord({d, end}, p, true).End : ScanLineEnd(p, end);
        FAfter = p - 1;
        FAfterLength = lineEnd - FAfter;
        if (FLineBreaks) FInnerLineEnds += CountLineEnds(d, FAfter, lineEnd);  // left as read
        p = lineEnd;
        break;
      }
    }
    FLineEndAt = p;
    pos = SkipLineEnd(p, end);
    FEndCount = count;
    return fields;
  }

  // Whether an unescaped field's text holds a byte that the writer escapes
  // though the file may hold it as it is (a line end ends the field first).
  [[nodiscard]] bool HoldsEscapedAsIs(const char* text, std::size_t length) const noexcept {
    return std::memchr(text, '\0', length) != nullptr ||
           (FDivider != '\t' && std::memchr(text, '\t', length) != nullptr);
  }

  // Past the record that starts at `from` (its line end included), as read.
  [[nodiscard]] std::size_t RecordNext(std::size_t from, std::size_t end) const noexcept {
    if (FLineBreaks) return FReader->FindRecord({FData, end}, from, true).Next;
    return std::min(SkipLineEnd(ScanLineEnd(from, end), end), FSize);  // the sentinel is no text
  }

  // With Preserve: keeps the text of the row just added, read from [start,
  // next) with `fields` fields into `columns` columns, when the writer would
  // not give it back the same from the row: a quoted field (copied before
  // the collapse), a line end other than the writer's (or none), or an
  // empty field alone on its line (which the writer quotes).
  void KeepRaw(std::size_t start, std::size_t next, int fields, int columns) {
    const std::size_t r = FBlock->Rows() - 1;
    if (FRawCopied) {
      FBlock->AddLoadedRawCopy(r, FRaw);
      return;
    }
    const std::size_t stop = std::min(next, FSize);  // the sentinel is no text
    const std::string_view lineEnd(FData + FLineEndAt, stop - std::min(FLineEndAt, stop));
    const bool aloneEmpty = std::min(fields, columns) == 1 && FEnds[0] == 0;
    if (lineEnd != FLineBreak || aloneEmpty || FBlanksDiffer)
      FBlock->AddLoadedRaw(r, start, stop - start);
  }

  // The fields of FEnds[0, FEndCount) up to the last non-empty one: the empty cells that
  // end a row are not stored.
  [[nodiscard]] std::size_t StoredCells() const noexcept {
    std::size_t n = FEndCount;
    while (n > 0 && FEnds[n - 1] == (n >= 2 ? FEnds[n - 2] + 1 : 0)) --n;
    return n;
  }

  // Appends the row of FEnds[0, n) packed at `start` as a row of `width`
  // cells, in a new block when the last one is full or of another width
  // (or, for a row whose text was copied, when its arena would grow too
  // large).
  void AddRow(int width, std::uint32_t start, std::size_t n) {
    const std::size_t units = TCellBlock::PackedUnits(n, n == 0 ? 0 : FEnds[n - 1]);
    if (units > TCellBlock::kMaxUnits) RowTooWide(n);
    if (FBlock == nullptr || FBlock->Width != width || FBlock->Rows() >= TCellStore::kTargetRows ||
        FBlock->Data.size() >= TCellStore::kTargetUnits ||
        FBlock->Data.size() + units > TCellBlock::kMaxUnits ||
        (FRawCopied && FBlock->Own.size() + FRaw.size() > kMaxLoadedOwn))
      NewBlock(width, units);
    FBlock->AddPackedRow(start, FEnds.data(), n);
    ++FRows;
  }

  // The quoted field whose opening quote is at p, collapsed in place (see
  // TDelimitedReader). On return p is at the next field or at the line end.
  // With quoted line breaks the field may run over line ends, up to `end`
  // at most.
  void Quoted(std::size_t& p, std::size_t end, std::size_t& first, std::size_t& last,
              bool& lineDone) {
    char* const d = FData;
    // Where the field's search stops, and what closes it: the divider or
    // that stop (a line end); with line breaks in quotes, any line end.
    const std::size_t stop = FLineBreaks ? end : ScanLineEnd(p + 1, end);
    // Where a quote before `at` closes the field (with Trim past blanks), or npos.
    const auto closesAt = [&](std::size_t at) {
      if (FTrim)
        while (at < stop && TrimmedAt(at)) ++at;
      const TByteClass c = at >= stop ? bcLineEnd : FClass[static_cast<unsigned char>(d[at])];
      return at >= stop || c == bcDivider || (FLineBreaks && c == bcLineEnd)
                 ? at
                 : std::string_view::npos;
    };
    const std::size_t start = p + 1;
    std::size_t read = start;   // next byte not yet taken
    std::size_t write = start;  // end of the content so far
    std::size_t close;          // the position that closed the field
    const auto take = [&](std::size_t to) {
      if (write != read) std::memmove(d + write, d + read, to - read);
      write += to - read;
      read = to;
    };
    for (;;) {
      const void* hit = std::memchr(d + read, FQuote, stop - read);
      if (hit == nullptr) {  // no closing quote: the field runs to the line end
        take(stop);
        close = stop;
        break;
      }
      const auto q = static_cast<std::size_t>(static_cast<const char*>(hit) - d);
      if (q + 1 < stop && d[q + 1] == FQuote) {  // a doubled quote
        take(q);
        if (const std::size_t at = closesAt(q + 2); at != std::string_view::npos) {
          close = at;  // the pair closes the field and adds nothing
          break;
        }
        d[write++] = FQuote;  // the second quote is content
        read = q + 2;
        continue;
      }
      if (const std::size_t at = closesAt(q + 1); at != std::string_view::npos) {
        take(q);
        close = at;
        break;
      }
      take(q + 1);  // a lone quote followed by content is content
    }
    first = start;
    last = write;
    // The line ends the field holds, for the line numbers of messages: they
    // are counted here, before the record is packed over them. The collapse
    // takes out quote characters only, and never brings a CR and an LF
    // together (a doubled quote leaves one between them; a lone one before
    // the LF closes the field there).
    if (FLineBreaks) FInnerLineEnds += CountLineEnds(d, first, last);
    lineDone = close >= stop || FClass[static_cast<unsigned char>(d[close])] == bcLineEnd;
    p = close >= stop ? stop : (lineDone ? close : close + 1);
  }

  // The fields of one record (without its line end), by the rules of Quoted.
  [[nodiscard]] int CountFields(std::string_view line) const {
    if (FBlankReader != nullptr) {  // rare enough for the reference reader
      FBlankReader->Reset(line);
      int fields = 0;
      while (FBlankReader->Next()) ++fields;
      return fields;
    }
    constexpr std::size_t npos = std::string_view::npos;
    const std::size_t n = line.size();
    const auto closesAt = [&](std::size_t at) { return at >= n || line[at] == FDivider; };
    int fields = 1;
    for (std::size_t p = 0;;) {
      std::size_t next = npos;  // where the next field starts; npos: the line ends
      if (FQuote != '\0' && p < n && line[p] == FQuote) {
        for (std::size_t q = line.find(FQuote, p + 1); q != npos;) {
          const std::size_t closing = q + 1 < n && line[q + 1] == FQuote ? q + 2 : q + 1;
          if (closesAt(closing)) {
            if (closing < n) next = closing + 1;
            break;
          }
          q = line.find(FQuote, closing);
        }
      } else if (const std::size_t divider = line.find(FDivider, p); divider != npos) {
        next = divider + 1;
      }
      if (next == npos) return fields;
      ++fields;
      p = next;
    }
  }

  // Position of the first divider, CR or LF at or after p, in a line that
  // ends before `end` (or at the sentinel there). Sixteen bytes at a time
  // while they lie before `end`, the rest byte by byte: the bytes after a
  // part's end are the next part's, which its thread may be packing.
  [[nodiscard]] std::size_t ScanContent(std::size_t p, std::size_t end) const noexcept {
#if defined(__SSE2__)
    if (FRuns) end = p;  // two divider bytes: byte by byte
    const __m128i divider = _mm_set1_epi8(FDivider);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; p + 16 <= end; p += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + p));
      const __m128i stops =
          _mm_or_si128(_mm_cmpeq_epi8(chunk, divider),
                       _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (mask != 0) return p + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    while (FClass[static_cast<unsigned char>(FData[p])] == bcContent) ++p;
    return p;
  }
  // Position of the first CR or LF at or after p (the sentinel stops it).
  [[nodiscard]] std::size_t ScanLineEnd(std::size_t p) const noexcept {
    while (FData[p] != '\n' && FData[p] != '\r') ++p;
    return p;
  }
  // The same in a line that ends before `end` (or at the sentinel there):
  // sixteen bytes at a time while they lie before `end`, as ScanContent.
  [[nodiscard]] std::size_t ScanLineEnd(std::size_t p, std::size_t end) const noexcept {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; p + 16 <= end; p += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + p));
      const auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf))));
      if (mask != 0) return p + static_cast<std::size_t>(std::countr_zero(mask));
    }
#else
    (void)end;
#endif
    return ScanLineEnd(p);
  }
  // Past the blanks at p (the line end stops it).
  [[nodiscard]] std::size_t SkipBlanks(std::size_t p) const noexcept {
    while (IsSpaceOrTab(FData[p])) ++p;
    return p;
  }
  // A blank at `at` that is no divider (one Trim drops).
  [[nodiscard]] bool TrimmedAt(std::size_t at) const noexcept {
    return IsSpaceOrTab(FData[at]) && FClass[static_cast<unsigned char>(FData[at])] == bcContent;
  }
  // Past the blanks at p that Trim drops; notes that the row's text holds some.
  std::size_t SkipTrimmed(std::size_t p) noexcept {
    const std::size_t from = p;
    while (TrimmedAt(p)) ++p;
    if (p != from) FBlanksDiffer = true;
    return p;
  }
  // Past the line end at p: CR LF counts as one when both are in the range.
  [[nodiscard]] std::size_t SkipLineEnd(std::size_t p, std::size_t end) const noexcept {
    if (p >= end) return p + 1;  // the sentinel, or the end of the range
    if (FData[p] == '\r' && p + 1 < end && FData[p + 1] == '\n') return p + 2;
    return p + 1;
  }

  // A new block of `width`. It is filled in the splitter's own arrays,
  // which keep their room from block to block; Finish gives it copies of
  // the exact size, so that no block holds room it does not use nor leaves
  // a freed hole behind.
  void NewBlock(int width, std::size_t units) {
    Finish();
    auto block = std::make_unique<TCellBlock>();
    block->SetWidth(width);
    block->Piece = FPiece;
    block->Base = FData;
    if (FFirst.capacity() == 0) FFirst.reserve(TCellStore::kTargetRows + 1);
    if (FUnits.capacity() == 0) FUnits.reserve(2 * TCellStore::kTargetUnits);
    FFirst.assign(1, 0);
    FUnits.clear();
    FUnits.reserve(units);
    block->First = std::move(FFirst);
    block->Data = std::move(FUnits);
    FBlock = block.get();
    Blocks.push_back(std::move(block));
  }

  // Gives the block being filled its arrays at their exact size, and their
  // room back to the splitter.
  void Finish() {
    if (FBlock == nullptr) return;
    // What the block keeps: the exact copies made below, its row data (side
    // texts, short-record runs, texts kept as read) and the copies of lines
    // in its arena.
    if (FBudget != nullptr)
      FBudget->Take(sizeof(TCellBlock) + FBlock->First.size() * sizeof(std::uint32_t) +
                    FBlock->Data.size() * sizeof(std::uint16_t) + FBlock->RowData.HeapBytes() +
                    FBlock->Own.size());
    std::vector<std::uint32_t> first(FBlock->First.begin(), FBlock->First.end());
    std::vector<std::uint16_t> units(FBlock->Data.begin(), FBlock->Data.end());
    FFirst = std::move(FBlock->First);
    FUnits = std::move(FBlock->Data);
    FBlock->First = std::move(first);
    FBlock->Data = std::move(units);
    // Copies of lines as read grew the arena by doubling.
    if (FBlock->Own.capacity() - FBlock->Own.size() > FBlock->Own.size() / 4)
      FBlock->Own.shrink_to_fit();
    FBlock = nullptr;
  }

  TMemoryBudget* FBudget;              // borrowed; may be null
  std::shared_ptr<TTextPiece> FPiece;  // the piece the cells point into
  char* FData;                         // its bytes, split in place
  std::size_t FSize;                   // its text's size (the sentinel stands there)
  std::array<TByteClass, 256> FClass{};
  char FDivider;
  char FQuote;
  char FComment;  // NUL: no comment lines (as the text holds it, converted or not)
  char FEscape;   // NUL: fields are not unescaped
  bool FOem;
  bool FLineBreaks;             // quoted fields may hold line breaks
  bool FPreserve;               // keep the text of rows the writer would not give back
  bool FRuns;                   // a run of blanks is the divider
  bool FTrim;                   // blanks around a field are dropped
  char FWrittenDivider;         // the divider the writer writes
  std::string_view FLineBreak;  // the line end the writer writes
  bool FConverted = false;      // the range is converted from OEM already
  // With quoted line breaks: records found in the converted text, and in
  // the text as read.
  std::unique_ptr<TDelimitedReader> FReader;
  std::unique_ptr<TDelimitedReader> FRawReader;
  // With a blank rule: the fields of a record counted (not cut).
  std::unique_ptr<TDelimitedReader> FBlankReader;
  TCellBlock* FBlock = nullptr;    // the block being filled (the last of Blocks)
  std::size_t FSideStart = kNone;  // the side lines not yet given to a row
  std::size_t FFirstRowStart = kNone;
  int FRows = 0;                    // lines taken
  long long FEmptyLines = 0;        // empty lines skipped
  int FSurplusRecords = 0;          // rows with an After text
  long long FFirstSurplusLine = 0;  // the first one's line in the range, from 0
  // With quoted line breaks: the line ends inside the records taken (in
  // their quoted fields and surplus text), as the file holds them.
  long long FInnerLineEnds = 0;
  int FMostSurplusFields = 0;         // fields in the longest After text
  std::vector<std::uint32_t> FFirst;  // room for the arrays of the block being filled
  std::vector<std::uint16_t> FUnits;
  std::vector<std::uint32_t> FEnds;  // the line cut last: its fields' ends (room for more)
  std::size_t FEndCount = 0;         // how many
  std::size_t FAfter = 0;            // and the text after its last field taken
  std::size_t FAfterLength = 0;
  std::size_t FLineEndAt = 0;  // and where its line end stands
  std::string FRaw;            // and its text as read, when a quoted field changed it
  bool FRawCopied = false;
  bool FBlanksDiffer = false;  // and its blanks are not the writer's
};

// The first bytes of the parts of [pos, end) for the helper threads, and
// `end` after them: cut at LF, so that no line (nor a CR LF pair) is
// divided. With quoted line breaks only at record starts (the pre-pass of
// QuoteScan.h), and when the range ends inside a quoted field, `end` moves
// back to the start of that last record, which this piece does not
// complete; `openQuote` is then its open field's quote (else npos).
std::vector<std::size_t> CutRecords(const TLoadFormat& format, const char* d, std::size_t pos,
                                    std::size_t& end, std::size_t& openQuote) {
  openQuote = std::string_view::npos;
  const std::size_t bytes = end - pos;
  const unsigned threads = PartsOf(kLoadJob, bytes);
  std::vector<std::size_t> cuts{pos};
  for (unsigned t = 1; t < threads; ++t) {
    const std::size_t from = std::max(cuts.back(), pos + bytes / threads * t);
    if (from >= end) break;
    const void* lf = std::memchr(d + from, '\n', end - from);
    if (lf == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - d) + 1;
    if (at >= end) break;
    cuts.push_back(at);
  }
  cuts.push_back(end);
  if (!LineBreaksOf(format)) return cuts;
  // The divider and quote are looked for in converted text, the comment
  // character in the text as read (a line-based load does so).
  const TQuoteFormat quotes{AsRead(format.Divider, format.Oem), AsRead(format.Quote, format.Oem),
                            format.Comment};
  std::vector<TPartQuotes> scans(cuts.size() - 1);
  RunParts(scans.size(),
           [&](std::size_t i) { scans[i] = ScanPart(d, cuts[i], cuts[i + 1], quotes); });
  bool open = false;
  const std::vector<std::size_t> starts = ResolveStarts(cuts, scans, open);
  std::vector<std::size_t> records;
  for (const std::size_t start : starts)
    if (start != kNoStart && (records.empty() || start > records.back()) && start < end)
      records.push_back(start);
  if (open) {
    // The last record this piece holds runs past its end: it is found from
    // the last part's start, record by record, as read.
    const TDelimitedReader reader(quotes.Divider, quotes.Quote, '\0', true);
    std::size_t p = records.empty() ? pos : records.back();
    while (p < end) {
      if (d[p] == '\r' || d[p] == '\n' || (quotes.Comment != '\0' && d[p] == quotes.Comment)) {
        while (d[p] != '\r' && d[p] != '\n') ++p;  // a side line: no quote opens in it
        p += d[p] == '\r' && p + 1 < end && d[p + 1] == '\n' ? 2 : 1;
        continue;
      }
      const TRecordSpan span = reader.FindRecord({d, end}, p, true);
      if (!span.Complete) {
        openQuote = span.OpenQuote;
        break;
      }
      p = span.Next;
    }
    if (openQuote != std::string_view::npos) {
      end = p;
      while (!records.empty() && records.back() >= end) records.pop_back();
    }
  }
  if (records.empty()) records.push_back(pos);
  records.push_back(end);
  return records;
}

// Splits the records of the parts [cuts[i], cuts[i + 1]) side by side.
std::vector<TPieceSplitter> SplitRecords(const TLoadFormat& format,
                                         const std::shared_ptr<TTextPiece>& piece,
                                         const std::vector<std::size_t>& cuts, int columns,
                                         TMemoryBudget& budget) {
  std::vector<TPieceSplitter> parts;
  parts.reserve(cuts.size() - 1);
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) parts.emplace_back(format, piece, &budget);
  RunParts(parts.size(), [&](std::size_t i) { parts[i].Records(cuts[i], cuts[i + 1], columns); });
  return parts;
}

// Faults in the pages of [data, data + size) on helper threads, so that the
// kernel's zeroing of fresh memory is shared out instead of falling on the
// one thread that reads the file. Without threads the read faults them in.
void PrefaultPages(char* data, std::size_t size) noexcept {
  constexpr std::size_t kPage = 4096;
  const unsigned threads = PartsOf(kLoadJob, size);
  if (threads < 2) return;
  const std::size_t share = (size / threads + kPage - 1) / kPage * kPage;
  const auto touch = [data, size](std::size_t from, std::size_t to) noexcept {
    for (std::size_t i = from; i < to && i < size; i += kPage) data[i] = '\0';
  };
  try {
    RunParts(threads, [&](std::size_t t) { touch(share * t, std::min(size, share * (t + 1))); });
  } catch (...) {
    // No memory to start the parts with: the read faults the pages in.
  }
}

// A new piece with room for `capacity` bytes of text and the slack. A large
// one asks for huge pages, and has them faulted in on helper threads:
// reading a big file into fresh memory otherwise spends much of its time
// faulting in (and zeroing) pages on the reading thread.
std::shared_ptr<TTextPiece> NewPiece(std::size_t capacity, bool prefault) {
  auto piece = std::make_shared<TTextPiece>();
  piece->Bytes = std::make_unique_for_overwrite<char[]>(capacity + kSlack);
  if (capacity >= kHugePageMin) {
    const auto begin = reinterpret_cast<std::uintptr_t>(piece->Bytes.get());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + capacity) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    if (prefault) PrefaultPages(piece->Bytes.get(), capacity + kSlack);
  }
  return piece;
}

// Reads [0, size) of a regular file into data on helper threads, each
// with positional reads of its own share, so that both the copying and the
// kernel's zeroing of the fresh pages are shared out. Answers the bytes of
// the file's start that were read completely: all of them, or up to the
// first share that met the end early (a file that shrank meanwhile); a read
// error is given in `error`. The descriptor's offset is left alone. Returns
// 0 without reading when threads do not pay off or cannot be had.
std::size_t ReadShares(int fd, char* data, std::size_t size, int& error) noexcept {
  constexpr std::size_t kPage = 4096;
  error = 0;
  const unsigned threads = PartsOf(kLoadJob, size);
  if (threads < 2) return 0;
  const std::size_t share = (size / threads + kPage - 1) / kPage * kPage;
  struct TShare {
    std::size_t From = 0, To = 0, Got = 0;
    int Error = 0;
  };
  std::vector<TShare> shares;
  try {
    shares.resize(threads);
  } catch (...) {
    return 0;
  }
  for (unsigned t = 0; t < threads; ++t) {
    shares[t].From = std::min(size, share * t);
    shares[t].To = std::min(size, share * (t + 1));
    shares[t].Got = shares[t].From;
  }
  const auto read = [fd, data](TShare& part) noexcept {
    while (part.Got < part.To) {
      const ssize_t n =
          FileCalls().PRead(fd, data + part.Got, std::min(part.To - part.Got, kReadChunk),
                            static_cast<off_t>(part.Got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) part.Error = errno;
      if (n <= 0) return;
      part.Got += static_cast<std::size_t>(n);
    }
  };
  try {
    RunParts(threads, [&](std::size_t t) { read(shares[t]); });
  } catch (...) {
    return 0;  // no memory to start the parts with (none has run): read on one thread
  }
  for (const TShare& part : shares) {
    if (part.Error != 0) {
      error = part.Error;
      return 0;
    }
    if (part.Got < part.To) return part.Got;
  }
  return size;
}

// Reports the load's progress, and its end however the load ends.
class TLoadProgress {
 public:
  TLoadProgress(const std::string& fileName, long long total) noexcept
      : FFileName(fileName),
        FTotal(total),
        FOn(HasProgressHandler() && total >= kProgressMinBytes) {}
  TLoadProgress(const TLoadProgress&) = delete;
  TLoadProgress& operator=(const TLoadProgress&) = delete;
  ~TLoadProgress() {
    if (FOn) ReportProgress({"Loading", FFileName, FTotal, FTotal, true});
  }
  // Reading counts for the first half of the work, splitting for the second.
  void Read(long long bytes) noexcept { Tell(FRead += bytes, FSplit); }
  void Split(long long bytes) noexcept { Tell(FRead, FSplit += bytes); }

 private:
  void Tell(long long read, long long split) const noexcept {
    if (FOn) ReportProgress({"Loading", FFileName, (read + split) / 2, FTotal, false});
  }
  const std::string& FFileName;
  long long FTotal;
  bool FOn;
  long long FRead = 0;
  long long FSplit = 0;
};

}  // namespace

namespace {

// The line end at `at` (a CR or LF of [0, fill)): "\r\n", "\n" or "\r".
// REQUIRES: a CR at fill - 1 only at the file's end.
std::string_view LineEndAt(const char* d, std::size_t at, std::size_t fill) noexcept {
  if (d[at] == '\n') return "\n";
  return at + 1 < fill && d[at + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

void SplitPart(const TLoadFormat& format, std::shared_ptr<TTextPiece> piece, std::size_t from,
               std::size_t to, int columns, TCellStore& cells) {
  TPieceSplitter part(format, std::move(piece));
  part.Records(from, to, columns);
  cells.AdoptBlocks(std::move(part.Blocks));
}

void TFileLoader::Run(TCellStore& cells, int& rows, int& columns, TTextLayout& layout) {
  TSurplusSummary& surplus = FSurplus;
  surplus = {};
  const bool lineBreaks = LineBreaksOf(FFormat);
  // Line numbers for messages. Line by line: the lines before the current
  // piece's are the header, the rows and the empty lines. With quoted line
  // breaks a record may span lines: the line ends are counted in the text
  // as read, before it is packed in place (packing leaves a field's bytes
  // behind the cells, a CR or LF among them), piece by piece.
  long long emptyLines = 0;
  long long linesBefore = 0;  // line ends before the current piece's first byte
  std::size_t countedTo = 0;  // and those of [0, countedTo) in it
  long long counted = 0;
  const auto lineNumber = [&] { return std::to_string(rows + emptyLines + 1); };
  // The line (from 1) at `at` of piece `d`. REQUIRES: [countedTo, at) is as
  // read (a later position than any asked before in this piece, or one of
  // them).
  const auto lineOf = [&](const char* d, std::size_t at) {
    if (at > countedTo) {
      counted += CountLineEnds(d, countedTo, at);
      countedTo = at;
    }
    return linesBefore + counted + 1;
  };
  // The same as a text, and the record of the rows read so far.
  const auto lineAt = [&](const char* d, std::size_t at) { return std::to_string(lineOf(d, at)); };
  const auto recordText = [&] {
    const int records = rows - (FFormat.HeaderLine && rows > 0 ? 1 : 0);
    return FFormat.HeaderLine && rows == 0 ? std::string("the header")
                                           : "record " + std::to_string(records + 1);
  };
  const auto cannotRead = [&](const std::string& why, int error) {
    return EInOutError("Cannot read file '" + FFileName + "': " + why, error);
  };
  // A line that does not fit a piece of this size is too long.
  const std::size_t maxLine = std::min(FFormat.MaxLine, kMaxPiece);
  const auto tooLong = [&](const char* d, std::size_t at) {
    const std::string limit = std::to_string(maxLine);
    if (!lineBreaks)
      return cannotRead("line " + lineNumber() + " is longer than " + limit + " bytes", EFBIG);
    return cannotRead(
        recordText() + " (from line " + lineAt(d, at) + ") is longer than " + limit + " bytes",
        EFBIG);
  };
  struct stat info {};
  const bool known = ::fstat(FFd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  const std::size_t fileSize = known ? static_cast<std::size_t>(info.st_size) : 0;
  TLoadProgress progress(FFileName, static_cast<long long>(fileSize));
  // One piece for the whole file (+1: the read that meets the end).
  std::size_t capacity = known ? std::min(fileSize + 1, maxLine) : kMinPiece;
  std::string carry;        // the unfinished last line (or record) of the previous piece
  bool header = false;      // the columns are known (and the header taken, if any)
  bool atFileStart = true;  // the piece begins with the file's first byte
  std::string leadingText;  // comment lines before the header that earlier pieces held
  // Side lines not yet given to a row: from `pendingAt` in this piece, or
  // copied from earlier pieces (they go in front).
  std::size_t pendingAt = TPieceSplitter::kNone;
  std::string pendingText;
  long long bytesRead = 0;  // of the file, for the final line end
  char lastByte = '\n';     // the last one read
  TLoadFormat format = FFormat;
  // What the pieces and blocks may take: a file without an end (a device, a
  // pipe that never stops) is refused before the system runs out.
  TMemoryBudget budget;
  // The carried text is held beside the next piece: it counts too.
  std::size_t carried = 0;  // the carry's room, as counted
  const auto keep = [&](const char* text, std::size_t size) {
    if (size > carried) {
      budget.Take(size - carried);
      carried = size;
    }
    carry.assign(text, size);
  };
  for (;;) {
    // The piece before was counted up to the carry, where this one begins.
    linesBefore += counted;
    counted = 0;
    countedTo = 0;
    const std::size_t room = std::max(capacity, carry.size() + kMinPiece);
    // A file of known size is read whole on helper threads, which fault
    // its pages in as they read.
    const bool shares = known && atFileStart && carry.empty() && fileSize < room;
    budget.Take(room + kSlack);
    std::shared_ptr<TTextPiece> piece = NewPiece(room, !shares);
    // A piece no block kept (read again into a larger one) is freed with
    // this round.
    struct TPieceCharge {
      TMemoryBudget& Budget;
      const std::shared_ptr<TTextPiece>& Piece;
      std::size_t Bytes;
      ~TPieceCharge() {
        if (Piece.use_count() <= 1) Budget.Give(Bytes);
      }
    } charge{budget, piece, room + kSlack};
    char* const d = piece->Bytes.get();
    if (!carry.empty()) std::memcpy(d, carry.data(), carry.size());
    std::size_t fill = carry.size();
    bool eof = false;
    if (shares) {
      // The whole file in one go on helper threads; the read below then
      // meets the end (or whatever the file has grown by meanwhile).
      int error = 0;
      fill = ReadShares(FFd, d, fileSize, error);
      if (error != 0) throw EInOutError::ForFile("Cannot read file", FFileName, error);
      if (fill > 0) {
        bytesRead += static_cast<long long>(fill);
        lastByte = d[fill - 1];
        if (::lseek(FFd, static_cast<off_t>(fill), SEEK_SET) < 0)
          throw EInOutError::ForFile("Cannot read file", FFileName, errno);
        progress.Read(static_cast<long long>(fill));
      }
    }
    while (fill < room) {
      const ssize_t n = FileCalls().Read(FFd, d + fill, std::min(room - fill, kReadChunk));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw EInOutError::ForFile("Cannot read file", FFileName, errno);
      }
      if (n == 0) {
        eof = true;
        break;
      }
      fill += static_cast<std::size_t>(n);
      bytesRead += n;
      lastByte = d[fill - 1];
      progress.Read(n);
    }
    piece->Size = fill;
    d[fill] = '\n';  // the sentinel that ends a last line without a line end
    // This piece's lines end at its last line end; the rest waits for the
    // next. A CR that is the piece's last byte may be the first half of a
    // CR LF: its line waits too.
    std::size_t end = fill;
    if (!eof) {
      const auto lineEnd = [d](std::size_t at) { return d[at - 1] == '\n' || d[at - 1] == '\r'; };
      std::size_t i = fill;
      if (d[fill - 1] == '\r') --i;
      while (i > 0 && !lineEnd(i)) --i;
      if (i == 0) {  // one line longer than the piece: read on into a larger one
        if (fill > maxLine) throw tooLong(d, 0);
        keep(d, fill);
        capacity = std::min(maxLine, capacity * 2);
        continue;
      }
      end = i;
    }
    std::size_t pos = 0;
    if (atFileStart) {
      layout.ByteOrderMark = fill >= kByteOrderMark.size() &&
                             std::string_view(d, kByteOrderMark.size()) == kByteOrderMark;
      if (layout.ByteOrderMark) pos = kByteOrderMark.size();
      const char* const first =
          std::find_if(d + pos, d + end, [](char c) { return c == '\n' || c == '\r'; });
      if (first != d + end)
        layout.FirstLineEnd = LineEndAt(d, static_cast<std::size_t>(first - d), fill);
      format.LineBreak = LineBreakFor(FFormat.LineEnd, layout);
    }
    if (!header) {
      // Comment lines before the header (or, without one, the first record)
      // in a piece of nothing else are kept, and the piece goes: any amount
      // of them is read, and the header is found wherever it stands.
      if (FFormat.Comment != '\0' && !eof &&
          TPieceSplitter(format, piece).FindRecordLine(pos, end) >= end) {
        if (FFormat.Oem) OemToAnsi(d + pos, end - pos);  // no byte maps to CR or LF
        budget.Take(end - pos);                          // kept, as the header's side text
        leadingText.append(d + pos, end - pos);
        emptyLines += CountLineEnds(d, pos, end);
        if (lineBreaks) (void)lineOf(d, end);
        progress.Split(static_cast<long long>(end - carry.size()));
        keep(d + end, fill - end);
        atFileStart = false;
        continue;
      }
      if (FFormat.HeaderLine) {
        if (lineBreaks) {
          // A header that spans lines is taken whole.
          const std::size_t at = TPieceSplitter(format, piece).FindRecordLine(pos, end);
          const TDelimitedReader reader(AsRead(FFormat.Divider, FFormat.Oem),
                                        AsRead(FFormat.Quote, FFormat.Oem), '\0', true);
          const TRecordSpan span = reader.FindRecord({d, end}, at, eof);
          if (at < end && !span.Complete) {
            if (eof)
              throw cannotRead("the quoted field that begins on line " + lineAt(d, span.OpenQuote) +
                                   " (the header) is not closed before the end of the file",
                               EILSEQ);
            if (fill > maxLine) throw tooLong(d, at);
            keep(d, fill);
            capacity = std::min(maxLine, capacity * 2);
            continue;
          }
          (void)lineOf(d, at < end ? span.Next : end);  // before the header is packed
        }
        TPieceSplitter first(format, piece);
        columns = first.Header(pos, end);
        if (!leadingText.empty()) first.Blocks.front()->PrependBefore(0, leadingText);
        cells.AdoptBlocks(std::move(first.Blocks));
        emptyLines += first.GetEmptyLines();
        rows = 1;
      } else {
        int seen = 0;
        const int widest = TPieceSplitter(format, piece)
                               .Widest(pos, end, TStrGrid::kWidthSampleRecords, seen, eof);
        if (seen < TStrGrid::kWidthSampleRecords && !eof && capacity < maxLine) {
          // The first records decide the columns: read on until they are
          // all in one piece.
          keep(d, fill);
          capacity = std::min(maxLine, capacity * 2);
          continue;
        }
        columns = widest;
        rows = 0;
        pendingText = std::move(leadingText);  // in front of the first record
      }
      leadingText.clear();
      header = true;
      atFileStart = false;
    }
    // The records of this piece: up to its last line end, and with quoted
    // line breaks up to its last complete record.
    std::size_t recordsEnd = end;
    std::size_t openQuote = std::string_view::npos;
    if (pos < end) {
      const std::vector<std::size_t> cuts = CutRecords(format, d, pos, recordsEnd, openQuote);
      // With quoted line breaks, the line ends before the part in hand: those
      // before the first part, then each part's own, which it counted as it
      // cut them (not read again here: that would be a pass over the piece
      // on this thread).
      long long linesAtPart = lineBreaks ? lineOf(d, cuts.front()) - 1 : 0;
      std::vector<TPieceSplitter> parts = SplitRecords(format, piece, cuts, columns, budget);
      for (std::size_t i = 0; i < parts.size(); ++i) {
        TPieceSplitter& part = parts[i];
        // Cell indices are ints: a table beyond that cannot be held.
        if (static_cast<long long>(rows + part.GetRows()) * columns > INT_MAX)
          throw cannotRead(
              "the table has more than " + std::to_string(INT_MAX) + " cells (from " +
                  (lineBreaks ? recordText() + ", line " + std::to_string(linesAtPart + 1)
                              : "line " + lineNumber()) +
                  " on)",
              EFBIG);
        if (part.GetRows() > 0 && (pendingAt != TPieceSplitter::kNone || !pendingText.empty())) {
          // The side lines before this part's first row began before the
          // part: in this piece they run on into its own.
          TCellBlock& block = *part.Blocks.front();
          if (pendingAt != TPieceSplitter::kNone)
            block.SetLoadedBefore(0, pendingAt, part.FirstRowStart() - pendingAt);
          block.PrependBefore(0, pendingText);
          pendingAt = TPieceSplitter::kNone;
          pendingText.clear();
        }
        if (pendingAt == TPieceSplitter::kNone) pendingAt = part.TrailingSides();
        if (part.GetSurplusRecords() > 0) {
          if (surplus.Records == 0)
            surplus.FirstLine =
                (lineBreaks ? linesAtPart : rows + emptyLines) + part.GetFirstSurplusLine() + 1;
          surplus.Records += part.GetSurplusRecords();
          surplus.MostFields = std::max(surplus.MostFields, part.GetMostSurplusFields());
        }
        cells.AdoptBlocks(std::move(part.Blocks));
        rows += part.GetRows();
        emptyLines += part.GetEmptyLines();
        linesAtPart += part.GetLines();
      }
      if (lineBreaks) {  // this piece is counted up to the parts' end
        countedTo = cuts.back();
        counted = linesAtPart - linesBefore;
      }
    }
    if (pendingAt != TPieceSplitter::kNone) {  // the next row is in another piece
      pendingText.append(d + pendingAt, recordsEnd - pendingAt);
      pendingAt = TPieceSplitter::kNone;
    }
    if (openQuote != std::string_view::npos && eof)
      throw cannotRead("the quoted field that begins on line " + lineAt(d, openQuote) + " (" +
                           recordText() + ") is not closed before the end of the file",
                       EILSEQ);
    progress.Split(static_cast<long long>(fill - carry.size()));
    if (eof) {
      cells.SetTail(pendingText);  // the side lines after the last row
      const auto mark = static_cast<long long>(layout.ByteOrderMark ? kByteOrderMark.size() : 0);
      layout.FinalLineEnd = bytesRead == mark || lastByte == '\n' || lastByte == '\r';
      return;
    }
    if (lineBreaks) (void)lineOf(d, recordsEnd);  // where the next piece begins
    if (openQuote != std::string_view::npos && recordsEnd == pos) {
      // One record longer than the piece: read on into a larger one.
      if (fill - pos > maxLine) throw tooLong(d, pos);
      keep(d + pos, fill - pos);
      capacity = std::min(maxLine, capacity * 2);
      continue;
    }
    keep(d + recordsEnd, fill - recordsEnd);
    if (!known) capacity = std::min({kMaxUnknown, maxLine, capacity * 2});
  }
}

void TStrGrid::LoadFromFile(const std::string& fileName) {
  std::optional<TFileVersion> version;
  LoadFromFile(fileName, version);
}

void TStrGrid::LoadFromFile(const std::string& fileName, std::optional<TFileVersion>& version) {
  version.reset();
  int fd = -1;
  do {
    fd = FileCalls().OpenAt(AT_FDCWD, fileName.c_str(), O_RDONLY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;  // a file that cannot be opened leaves the grid as it was
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{fd};
  ClearAll();
  // What was read is this version of the file: a change made while it is
  // read shows as a later one.
  version = RecordFileVersion(fd);
  try {
    TLoadFormat format{FDivChar, FSepChar, !FWinText};
    format.HeaderLine = FHeaderLine;
    format.Comment = FCommentChar;
    format.Preserve = FPreserveText;
    format.LineEnd = FLineEnd;
    format.Escape = FEscapeChar;
    format.QuotedLineBreaks = FQuotedLineBreaks;
    format.Blanks = GetBlankRules();
    format.WrittenDivider = IsSpaceOrTab(FDivChar) ? FDivChar : '\t';
    FRawFormat = CurrentReadFormat();
    TFileLoader loader(fd, fileName, format);
    loader.Run(*FCells, FRowCount, FColCount, FLayout);
    FSurplus = loader.GetSurplusSummary();
  } catch (const EMemoryBudget& e) {
    ClearAll();
    throw EInOutError("Cannot read file '" + fileName +
                          "': out of memory (the table would take more than the " +
                          std::to_string(e.GetAllowance() >> 20) + " MiB this process may use)",
                      ENOMEM);
  } catch (const std::bad_alloc&) {
    ClearAll();
    throw EInOutError("Cannot read file '" + fileName + "': out of memory", ENOMEM);
  } catch (...) {
    // Part of a file is not the file: whoever saves it would cut the rest.
    ClearAll();
    throw;
  }
}
