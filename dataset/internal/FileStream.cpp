// TFileStream: a table file read straight through (see FileStream.h).
#include "dataset/internal/FileStream.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dataset/RecordStream.h"
#include "grid/DelimitedReader.h"
#include "grid/StrGrid.h"
#include "host/db/FieldText.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/OrderedParts.h"
#include "host/rtl/Parallelism.h"

namespace lst_dataset_detail {
namespace {

// Quoted fields hold line breaks only where the reader's rules let them.
bool LineBreaksOf(const TStreamDialect& d) noexcept {
  const auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
  return d.QuotedLineBreaks && d.Quote != '\0' && d.Escape == '\0' && !lineEnd(d.Divider) &&
         !lineEnd(d.Quote);
}

// A line that is no record: with a comment character comment lines and
// empty lines; without one empty lines, unless an escape character makes
// them records.
bool IsSkipped(std::string_view line, const TStreamDialect& d) noexcept {
  if (d.Comment != '\0') return line.empty() || line.front() == d.Comment;
  return line.empty() && d.Escape == '\0';
}

// The first line end at or after `pos` (the text's size for none).
std::size_t LineEndFrom(std::string_view text, std::size_t pos, bool crs) noexcept {
  const char* d = text.data();
  const std::size_t n = text.size();
  const void* lf = std::memchr(d + pos, '\n', n - pos);
  const std::size_t end =
      lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - d) : n;
  if (!crs) return end;
  const void* cr = std::memchr(d + pos, '\r', end - pos);
  return cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - d) : end;
}

// The record (or the comment line) that starts at `pos`, as
// TDelimitedReader::FindRecord finds it; `crs`: the text may hold a CR.
TRecordSpan RecordAt(const TDelimitedReader& reader, const TStreamDialect& d, bool lineBreaks,
                     std::string_view text, std::size_t pos, bool atEnd, bool crs) noexcept {
  if (lineBreaks && !(d.Comment != '\0' && pos < text.size() && text[pos] == d.Comment))
    return reader.FindRecord(text, pos, atEnd);
  // One line: a comment line opens no quoted field.
  const std::size_t n = text.size();
  TRecordSpan span;
  span.End = LineEndFrom(text, pos, crs);
  if (span.End >= n) {
    span.Next = n;
    span.Complete = atEnd;
  } else if (text[span.End] == '\r' && span.End + 1 >= n) {  // perhaps the first half of CR LF
    span.Next = n;
    span.Complete = atEnd;
  } else {
    span.Next = text[span.End] == '\r' && text[span.End + 1] == '\n' ? span.End + 2 : span.End + 1;
  }
  return span;
}

