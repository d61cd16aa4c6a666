// The line encoder and the grid's file saving: rows are encoded in shares
// into large buffers (on helper threads for a large grid, a bounded number
// of shares ahead of the one written) and written in order by the calling
// thread through the run-time's text file.
#include "grid/DelimitedWriter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "grid/StrGrid.h"
#include "grid/internal/CellStore.h"
#include "grid/internal/HelperThreads.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/OrderedParts.h"
#include "host/rtl/Progress.h"
#include "host/rtl/SmallCopy.h"
#include "host/rtl/TextFile.h"
#include "host/rtl/WordScan.h"

TDelimitedWriter::TDelimitedWriter(char divider, char quote, bool oem, char comment, char escape,
                                   bool quotedLineBreaks, TBlankRules blanks) noexcept
    : FDivider(blanks.Runs && !IsSpaceOrTab(divider) ? '\t' : divider),
      FQuote(quote),
      FComment(comment),
      FEscape(escape),
      FOem(oem),
      FLineBreaks(quotedLineBreaks && escape == '\0' && !blanks.Any() && quote != '\0' &&
                  quote != divider && quote != '\r' && quote != '\n' && divider != '\r' &&
                  divider != '\n'),
      FRuns(blanks.Runs),
      FTrim(blanks.Trim && !blanks.Runs) {
  FClass[static_cast<unsigned char>('\r')] = bcLineBreak;
  FClass[static_cast<unsigned char>('\n')] = bcLineBreak;
  if (FRuns) {  // both divide on reading
    FClass[static_cast<unsigned char>(' ')] = bcDivider;
    FClass[static_cast<unsigned char>('\t')] = bcDivider;
  } else {
    FClass[static_cast<unsigned char>(divider)] = bcDivider;
  }
  if (quote != '\0') FClass[static_cast<unsigned char>(quote)] = bcQuote;
  if (escape != '\0') {
    // Escaped, whatever else they are: a TAB divider in a cell then needs no quotes.
    for (const char c : {escape, '\t', '\n', '\r', '\0'})
      FClass[static_cast<unsigned char>(c)] = bcEscaped;
  }
}

bool TDelimitedWriter::CommentLike(std::string_view cell, bool lineStart) const noexcept {
  if (!lineStart || FComment == '\0') return false;
  if (cell.empty()) return FDivider == FComment;
  // An escaped byte is written as the escape character and a letter.
  const char first =
      FClass[static_cast<unsigned char>(cell.front())] == bcEscaped ? FEscape : cell.front();
  return first == FComment;
}

bool TDelimitedWriter::BlanksNeedQuotes(std::string_view cell, unsigned holds) const noexcept {
  if (FRuns) return cell.empty() || (holds & bcDivider) != 0;
  if (!FTrim || cell.empty()) return false;
  // An escaped TAB is written as the escape character and a letter.
  const auto blank = [&](char c) {
    return IsSpaceOrTab(c) && FClass[static_cast<unsigned char>(c)] != bcEscaped;
  };
  return blank(cell.front()) || blank(cell.back());
}

unsigned TDelimitedWriter::Holds(std::string_view cell) const noexcept {
  if (FEscape != '\0' || FRuns) {
    // Escaped text, and blanks as the divider, are rare enough in a
    // write-back that a byte at a time does.
    unsigned holds = 0;
    for (const char c : cell) holds |= FClass[static_cast<unsigned char>(c)];
    return holds;
  }
  // A word at a time: a byte equal to the pattern's becomes zero. The zero
  // bytes a short cell is padded with match no pattern (none is NUL; no
  // quote character is not looked for).
  const std::uint64_t divider = RepeatByte(static_cast<unsigned char>(FDivider));
  const std::uint64_t quote = RepeatByte(static_cast<unsigned char>(FQuote));
  const auto classify = [&](std::uint64_t word) {
    unsigned holds = 0;
    if (HasByte(word, divider)) holds |= bcDivider;
    if (FQuote != '\0' && HasByte(word, quote)) holds |= bcQuote;
    if (HasByte(word, RepeatByte('\r')) || HasByte(word, RepeatByte('\n'))) holds |= bcLineBreak;
    return holds;
  };
  const char* const p = cell.data();
  const std::size_t n = cell.size();
  if (n < 8) return classify(LoadShortWord(p, n));
  unsigned holds = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) holds |= classify(LoadWord(p + i));
  // The last bytes, as a word that overlaps the one before.
  if (i < n) holds |= classify(LoadWord(p + n - 8));
  return holds;
}

