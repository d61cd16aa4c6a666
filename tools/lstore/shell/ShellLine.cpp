// Word splitting and escapes of the dataset shell (see ShellLine.h).
#include "tools/lstore/shell/ShellLine.h"

#include "tools/lstore/output/TsvWriter.h"

EShellUsage::~EShellUsage() = default;

namespace {
bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}
}  // namespace

// Leaves FPos on the blank that ended the word, or at the end of the line; Rest relies on this.
std::string TShellLine::Word() {
  std::size_t p = FPos;
  while (p < FLine.size() && IsBlank(FLine[p])) ++p;
  const std::size_t start = p;
  while (p < FLine.size() && !IsBlank(FLine[p])) ++p;
  FPos = p;
  return std::string(FLine.substr(start, p - start));
}

std::string TShellLine::PeekWord() const {
  // The copy views the same text but moves its own FPos.
  TShellLine copy = *this;
  return copy.Word();
}

bool TShellLine::AtEnd() const noexcept {
  for (std::size_t p = FPos; p < FLine.size(); ++p)
    if (!IsBlank(FLine[p])) return false;
  return true;
}

std::string TShellLine::Rest() const {
  if (FPos >= FLine.size()) return std::string();
  // Drops the character at FPos unchecked, so a word must have been taken before. When that blank
  // is the last character, substr starts at the size and gives "".
  return std::string(FLine.substr(FPos + 1));  // after the one separating blank
}

TShellLine::TName TShellLine::FieldName() {
  std::size_t p = FPos;
  while (p < FLine.size() && IsBlank(FLine[p])) ++p;
  if (p == FLine.size() || (FLine[p] != '"' && FLine[p] != '[')) return {Word(), false};
  const char open = FLine[p];
  TName name{std::string(), true};
  std::size_t q = p + 1;
  for (;; ++q) {
    if (q == FLine.size()) {
      throw EShellUsage(std::string(open == '"' ? "A quoted field name is not closed: "
                                                : "A field name in brackets is not closed: ") +
                        std::string(FLine.substr(p)));
    }
    // The first ']' ends the name, as brackets have no escape; a name that holds one needs the
    // quoted form.
    if (open == '[' && FLine[q] == ']') break;
    if (open == '"' && FLine[q] == '"') {
      if (q + 1 < FLine.size() && FLine[q + 1] == '"') {
        name.Text += '"';
        // Steps onto the second quote, and the loop's own ++q steps past it: "a""b" yields a"b.
        ++q;
        continue;
      }
      break;
    }
    name.Text += FLine[q];
  }
  ++q;  // past the closing quote or bracket
  // Refuses [a]b rather than splitting it in two. FPos has not moved yet, so a throw here leaves
  // the line's position unchanged.
  if (q < FLine.size() && !IsBlank(FLine[q])) {
    throw EShellUsage("A blank must follow the field name " + std::string(FLine.substr(p, q - p)));
  }
  FPos = q;
  return name;
}

std::vector<std::string> TShellLine::FieldNames() {
  // Asking AtEnd first keeps trailing blanks from adding an empty name.
  std::vector<std::string> names;
  while (!AtEnd()) names.push_back(FieldName().Text);
  return names;
}

std::vector<std::string> TShellLine::Words() {
  std::vector<std::string> words;
  while (!AtEnd()) words.push_back(Word());
  return words;
}

std::string Unescape(std::string_view text) {
  try {
    return UnescapeTsv(text);
  } catch (const EConvertError& e) {
    // Rethrown as a usage error, so callers handle a bad escape like any other malformed argument.
    throw EShellUsage(e.GetMessage());
  }
}
