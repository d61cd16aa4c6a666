// The record finder and field splitter: one record at a time, for callers
// that have text (the grid's file loading applies the same rules in place,
// grid/internal/FileLoader.h).
#include "grid/DelimitedReader.h"

TDelimitedReader::TDelimitedReader(char divider, char quote, char escape, bool quotedLineBreaks,
                                   TBlankRules blanks) noexcept
    : FQuote(quote),
      FEscape(escape),
      FLineBreaks(quotedLineBreaks && quote != '\0' && escape == '\0' && !blanks.Any()),
      FRuns(blanks.Runs),
      FTrim(blanks.Trim && !blanks.Runs) {
  FClass[static_cast<unsigned char>('\r')] = bcLineEnd;
  FClass[static_cast<unsigned char>('\n')] = bcLineEnd;
  if (FRuns) {
    FClass[static_cast<unsigned char>(' ')] = bcDivider;
    FClass[static_cast<unsigned char>('\t')] = bcDivider;
  } else {
    FClass[static_cast<unsigned char>(divider)] = bcDivider;
  }
  if (quote != '\0') FClass[static_cast<unsigned char>(quote)] = bcQuote;
}

TRecordSpan TDelimitedReader::FindRecord(std::string_view text, std::size_t pos,
                                         bool atEnd) const noexcept {
  const std::size_t n = text.size();
  const auto classOf = [&](std::size_t at) { return FClass[static_cast<unsigned char>(text[at])]; };
  const auto isLineEnd = [&](std::size_t at) { return text[at] == '\r' || text[at] == '\n'; };
  // The record ends at `at` (a line end, or the text's end).
  const auto endAt = [&](std::size_t at, std::size_t lines) {
    TRecordSpan span;
    span.End = at;
    span.Lines = lines;
    if (at >= n) {  // a last line without a line end
      span.Next = n;
      span.Complete = atEnd;
    } else if (text[at] == '\r' && at + 1 >= n) {  // perhaps the first half of CR LF
      span.Next = n;
      span.Complete = atEnd;
    } else {
      span.Next = text[at] == '\r' && text[at + 1] == '\n' ? at + 2 : at + 1;
    }
    return span;
  };
  // The line ends of [from, to), a CR LF counted once.
  const auto lineEnds = [&](std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i)
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= to || text[i + 1] != '\n'))) ++count;
    return count;
  };
  std::size_t p = pos;
  if (!FLineBreaks) {
    while (p < n && !isLineEnd(p)) ++p;
    return endAt(p, 1);
  }
  std::size_t lines = 1;
  for (;;) {  // at the start of a field
    if (p < n && text[p] == FQuote) {
      // The quote that closes it: as TakeQuoted takes them, a pair first,
      // with a line end closing as the divider does.
      const std::size_t open = p;
      const auto closesAt = [&](std::size_t at) {
        return at >= n || classOf(at) == bcDivider || classOf(at) == bcLineEnd;
      };
      std::size_t i = p + 1;
      std::size_t close = n;
      bool closed = false;
      while (i < n) {
        if (text[i] != FQuote) {
          ++i;
          continue;
        }
        if (i + 1 < n && text[i + 1] == FQuote) {
          if (closesAt(i + 2)) {
            close = i + 2;
            closed = true;
            break;
          }
          i += 2;
          continue;
        }
        if (closesAt(i + 1)) {
          close = i + 1;
          closed = true;
          break;
        }
        ++i;
      }
      // A quote at the text's very end closes only at the input's end.
      if (!closed || (close >= n && !atEnd)) {
        TRecordSpan span = endAt(n, lines + lineEnds(open, n));
        span.Complete = false;
        span.OpenQuote = open;
        return span;
      }
      lines += lineEnds(open, close);
      if (close >= n || classOf(close) == bcLineEnd) return endAt(close, lines);
      p = close + 1;  // past the divider
      continue;
    }
    while (p < n && classOf(p) != bcDivider && classOf(p) != bcLineEnd) ++p;
    if (p >= n || classOf(p) == bcLineEnd) return endAt(p, lines);
    ++p;  // past the divider
  }
}

void TDelimitedReader::Reset(std::string_view line) noexcept {
  FLine = line;
  FPos = 0;
  FMore = true;
  FField = {};
  // Blanks before the first field divide nothing.
  if (FRuns)
    while (FPos < FLine.size() && IsSpaceOrTab(FLine[FPos])) ++FPos;
}

