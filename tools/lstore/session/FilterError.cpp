// A filter that does not compile, as lstore shows it (see FilterError.h).
#include "tools/lstore/session/FilterError.h"

#include <algorithm>

#include "filter/FilterHint.h"
#include "host/db/Fields.h"
#include "host/rtl/VisibleText.h"

namespace {

// Bytes of the filter shown on each side of the caret in a wide filter.
constexpr std::size_t kCaretWindow = 60;

// UTF-8 continuation bytes have the bits 10xxxxxx: in "é" (C3 A9) only A9 matches, since A9 & C0
// is 80.
bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// `at` moved back to the first byte of the UTF-8 character it lies in.
std::size_t CharStart(const std::string& text, std::size_t at) {
  while (at > 0 && at < text.size() && IsContinuation(text[at])) --at;
  // An `at` equal to the text's size comes back unchanged, so the end of the text stays a valid
  // place.
  return at;
}

std::vector<std::string> FieldNames(const TDataSet& table) {
  std::vector<std::string> names;
  const TFields& fields = table.GetFields();
  for (int i = 0; i < fields.GetCount(); ++i) names.push_back(fields.GetField(i)->GetFieldName());
  return names;
}

}  // namespace

EFilterTextError::~EFilterTextError() = default;

// The clamp lets an error at the end of the filter put its caret just behind the last character.
std::string CaretLines(const std::string& text, std::size_t position) {
  position = CharStart(text, std::min(position, text.size()));
  std::size_t begin = 0;
  std::size_t end = text.size();
  // The test counts display columns, while the cut below counts bytes. With a 200-byte text and
  // position 100 the window runs from byte 40 to 160.
  if (DisplayWidth(VisibleText(text)) > 2 * kCaretWindow) {
    begin = position > kCaretWindow ? CharStart(text, position - kCaretWindow) : 0;
    end = std::min(text.size(), position + kCaretWindow);
    // Moved back so that no UTF-8 character is cut in half. `position` is itself a character
    // start, so `end` cannot fall before it.
    end = CharStart(text, end);
  }
  // The leading dots belong to `before`, so the caret's indent below counts them too.
  const std::string before =
      (begin > 0 ? "..." : "") + VisibleText(text.substr(begin, position - begin));
  const std::string after =
      VisibleText(text.substr(position, end - position)) + (end < text.size() ? "..." : "");
  // Indented by display width, not by bytes, because the visible form of a character may take
  // another number of columns than it has bytes.
  return "  " + before + after + "\n  " + std::string(DisplayWidth(before), ' ') + "^\n";
}

std::optional<TFilterErrorShown> ShowFilterError(const std::exception& error,
                                                 const std::string& text, const TDataSet& table) {
  const TFilterErrorPlace* place = FilterErrorPlace(error);
  if (place == nullptr) return std::nullopt;
  TFilterErrorShown shown;
  shown.Message = error.what();
  shown.Position = place->Position;
  // lstore reads every filter in the extended language.
  shown.Hint = FilterHint(text, *place, FieldNames(table), flExtended);
  return shown;
}

void RaiseFilterTextError(const std::exception& error, const std::string& text,
                          const TDataSet& table) {
  // The result is used unchecked: `error` must carry a filter place, which SetFilterShown tests
  // before it calls.
  const std::optional<TFilterErrorShown> shown = ShowFilterError(error, text, table);
  std::string details = CaretLines(text, shown->Position);
  if (!shown->Hint.empty()) details += "hint: " + VisibleMessage(shown->Hint) + "\n";
  throw EFilterTextError(shown->Message, details);
}

std::string FilterErrorDetails(const std::exception& error) {
  const auto* shown = dynamic_cast<const EFilterTextError*>(&error);
  return shown != nullptr ? shown->GetDetails() : std::string();
}