// The line ends of [from, to), a CR LF counted once.
long long LineEndsIn(std::string_view text, std::size_t from, std::size_t to) noexcept {
  long long count = 0;
  for (std::size_t i = from; i < to; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      ++count;
  return count;
}

// Appends the `want` bytes of the file to `into`, read from where the file
// stands (`at` none) or with pread() from `at`, converted from OEM when
// `oem`. Answers false when the file ended before them: what there was is
// kept.
bool ReadBytes(int fd, const std::string& fileName, std::string& into,
               std::optional<std::uint64_t> at, std::size_t want, bool oem) {
  const std::size_t old = into.size();
  into.resize(old + want);
  std::size_t got = 0;
  bool whole = true;
  while (got < want) {
    char* const to = into.data() + old + got;
    const ssize_t n = at ? ::pread(fd, to, want - got, static_cast<off_t>(*at + got))
                         : ::read(fd, to, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      into.resize(old + got);
      throw EInOutError::ForFile("Cannot read file", fileName, error);
    }
    if (n == 0) {
      whole = false;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  into.resize(old + got);
  if (oem) OemToAnsi(into.data() + old, got);
  return whole;
}

// Appends up to `want` bytes of the file to `into` (fewer only at its end,
// which sets `eof`); converted from OEM when `oem`.
void ReadInto(int fd, const std::string& fileName, std::string& into, std::size_t want, bool& eof,
              bool oem) {
  if (!ReadBytes(fd, fileName, into, std::nullopt, want, oem)) eof = true;
}

// Appends the `want` bytes of the file at `at` to `into` with pread(),
// converted from OEM when `oem`. Answers false when the file ended before
// them (it shrank under the stream): what there was is kept.
bool ReadAt(int fd, const std::string& fileName, std::string& into, std::uint64_t at,
            std::size_t want, bool oem) {
  return ReadBytes(fd, fileName, into, at, want, oem);
}

// Whether a record begins after text[i] (a line end, a CR LF's at its LF);
// text[i + 1] must be in the text.
bool RecordStartsAfter(std::string_view text, std::size_t i) noexcept {
  return text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n');
}

// A typed cell as ReadRecordTexts' ttCell gives it: up to its first zero
// byte, when that reads as a value of `type`; else empty.
std::string_view ValueCell(TFieldType type, std::string_view cell) noexcept {
  const std::size_t zero = cell.find('\0');
  if (zero != std::string_view::npos) cell = cell.substr(0, zero);
  alignas(8) char value[8] = {};
  return ReadPlainFieldText(type, cell, value) ? cell : std::string_view();
}

std::string CannotRead(const std::string& fileName, const std::string& why) {
  return "Cannot read file '" + fileName + "': " + why;
}

// What a part met that ends the stream, raised when it is handed over.
enum TFault : std::uint8_t { fNone, fTooLong, fOpenQuote };

// One part of the file and what it gave (a slot of the ordered parts).
struct TPart {
  std::string Data;                     // what it read
  std::string_view Text;                // its records, in Data
  std::vector<std::string_view> Texts;  // the texts of its records in view
  std::deque<std::string> Copies;       // the fields with doubled quotes or escapes
  std::string Out;                      // what the sink made of them
  std::size_t Count = 0;                // records in view
  long long Lines = 0;                  // lines of the file it holds
  long long Records = 0;                // its records
  int SurplusRecords = 0;               // records with surplus fields
  long long FirstSurplus = 0;           // the line (of the part, from 1) of the first
  int MostSurplus = 0;
  TFault Fault = fNone;
  long long FaultLine = 0;    // fOpenQuote: the quote's line in the part (from 1)
  long long FaultRecord = 0;  // fOpenQuote: its record in the part (from 1)
  std::exception_ptr Error;   // the filter's, at the record after the last in view

  void Reset() {
    // A part that held a long record gives its room back.
    if (Data.capacity() > 4 * TFileStream::kPartBytes) std::string().swap(Data);
    Data.clear();
    Text = {};
    Texts.clear();
    Copies.clear();
    Out.clear();
    Count = 0;
    Lines = Records = 0;
    SurplusRecords = MostSurplus = 0;
    FirstSurplus = 0;
    Fault = fNone;
    FaultLine = FaultRecord = 0;
    Error = nullptr;
  }
};

}  // namespace

TFileStream::TFileStream(TUniqueFd fd, std::string fileName, const TStreamDialect& dialect)
    : Fd(std::move(fd)), FileName(std::move(fileName)), Dialect(dialect) {}

std::vector<std::string> TFileStream::ReadHead() {
  const TStreamDialect& d = Dialect;
  const bool lineBreaks = LineBreaksOf(d);
  // The byte-order mark is looked for in the bytes as they stand.
  ReadInto(Fd.Get(), FileName, Carry, kPartBytes, Eof, false);
  if (Carry.starts_with("\xEF\xBB\xBF")) Carry.erase(0, 3);
  if (d.Oem) OemToAnsi(Carry.data(), Carry.size());
  const TDelimitedReader reader(d.Divider, d.Quote, d.Escape, lineBreaks);
  TDelimitedReader splitter(d.Divider, d.Quote, d.Escape, lineBreaks);
  const auto readMore = [&](std::size_t from) {
    if (Carry.size() - from > d.MaxLine)
      throw EInOutError(
          CannotRead(FileName, "line " + std::to_string(LinesBefore + 1) + " is longer than " +
                                   std::to_string(d.MaxLine) + " bytes"),
          EFBIG);
    ReadInto(Fd.Get(), FileName, Carry, std::max(kPartBytes, Carry.size() / 2), Eof, d.Oem);
  };
  std::vector<std::string> names;
  if (d.HeaderLine) {
    std::size_t pos = 0;
    for (;;) {
      if (pos >= Carry.size() && Eof) break;
      const TRecordSpan span = RecordAt(reader, d, lineBreaks, Carry, pos, Eof, true);
      if (!span.Complete) {
        if (Eof)
          throw EInOutError(
              CannotRead(FileName, "the quoted field that begins on line " +
                                       std::to_string(LinesBefore + 1 +
                                                      LineEndsIn(Carry, pos, span.OpenQuote)) +
                                       " (the header) is not closed before the end of the file"),
              EILSEQ);
        readMore(pos);
        continue;
      }
      const std::string_view line = std::string_view(Carry).substr(pos, span.End - pos);
      LinesBefore += static_cast<long long>(span.Lines);
      pos = span.Next;
      if (d.Comment != '\0' && IsSkipped(line, d)) continue;
      splitter.Reset(line);
      while (splitter.Next()) names.emplace_back(splitter.GetField());
      break;
    }
    Carry.erase(0, pos);
    // An empty file (or one of comment lines) has one empty header line.
    if (names.empty()) names.emplace_back();
    Columns = names.size();
    return names;
  }
  // Without a header line: the widest of the first records, which stay to
  // be read.
  std::size_t widest = 0;
  std::size_t pos = 0;
  for (int records = 0; records < TStrGrid::kWidthSampleRecords;) {
    if (pos >= Carry.size() && Eof) break;
    const TRecordSpan span = RecordAt(reader, d, lineBreaks, Carry, pos, Eof, true);
    if (!span.Complete) {
      if (Eof) break;  // the read of the records says so
      readMore(pos);
      continue;
    }
    const std::string_view line = std::string_view(Carry).substr(pos, span.End - pos);
    pos = span.Next;
    if (IsSkipped(line, d)) continue;
    ++records;
    std::size_t fields = 0;
    splitter.Reset(line);
    while (splitter.Next()) ++fields;
    widest = std::max(widest, fields);
  }
  Columns = std::max<std::size_t>(widest, 1);
  for (std::size_t c = 1; c <= Columns; ++c) names.push_back("Field" + std::to_string(c));
  return names;
}

void TFileStream::Run(const TFilterPlan& plan, const std::vector<int>& columns,
                      const std::vector<TFieldType>& types, TRecordStreamSink& sink) {
  const TStreamDialect& d = Dialect;
  const bool lineBreaks = LineBreaksOf(d);
  const bool wantTexts = sink.WantsTexts();
  // The texts that are checked against their type, for a sink of values.
  std::vector<bool> valueCells(columns.size(), false);
  if (sink.WantsValueCells())
    for (std::size_t i = 0; i < types.size(); ++i) valueCells[i] = types[i] != ftString;
  const unsigned threads = std::max(1u, GetParallelism().MaxThreads);

  std::mutex turnLock;
  std::condition_variable turnMoved;
  std::size_t turn = 0;           // the part whose turn it is to read
  bool readFailed = false;        // under turnLock
  std::atomic<bool> stop{false};  // the sink wants no more

  // In turn: the records of the next part into `data`, what follows them
  // kept in Carry. Answers the fault that ends the stream.
  const TDelimitedReader cutter(d.Divider, d.Quote, d.Escape, lineBreaks);
  const auto take = [&](std::string& data) -> TFault {
    data.swap(Carry);
    Carry.clear();
    std::size_t scanned = 0;  // without quoted line breaks: no line end before it
    for (;;) {
      if (!Eof && data.size() < PartBytes)
        ReadInto(Fd.Get(), FileName, data, PartBytes - data.size(), Eof, d.Oem);
      if (Eof) return fNone;  // the rest of the file
      std::size_t cut = 0;
      if (!lineBreaks) {
        // After the last line end; a CR at the end may be half a CR LF.
        for (std::size_t i = data.size(); i > scanned; --i) {
          const char c = data[i - 1];
          if (c == '\n' || (c == '\r' && i < data.size())) {
            cut = i;
            break;
          }
        }
        scanned = data.size() - 1;
      } else {
        const bool crs = std::memchr(data.data(), '\r', data.size()) != nullptr;
        for (std::size_t pos = 0; pos < data.size();) {
          const TRecordSpan span = RecordAt(cutter, d, true, data, pos, false, crs);
          if (!span.Complete) break;
          pos = cut = span.Next;
        }
      }
      if (cut > 0) {
        Carry.assign(data, cut);
        data.resize(cut);
        return fNone;
      }
      // One record longer than a part: read on into a larger one.
      if (data.size() > d.MaxLine) return fTooLong;
      ReadInto(Fd.Get(), FileName, data, std::max(PartBytes, data.size() / 2), Eof, d.Oem);
      if (Eof) return fNone;
    }
  };

  // A record whose first `fields` fields are in `cells` (the rest, past
  // Columns, only counted): its surplus noted, the filter asked, its texts
  // kept. False: the filter failed, and the part ends there.
  const auto takeRecord = [&](TPart& part, TFilterPlan::TEvaluator& evaluator,
                              std::vector<std::string_view>& cells, std::size_t fields,
                              long long lineNo) -> bool {
    ++part.Records;
    if (fields > Columns) {
      if (part.SurplusRecords++ == 0) part.FirstSurplus = lineNo;
      part.MostSurplus = std::max(part.MostSurplus, static_cast<int>(fields - Columns));
    }
    const std::size_t stored = std::min(fields, Columns);
    try {
      if (!evaluator.Passes({cells.data(), stored})) return true;
    } catch (...) {
      part.Error = std::current_exception();
      return false;
    }
    ++part.Count;
    if (wantTexts) {
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        const auto column = static_cast<std::size_t>(c);
        std::string_view cell = c >= 0 && column < stored ? cells[column] : std::string_view();
        if (valueCells[i]) cell = ValueCell(types[i], cell);
        part.Texts.push_back(cell);
      }
    }
    return true;
  };

  // A part without quote characters or escapes: its fields run from divider
  // to divider and its lines end at CR LF, LF or a lone CR, all found
  // sixteen bytes at a time.
  const auto splitPlain = [&](TPart& part, TFilterPlan::TEvaluator& evaluator,
                              std::vector<std::string_view>& cells) {
    const char* const t = part.Text.data();
    const std::size_t n = part.Text.size();
    std::size_t lineStart = 0, fieldStart = 0, fields = 0;
    std::size_t skip = SIZE_MAX;  // the LF of a CR LF, taken with its CR
    const auto endField = [&](std::size_t at) {
      if (fields < Columns) cells[fields] = {t + fieldStart, at - fieldStart};
      ++fields;
      fieldStart = at + 1;
    };
    // The line [lineStart, at), ended at `at`. False: the part ends here.
    const auto endLine = [&](std::size_t at) {
      endField(at);
      const std::string_view line(t + lineStart, at - lineStart);
      const long long lineNo = ++part.Lines;
      std::size_t next = at + 1;
      if (at < n && t[at] == '\r' && next < n && t[next] == '\n') skip = next++;
      lineStart = fieldStart = next;
      const std::size_t count = fields;
      fields = 0;
      return IsSkipped(line, d) || takeRecord(part, evaluator, cells, count, lineNo);
    };
    // The mark at `at` (a divider or a line end). False: the part ends.
    const auto mark = [&](std::size_t at) {
      if (at == skip) return true;
      if (t[at] == d.Divider) {
        endField(at);
        return true;
      }
      return endLine(at);
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i divider = _mm_set1_epi8(d.Divider);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
      auto marks = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(chunk, divider),
                       _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)))));
      while (marks != 0) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(marks));
        marks &= marks - 1;
        if (!mark(at)) return;
      }
    }
