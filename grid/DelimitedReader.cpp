// The field splitter: one line at a time, for callers that have lines (the
// grid's file loading applies the same rules in place, grid/internal/FileLoader.h).
#include "grid/DelimitedReader.h"

TDelimitedReader::TDelimitedReader(char divider, char quote, char escape) noexcept
    : FQuote(quote), FEscape(escape) {
  FClass[static_cast<unsigned char>(divider)] = bcDivider;
  if (quote != '\0') FClass[static_cast<unsigned char>(quote)] = bcQuote;
}

void TDelimitedReader::Reset(std::string_view line) noexcept {
  FLine = line;
  FPos = 0;
  FMore = true;
  FField = {};
}

bool TDelimitedReader::Next() {
  if (!FMore) return false;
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
  FField = FLine.substr(FPos, i - FPos);
  FMore = i < size;
  FPos = i + 1;
}

void TDelimitedReader::TakeQuoted() {
  const char* const data = FLine.data();
  const std::size_t size = FLine.size();
  // A position closes the field when it is the end of the line or a divider.
  const auto closesAt = [&](std::size_t at) {
    return at >= size || FClass[static_cast<unsigned char>(data[at])] == bcDivider;
  };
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
      if (closesAt(i + 2)) {  // the pair closes the field and adds nothing
        end = segment = i;
        close = i + 2;
        break;
      }
      segment = i + 1;  // the second quote is content
      i += 2;
      continue;
    }
    if (closesAt(i + 1)) {
      end = i;
      close = i + 1;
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
  FMore = close < size;
  FPos = close + 1;
}

std::vector<std::string> SplitSurplusFields(std::string_view after, char divider, char quote,
                                            char escape) {
  std::vector<std::string> fields;
  if (after.empty()) return fields;
  if (after.front() == divider) after.remove_prefix(1);
  TDelimitedReader reader(divider, quote == divider ? '\0' : quote, escape);
  reader.Reset(after);
  while (reader.Next()) fields.emplace_back(reader.GetField());
  return fields;
}