void TDelimitedWriter::AppendCell(std::string& out, std::string_view cell, bool onlyCell,
                                  bool lineStart) const {
  const std::size_t size = out.size();
  out.resize(size + 2 * cell.size() + 2);
  char* const end = AppendCellTo(out.data() + size, cell, onlyCell, lineStart);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

char* TDelimitedWriter::AppendCellTo(char* out, std::string_view cell, bool onlyCell,
                                     bool lineStart) const noexcept {
  const unsigned holds = Holds(cell);
  // A line must not begin with the comment character: not by its first
  // cell's text, nor, when the divider is that character, by the divider
  // after an empty first cell.
  const bool commentLike = CommentLike(cell, lineStart);
  const bool quoted =
      FQuote != '\0' &&
      ((holds & bcDivider) != 0 || (!cell.empty() && cell.front() == FQuote) || commentLike ||
       (cell.empty() && onlyCell) || (FLineBreaks && (holds & bcLineBreak) != 0) ||
       BlanksNeedQuotes(cell, holds));
  if (!quoted && (holds & (bcLineBreak | bcEscaped)) == 0) {
    CopySmall(out, cell.data(), cell.size());
    return out + cell.size();
  }
  if (quoted) *out++ = FQuote;
  for (const char c : cell) {
    switch (FClass[static_cast<unsigned char>(c)]) {
      case bcLineBreak:
        *out++ = FLineBreaks ? c : ' ';
        break;
      case bcEscaped:
        *out++ = FEscape;
        *out++ = c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\0' ? '0' : FEscape;
        break;
      case bcQuote:
        if (quoted) *out++ = FQuote;
        *out++ = c;
        break;
      default:
        *out++ = c;
        break;
    }
  }
  if (quoted) *out++ = FQuote;
  return out;
}

const char* TDelimitedWriter::CheckCell(std::string_view cell, bool onlyCell, bool lineStart,
                                        bool lastCell) const noexcept {
  const unsigned holds = Holds(cell);
  if ((holds & bcLineBreak) != 0 && !FLineBreaks)
    return FQuote != '\0' ? kCannotHoldLineBreak : kCannotHoldLineBreakUnquoted;
  const bool commentLike = CommentLike(cell, lineStart);
  if (FQuote == '\0') {
    if ((holds & bcDivider) != 0) return FRuns ? kCannotHoldBlank : kCannotHoldDivider;
    if (FRuns && cell.empty() && !lastCell) return kCannotHoldEmptyBetween;
    if (BlanksNeedQuotes(cell, holds) && !FRuns) return kCannotHoldEdgeBlank;
    if (commentLike) return kCannotHoldCommentStart;
    // An escaped text's empty line is a record, unless comments make it side text.
    if (cell.empty() && onlyCell && (FEscape == '\0' || FComment != '\0'))
      return kCannotHoldEmptyLine;
    return nullptr;
  }
  const bool quoted = (holds & bcDivider) != 0 || (!cell.empty() && cell.front() == FQuote) ||
                      commentLike || (cell.empty() && onlyCell) || (holds & bcLineBreak) != 0 ||
                      BlanksNeedQuotes(cell, holds);
  if (!quoted) return nullptr;
  if (lineStart && FComment == FQuote) return kCannotHoldQuotedComment;
  // Inside quotes a doubled quote closes the field when the divider (or a
  // line end) follows it; an escaped byte is neither.
  for (std::size_t i = 0; i + 1 < cell.size(); ++i) {
    if (cell[i] != FQuote) continue;
    // With Trim the blanks after a quote are skipped before the divider is looked for.
    std::size_t at = i + 1;
    if (FTrim)
      while (at + 1 < cell.size() && IsSpaceOrTab(cell[at]) &&
             FClass[static_cast<unsigned char>(cell[at])] == bcPlain)
        ++at;
    const TByteClass next = FClass[static_cast<unsigned char>(cell[at])];
    if (next == bcDivider) return kCannotHoldQuoteBeforeDivider;
    if (next == bcLineBreak) return kCannotHoldQuoteBeforeLineBreak;
  }
  return nullptr;
}

std::string_view TDelimitedWriter::EndLine() {
  if (FOem) AnsiToOem(FLine.data(), FLine.size());
  return FLine;
}

namespace {

// Copies the lines of `text` to `out`, each line end (CR LF, LF or a lone
// CR) written as `lineBreak`, and answers the end of what it wrote.
// REQUIRES: room for 2 * text.size() bytes at out.
char* EndLinesAs(char* out, std::string_view text, std::string_view lineBreak) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      *out++ = c;
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out = std::copy(lineBreak.begin(), lineBreak.end(), out);
  }
  return out;
}