#endif
    for (; i < n; ++i) {
      const char c = t[i];
      if ((c == d.Divider || c == '\n' || c == '\r') && !mark(i)) return;
    }
    if (lineStart < n) (void)endLine(n);  // the last line, without a line end
  };

  // On any thread: the part's records split, filtered, and their texts kept.
  const auto split = [&](TPart& part) {
    const std::string_view text = part.Text;
    // A share inside a record an earlier part holds has no text (nor a
    // buffer to search).
    if (text.empty()) return;
    const bool crs = std::memchr(text.data(), '\r', text.size()) != nullptr;
    TFilterPlan::TEvaluator evaluator(plan);
    std::vector<std::string_view> cells(Columns);
    if (d.Escape == '\0' && d.Divider != '\n' && d.Divider != '\r' &&
        (d.Quote == '\0' || std::memchr(text.data(), d.Quote, text.size()) == nullptr)) {
      splitPlain(part, evaluator, cells);
      return;
    }
    const TDelimitedReader finder(d.Divider, d.Quote, d.Escape, lineBreaks);
    TDelimitedReader reader(d.Divider, d.Quote, d.Escape, lineBreaks);
    for (std::size_t pos = 0; pos < text.size();) {
      const TRecordSpan span = RecordAt(finder, d, lineBreaks, text, pos, true, crs);
      if (!span.Complete) {  // only at the file's end: a quoted field not closed
        part.Fault = fOpenQuote;
        part.FaultLine = part.Lines + 1 + LineEndsIn(text, pos, span.OpenQuote);
        part.FaultRecord = part.Records + 1;
        return;
      }
      const std::string_view line = text.substr(pos, span.End - pos);
      const long long lineNo = part.Lines + 1;
      part.Lines += static_cast<long long>(span.Lines);
      pos = span.Next;
      if (IsSkipped(line, d)) continue;
      std::size_t fields = 0;
      reader.Reset(line);
      while (reader.Next()) {
        if (fields < Columns) {
          std::string_view field = reader.GetField();
          // A field assembled in the reader's scratch is kept apart.
          if (!field.empty() && (field.data() < line.data() ||
                                 field.data() + field.size() > line.data() + line.size()))
            field = part.Copies.emplace_back(field);
          cells[fields] = field;
        }
        ++fields;
      }
      if (!takeRecord(part, evaluator, cells, fields, lineNo)) return;
    }
  };

  // Side by side: the records from `base` (the first byte after the head)
  // to the file's end as it stands now, in shares of PartBytes.
  std::uint64_t base = 0;
  std::uint64_t fileEnd = 0;
  bool sideBySide = false;
  if (SideBySide && !lineBreaks) {
    struct stat status {};
    const off_t here = ::lseek(Fd.Get(), 0, SEEK_CUR);
    if (::fstat(Fd.Get(), &status) == 0 && S_ISREG(status.st_mode) && here >= 0 &&
        static_cast<std::uint64_t>(here) >= Carry.size()) {
      sideBySide = true;
      base = static_cast<std::uint64_t>(here) - Carry.size();
      fileEnd = std::max(base, static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)));
      Carry.clear();  // read again by the first part
    }
  }
  const std::uint64_t share = std::max<std::size_t>(PartBytes, 1);
  const std::size_t shares = sideBySide ? static_cast<std::size_t>(std::max<std::uint64_t>(
                                              (fileEnd - base + share - 1) / share, 1))
                                        : SIZE_MAX;
  // Read on past a share's end to the line end, first this much.
  constexpr std::size_t kLookAhead = 4096;

  // On any thread: part k's records into `part` (Data and Text). Answers
  // the fault that ends the stream.
  const auto readShare = [&](std::size_t k, TPart& part) -> TFault {
    const std::uint64_t start = base + k * share;
    if (start >= fileEnd) return fNone;
    const std::uint64_t shareStop = std::min(fileEnd, start + share);
    // One byte before the share, to know whether a record begins at its start.
    const std::uint64_t from = k == 0 ? start : start - 1;
    std::string& data = part.Data;
    bool whole =
        ReadAt(Fd.Get(), FileName, data, from,
               static_cast<std::size_t>(std::min(fileEnd, shareStop + kLookAhead) - from), d.Oem);
    const auto atEnd = [&] { return !whole || from + data.size() >= fileEnd; };
    // [begin, shareEnd) of data: the share (shorter if the file shrank).
    const std::size_t shareEnd = std::min(static_cast<std::size_t>(shareStop - from), data.size());
    std::size_t begin = 0;
    if (k > 0) {
      begin = SIZE_MAX;
      for (std::size_t i = 0; i + 1 < shareEnd; ++i)
        if (RecordStartsAfter(data, i)) {
          begin = i + 1;
          break;
        }
      if (begin == SIZE_MAX) return fNone;  // inside a record an earlier part holds
    }
    // The end: the first record start at or after shareEnd, or the file's end.
    std::size_t end = SIZE_MAX;
    std::size_t i = shareEnd > 0 ? shareEnd - 1 : 0;
    while (end == SIZE_MAX) {
      for (; i < data.size(); ++i) {
        if (data[i] == '\n') {
          end = i + 1;
          break;
        }
        if (data[i] == '\r') {
          if (i + 1 < data.size()) {
            if (data[i + 1] != '\n') {
              end = i + 1;
              break;
            }
          } else if (atEnd()) {
            end = i + 1;
            break;
          } else {
            break;  // perhaps the first half of CR LF: read on
          }
        }
      }
      if (end != SIZE_MAX) break;
      if (atEnd()) {
        end = data.size();
        break;
      }
      // The line that crosses the share's end: from its start, longer than a
      // record may be?
      std::size_t lineStart = begin;
      for (std::size_t j = shareEnd - 1; j > begin; --j)
        if (RecordStartsAfter(data, j - 1)) {
          lineStart = j;
          break;
        }
      if (data.size() - lineStart > d.MaxLine) {
        part.Text = std::string_view(data).substr(begin, lineStart - begin);
        return fTooLong;
      }
      const std::uint64_t at = from + data.size();
      whole = ReadAt(Fd.Get(), FileName, data, at,
                     static_cast<std::size_t>(std::min<std::uint64_t>(
                         fileEnd - at, std::max<std::size_t>(kLookAhead * 16, data.size() / 2))),
                     d.Oem);
    }
    part.Text = std::string_view(data).substr(begin, end - begin);
    return fNone;
  };

  long long handed = 0;  // records in view handed over
  const unsigned ahead = threads + 2;
  RunPartsInOrder<TPart>(
      {.Parts = shares, .Threads = threads, .Ahead = ahead},
      [&](std::size_t k, TPart& part) -> bool {
        part.Reset();
        if (sideBySide) {
          if (stop.load(std::memory_order_relaxed)) return true;
          part.Fault = readShare(k, part);
          // A line too long ends the part; the records before it are its.
          split(part);
          if (part.Count > 0)
            sink.Make({part.Count, columns.size(), wantTexts ? part.Texts.data() : nullptr, 0, k},
                      part.Out);
          return k + 1 == shares || part.Fault != fNone || part.Error != nullptr;
        }
        bool last = false;
        {
          std::unique_lock<std::mutex> lock(turnLock);
          turnMoved.wait(lock, [&] { return turn == k; });
          struct TNextTurn {
            std::size_t& Turn;
            std::condition_variable& Moved;
            ~TNextTurn() {
              ++Turn;
              Moved.notify_all();
            }
          } next{turn, turnMoved};
          if (readFailed || stop.load(std::memory_order_relaxed)) return true;
          try {
            part.Fault = take(part.Data);
            part.Text = part.Data;
          } catch (...) {
            readFailed = true;
            throw;
          }
          last = Eof && Carry.empty();
        }
        if (part.Fault != fNone) return true;
        split(part);
        if (part.Count > 0)
          sink.Make({part.Count, columns.size(), wantTexts ? part.Texts.data() : nullptr, 0, k},
                    part.Out);
        return last || part.Fault != fNone || part.Error != nullptr;
      },
      [&](std::size_t k, TPart& part) {
        if (stop.load(std::memory_order_relaxed)) return;
        bool more = true;
        if (part.Count > 0)
          more = sink.Hand(
              {part.Count, columns.size(), wantTexts ? part.Texts.data() : nullptr, handed + 1, k},
              part.Out);
        handed += static_cast<long long>(part.Count);
        if (part.SurplusRecords > 0) {
          if (Surplus.Records == 0) Surplus.FirstLine = LinesBefore + part.FirstSurplus;
          Surplus.Records += part.SurplusRecords;
          Surplus.MostFields = std::max(Surplus.MostFields, part.MostSurplus);
        }
        const long long linesBefore = LinesBefore;
        const long long recordsBefore = RecordsRead;
        LinesBefore += part.Lines;
        RecordsRead += part.Records;
        if (part.Fault == fTooLong)
          throw EInOutError(
              CannotRead(FileName, "line " + std::to_string(LinesBefore + 1) + " is longer than " +
                                       std::to_string(d.MaxLine) + " bytes"),
              EFBIG);
        if (part.Fault == fOpenQuote)
          throw EInOutError(
              CannotRead(FileName, "the quoted field that begins on line " +
                                       std::to_string(linesBefore + part.FaultLine) + " (record " +
                                       std::to_string(recordsBefore + part.FaultRecord) +
                                       ") is not closed before the end of the file"),
              EILSEQ);
        if (part.Error) std::rethrow_exception(part.Error);
        if (!more) stop.store(true, std::memory_order_relaxed);
      });
}

}  // namespace lst_dataset_detail