std::size_t TDelimitedReader::ClosingAt(std::size_t at) const noexcept {
  const std::size_t size = FLine.size();
  while (at < size && TrimmedAt(at)) ++at;
  if (at >= size || FClass[static_cast<unsigned char>(FLine[at])] == bcDivider) return at;
  return std::string_view::npos;
}

void TDelimitedReader::NextFrom(std::size_t close) noexcept {
  const std::size_t size = FLine.size();
  FMore = close < size;
  FPos = close + 1;
  if (!FMore || !FRuns) return;
  // The rest of the run is the same divider; blanks that end the line divide nothing.
  while (FPos < size && IsSpaceOrTab(FLine[FPos])) ++FPos;
  FMore = FPos < size;
}

bool TDelimitedReader::Next() {
  if (!FMore) return false;
  if (FTrim)
    while (FPos < FLine.size() && TrimmedAt(FPos)) ++FPos;
  if (FQuote != '\0' && FPos < FLine.size() && FLine[FPos] == FQuote)
    TakeQuoted();
  else
    TakeUnquoted();
  if (FEscape != '\0') Unescape();
  return true;
}

void TDelimitedReader::Unescape() {
  if (FField.find(FEscape) == std::string_view::npos) return;
  FUnescaped.clear();
  for (std::size_t i = 0; i < FField.size(); ++i) {
    const char c = FField[i];
    const char next = i + 1 < FField.size() ? FField[i + 1] : '\0';
    if (c != FEscape ||
        (next != FEscape && next != 't' && next != 'n' && next != 'r' && next != '0')) {
      FUnescaped += c;
      continue;
    }
    FUnescaped += next == 't'   ? '\t'
                  : next == 'n' ? '\n'
                  : next == 'r' ? '\r'
                  : next == '0' ? '\0'
                                : FEscape;
    ++i;
  }
  FField = FUnescaped;
}

void TDelimitedReader::TakeUnquoted() noexcept {
  const char* const data = FLine.data();
  const std::size_t size = FLine.size();
  std::size_t i = FPos;
  while (i < size && FClass[static_cast<unsigned char>(data[i])] != bcDivider) ++i;
  std::size_t last = i;
  while (last > FPos && TrimmedAt(last - 1)) --last;
  FField = FLine.substr(FPos, last - FPos);
  NextFrom(i);
}

void TDelimitedReader::TakeQuoted() {
  const char* const data = FLine.data();
  const std::size_t size = FLine.size();
  // Content is [segment, ...) of the line, after whatever FScratch holds; the
  // scratch is used only once a doubled quote has been collapsed.
  bool scratched = false;
  std::size_t segment = FPos + 1;
  std::size_t i = segment;
  std::size_t close;  // position of the character that closed the field
  std::size_t end;    // end of the last content segment
  for (;;) {
    while (i < size && FClass[static_cast<unsigned char>(data[i])] != bcQuote) ++i;
    if (i >= size) {  // no closing quote: the field runs to the end of the line
      end = close = size;
      break;
    }
    if (i + 1 < size && data[i + 1] == FQuote) {  // a doubled quote
      if (!scratched) FScratch.clear();
      scratched = true;
      FScratch.append(data + segment, i - segment);
      if (const std::size_t at = ClosingAt(i + 2); at != std::string_view::npos) {
        end = segment = i;  // the pair closes the field and adds nothing
        close = at;
        break;
      }
      segment = i + 1;  // the second quote is content
      i += 2;
      continue;
    }
    if (const std::size_t at = ClosingAt(i + 1); at != std::string_view::npos) {
      end = i;
      close = at;
      break;
    }
    ++i;  // a lone quote followed by content is content
  }
  if (scratched) {
    FScratch.append(data + segment, end - segment);
    FField = FScratch;
  } else {
    FField = FLine.substr(FPos + 1, end - (FPos + 1));
  }
  NextFrom(close);
}

std::vector<std::string> SplitSurplusFields(std::string_view after, char divider, char quote,
                                            char escape, TBlankRules blanks) {
  std::vector<std::string> fields;
  if (after.empty()) return fields;
  if (after.front() == divider || (blanks.Runs && IsSpaceOrTab(after.front())))
    after.remove_prefix(1);
  TDelimitedReader reader(divider, quote == divider ? '\0' : quote, escape, false, blanks);
  reader.Reset(after);
  while (reader.Next()) fields.emplace_back(reader.GetField());
  return fields;
}
