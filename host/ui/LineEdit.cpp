// The one-line editor (see LineEdit.h).
#include "host/ui/LineEdit.h"

#include <algorithm>

#include "host/rtl/VisibleText.h"

// FCursor takes its size from the member FText, not from the moved-from parameter; this works
// because the class declares FText first, so it is initialized first. An empty text never starts
// selected.
TLineEdit::TLineEdit(std::string text, bool selected)
    : FText(std::move(text)), FCursor(FText.size()), FSelected(selected && !FText.empty()) {}

void TLineEdit::SetCursor(std::size_t at) noexcept {
  FSelected = false;
  FCursor = std::min(at, FText.size());
  // In valid UTF-8 a byte of the form 10xxxxxx continues a character, so the cursor backs up to
  // the lead byte: in "é" (C3 A9), `at` 1 becomes 0. In any other text each byte is a stop.
  if (IsValidUtf8(FText)) {
    while (FCursor > 0 && FCursor < FText.size() &&
           (static_cast<unsigned char>(FText[FCursor]) & 0xC0u) == 0x80u)
      --FCursor;
  }
}

std::size_t TLineEdit::NextStop(std::size_t from) const noexcept {
  if (from >= FText.size()) return FText.size();
  std::size_t next = from + 1;
  if (IsValidUtf8(FText)) {
    while (next < FText.size() && (static_cast<unsigned char>(FText[next]) & 0xC0u) == 0x80u)
      ++next;
  }
  return next;
}

std::size_t TLineEdit::PriorStop(std::size_t from) const noexcept {
  if (from == 0) return 0;
  std::size_t prior = from - 1;
  if (IsValidUtf8(FText)) {
    while (prior > 0 && (static_cast<unsigned char>(FText[prior]) & 0xC0u) == 0x80u) --prior;
  }
  return prior;
}

// The test is on the whole text, not on the part, so that what is shown agrees with the cursor's
// steps: in C3 A9 FF the part C3 A9 alone would pass as one character, though the cursor takes it
// as two.
std::string TLineEdit::Shown(std::size_t begin, std::size_t end) const {
  const std::string_view part = std::string_view(FText).substr(begin, end - begin);
  if (IsValidUtf8(FText)) return VisibleText(part);
  // Byte by byte: a single high byte is never UTF-8, so each shows as the
  // Latin-1 letter it is in the whole text.
  std::string shown;
  for (const char c : part) AppendVisible(shown, std::string_view(&c, 1));
  return shown;
}

TLineEditResult TLineEdit::HandleKey(const TKey& key) {
  if (FSelected) {
    FSelected = false;
    // What is typed, or erased, takes the selected text's place; a move
    // keeps it to edit on.
    const bool replaces =
        key.Code == kcChar || key.Code == kcBackspace || key.Code == kcDelete || key.IsCtrl('u');
    if (replaces) {
      FText.clear();
      FCursor = 0;
      FChanged = true;
      // The erasing is already done; a printable character goes on to be inserted at 0.
      if (key.Code != kcChar) return leEditing;
    } else if (key.Code == kcEnter || key.Code == kcEscape || key.IsCtrl('c')) {
      FSelected = true;  // taken or dropped as it stands
    }
  }
  switch (key.Code) {
    case kcEnter:
      return leAccept;
    case kcEscape:
      return leCancel;
    case kcChar:
      FText.insert(FCursor, key.Text);
      FCursor += key.Text.size();
      FChanged = true;
      break;
    case kcBackspace:
      if (FCursor > 0) {
        const std::size_t prior = PriorStop(FCursor);
        FText.erase(prior, FCursor - prior);
        FCursor = prior;
        FChanged = true;
      }
      break;
    case kcDelete:
      if (FCursor < FText.size()) {
        // The cursor stays where it is, and the text after the erased character moves up to it.
        FText.erase(FCursor, NextStop(FCursor) - FCursor);
        FChanged = true;
      }
      break;
    case kcLeft:
      FCursor = PriorStop(FCursor);
      break;
    case kcRight:
      FCursor = NextStop(FCursor);
      break;
    case kcHome:
      FCursor = 0;
      break;
    case kcEnd:
      FCursor = FText.size();
      break;
    case kcControl:
      switch (key.Letter) {
        case 'a':
          FCursor = 0;
          break;
        case 'e':
          FCursor = FText.size();
          break;
        case 'u':
          // Clearing an empty line does not count as a change.
          if (!FText.empty()) FChanged = true;
          FText.clear();
          FCursor = 0;
          break;
        case 'c':
          return leCancel;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return leEditing;
}

void TLineEdit::Draw(TTextScreen& screen, int row, int col, int width, TTextStyle style) const {
  if (width < 1) return;
  const std::string before = Shown(0, FCursor);
  const std::string after = Shown(FCursor, FText.size());
  const auto cells = static_cast<std::size_t>(width);
  // Scrolled so that the cursor stands in the last cell at most.
  const std::size_t beforeWidth = DisplayWidth(before);
  // One cell more than the overflow is skipped, to leave room for the cursor itself: with 12 cells
  // before it and a width of 10, skip is 3 and the cursor lands 9 cells from `col`, in the last
  // one.
  const std::size_t skip = beforeWidth >= cells ? beforeWidth - cells + 1 : 0;
  std::size_t skipped = 0;
  std::size_t from = FitWidth(before, skip, &skipped);
  if (skipped < skip) {
    // A wide character straddles the edge: leave it out whole.
    from = FitWidth(before, skip + 1, &skipped);
  }
  std::string line = before.substr(from) + after;
  line = line.substr(0, FitWidth(line, cells));
  const std::size_t used = DisplayWidth(line);
  // Blanks fill the rest of the width, so a longer text drawn before leaves nothing behind; they
  // also fill the cell left over when a wide character does not fit at the right edge.
  line.append(cells - std::min(cells, used), ' ');
  screen.Put(row, col, line, style);
  // Only the text's own cells are put again, so the padding keeps `style`.
  if (FSelected) screen.Put(row, col, line.substr(0, FitWidth(line, used)), tsSelection);
  screen.SetCursor(row, col + static_cast<int>(beforeWidth - skipped));
}