// True when `text` ends with a line end.
bool EndsLine(std::string_view text) noexcept {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// A share's first buffer: room for a round of rows of ordinary width, so
// that it does not grow (and move) while the first rounds are encoded.
constexpr std::size_t kFirstCapacity = std::size_t{2} << 20;

// A round's text of one share.
struct TText {
  std::unique_ptr<char[]> Bytes;
  std::size_t Size = 0;      // bytes of text
  std::size_t Capacity = 0;  // bytes of Bytes
};

}  // namespace

const char* TStrGrid::CheckCell(std::string_view text, int col, int fields) const noexcept {
  const TDelimitedWriter writer(FDivChar, FSepChar, !FWinText, FCommentChar, FEscapeChar,
                                FQuotedLineBreaks, GetBlankRules());
  return writer.CheckCell(text, fields == 1, col == 0, col + 1 >= fields);
}

void TStrGrid::SaveToFile(const std::string& fileName) const {
  TTextFile file;
  file.Rewrite(fileName);
  SaveToText(file);
  file.Close();
}

void TStrGrid::SaveToText(TTextFile& file) const {
  const int cols = FColCount;
  // Rows whose cells are all there; a row beyond them meets the list's end
  // (counts streamed without their cells) and raises its index error.
  const int rows = cols <= 0 ? FRowCount : std::min(FRowCount, FCells->GetCount() / cols);
  const bool oem = !FWinText;
  const std::string_view lineBreak = GetLineBreak();  // one or two bytes
  // Rows and side text kept as read are written as they are: their own
  // line ends, and a missing one at the file's end with the line that had it.
  const bool preserve = FPreserveText;
  // A row's text as read is its row only in the format it was read in.
  const bool raws = preserve && CurrentReadFormat() == FRawFormat;
  // The file's last line had no line end: the last line written has none
  // (the tail's last, when there are lines after the rows). Text kept as
  // read carries that itself.
  const bool openEnd = !preserve && FLineEnd == leAsRead && !FLayout.FinalLineEnd;
  const std::string& tail = FCells->GetTail();
  const auto endLine = [&lineBreak](char*& w) {
    *w++ = lineBreak[0];
    if (lineBreak.size() > 1) *w++ = lineBreak[1];
  };
  // Encodes rows [first, last) as lines into `into`.
  const auto encode = [&](const TDelimitedWriter& writer, int first, int last, TText& into) {
    // The text grows in a buffer of this thread's own: the shares' buffers
    // sit side by side, and writing their sizes as it goes would write the
    // cache line its neighbours' threads are writing too.
    TText out = std::move(into);
    struct TGiveBack {
      TText& Into;
      TText& Out;
      ~TGiveBack() { Into = std::move(Out); }
    } giveBack{into, out};
    char* w = out.Bytes.get();
    // Room for `bytes` more at w.
    const auto room = [&](std::size_t bytes) {
      const auto used = static_cast<std::size_t>(w - out.Bytes.get());
      if (out.Capacity - used >= bytes) return;
      const std::size_t capacity = std::max({kFirstCapacity, 2 * out.Capacity, used + bytes});
      auto wider = std::make_unique_for_overwrite<char[]>(capacity);
      if (used != 0) std::memcpy(wider.get(), out.Bytes.get(), used);
      out.Bytes = std::move(wider);
      out.Capacity = capacity;
      w = out.Bytes.get() + used;
    };
    if (cols <= 0) {
      for (int r = first; r < last; ++r) {
        room(2);
        endLine(w);
      }
    } else {
      const char divider = writer.GetDivider();
      const auto verbatim = [&](std::string_view text) {
        if (text.empty()) return;
        room(text.size());
        std::memcpy(w, text.data(), text.size());
        w += text.size();
      };
      // Whole lines of side text (comments), each ended as the rows are, or
      // as it stands when kept as read.
      const auto lines = [&](std::string_view text) {
        if (text.empty()) return;
        if (preserve) {
          verbatim(text);
          return;
        }
        room(2 * text.size());
        w = EndLinesAs(w, text, lineBreak);
      };
      std::vector<std::string_view> scratch;
      int row = first;
      FCells->ScanRows(
          first, last - first, cols, scratch,
          [&](const std::string_view* cells, std::size_t stored, const TRowText& text) {
            const bool lastLine = ++row == rows && tail.empty();
            const auto rowAt = static_cast<std::size_t>(w - out.Bytes.get());
            // A lone CR that ended the line before, kept as read, and an LF
            // that begins this row's text would read as one CR LF: the
            // line between them was deleted, or this one is new. The line
            // before is ended CR LF, so that both lines stay.
            struct TJoint {
              decltype(room)& Room;
              char*& W;
              TText& Out;
              std::size_t At;
              ~TJoint() {
                char* const base = Out.Bytes.get();
                if (At == 0 || base + At == W || base[At - 1] != '\r' || base[At] != '\n') return;
                Room(1);
                char* const moved = Out.Bytes.get() + At;
                std::memmove(moved + 1, moved, static_cast<std::size_t>(W - moved));
                *moved = '\n';
                ++W;
              }
            } joint{room, w, out, rowAt};
            lines(text.Before);
            if (raws && text.HasRaw) {
              // As read; a line that ended the file without a line end gets
              // one when another line now follows it.
              verbatim(text.Raw);
              if (!lastLine && !EndsLine(text.Raw)) {
                room(2);
                endLine(w);
              }
              return;
            }
            // A short record keeps its own fields, and those after them that
            // got a value.
            std::size_t fields = static_cast<std::size_t>(cols);
            if (text.Fields != 0) {
              std::size_t valued = std::min(stored, fields);
              while (valued > text.Fields && cells[valued - 1].empty()) --valued;
              fields = std::min(fields, std::max(text.Fields, valued));
            }
            for (std::size_t c = 0; c < fields; ++c) {
              const std::string_view cell = c < stored ? cells[c] : kEmptyCell;
              // The cell at worst doubled and quoted, a divider and a line end.
              room(2 * cell.size() + 5);
              if (c > 0) *w++ = divider;
              w = writer.AppendCellTo(w, cell, fields == 1, c == 0);
            }
            verbatim(text.After);
            room(2);
            endLine(w);
          });
    }
    out.Size = out.Bytes ? static_cast<std::size_t>(w - out.Bytes.get()) : 0;
    // CR and LF map to themselves, so a whole buffer converts as its lines would.
    if (oem && out.Size != 0) AnsiToOem(out.Bytes.get(), out.Size);
  };
  // Rows a share encodes in one round; below kSaveRoundsOnThreads rounds'
  // worth one thread encodes everything.
  const auto roundRows =
      static_cast<int>(std::min<std::size_t>(MinWorkPerPart(kSaveJob.MinWorkPerPart), INT_MAX));
  const auto rowCount = static_cast<std::size_t>(std::max(rows, 0));
  const unsigned threads = rowCount / kSaveRoundsOnThreads >= static_cast<std::size_t>(roundRows)
                               ? PartsOf(kSaveJob, rowCount)
                               : 1;
  // The rows in shares of a round's rows, encoded on the helper threads
  // into buffers of their own, each with a writer of its own, and written
  // in order by this thread, two rounds' worth ahead (OrderedParts.h): an
  // error is raised after the shares before it are written.
  const std::size_t shares = rowCount == 0 ? 0
                                           : (rowCount + static_cast<std::size_t>(roundRows) - 1) /
                                                 static_cast<std::size_t>(roundRows);
  const std::size_t ahead = threads == 1 ? 1 : 2 * std::size_t{threads};
  std::vector<std::unique_ptr<TDelimitedWriter>> writers;
  for (std::size_t t = 0; t < ahead; ++t)
    writers.push_back(std::make_unique<TDelimitedWriter>(
        FDivChar, FSepChar, oem, FCommentChar, FEscapeChar, FQuotedLineBreaks, GetBlankRules()));
  std::vector<TText> buffers(ahead);
  // Whether the last byte written was a CR: a lone CR line end, kept as
  // read, that an LF at the start of the next text would join (see the
  // joint in encode). Used by the calling thread alone, which writes.
  bool endsInCR = false;
  const auto put = [&file, &endsInCR](std::string_view text) {
    if (text.empty()) return;
    if (endsInCR && text.front() == '\n') file.Write("\n");
    file.Write(text);
    endsInCR = text.back() == '\r';
  };
  // The byte-order mark goes first when the file had one, and also when the
  // text itself begins with its bytes (a first cell that does), which a
  // reader would take for the mark otherwise.
  bool markDecided = false;
  const auto writeMark = [&](std::string_view first) {
    if (markDecided) return;
    markDecided = true;
    if (FLayout.ByteOrderMark || first.starts_with(kByteOrderMark)) file.Write(kByteOrderMark);
  };
  const auto textOf = [](const TText& text) {
    return std::string_view(text.Bytes ? text.Bytes.get() : "", text.Size);
  };
  const auto shareFirst = [&](std::size_t share) {
    return static_cast<int>(std::min(share * static_cast<std::size_t>(roundRows), rowCount));
  };
  TProgressSteps progress("Saving", file.GetFileName(), rows);
  RunPartsInSlots(
      {.Parts = shares, .Threads = threads, .Ahead = ahead},
      [&](std::size_t share, std::size_t slot) {
        encode(*writers[slot], shareFirst(share), shareFirst(share + 1), buffers[slot]);
        return false;
      },
      [&](std::size_t share, std::size_t slot) {
        TText& text = buffers[slot];
        if (share == 0) writeMark(textOf(text));
        // A file whose last line had no line end ends so again.
        if (openEnd && tail.empty() && share + 1 == shares && text.Size >= lineBreak.size())
          text.Size -= lineBreak.size();
        put(textOf(text));
        progress.Step(shareFirst(share + 1));
      });
  if (rows < FRowCount) IndexError(FCells->GetCount());
  // The lines after the last row, ended as the rows are, in the file's code
  // page; the last one as the file's last line was.
  std::string text;
  if (preserve) {
    text.assign(tail);
    if (oem) AnsiToOem(text.data(), text.size());
  } else if (!tail.empty()) {
    text.resize(2 * tail.size() + lineBreak.size());
    char* end = EndLinesAs(text.data(), tail, lineBreak);
    if (tail.back() != '\n' && tail.back() != '\r')
      end = std::copy(lineBreak.begin(), lineBreak.end(), end);
    if (openEnd) end -= lineBreak.size();
    text.resize(static_cast<std::size_t>(end - text.data()));
    if (oem) AnsiToOem(text.data(), text.size());
  }
  writeMark(text);  // a table of no rows: the mark, when the file had it
  put(text);
}
