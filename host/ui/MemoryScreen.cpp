// A screen held in memory (see MemoryScreen.h).
#include "host/ui/MemoryScreen.h"

#include <algorithm>

#include "host/rtl/VisibleText.h"

namespace {

// Bytes of the UTF-8 sequence led by `c` (1 for a byte that leads none).
std::size_t SequenceLength(unsigned char c) noexcept {
  // The tests run from the highest lead byte down, so continuation bytes, 0xC0, 0xC1 and those
  // above 0xF4 all end up as 1.
  if (c >= 0xF0 && c <= 0xF4) return 4;
  if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
  if (c >= 0xC2) return 2;
  return 1;
}

}  // namespace

TMemoryScreen::TMemoryScreen(int width, int height) {
  Resize(width, height);
}

void TMemoryScreen::Resize(int width, int height) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  FCells.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), TCell{});
  FCursorRow = FCursorCol = -1;
}

void TMemoryScreen::Put(int row, int col, std::string_view text, TTextStyle style) {
  if (row < 0 || row >= FHeight) return;
  std::size_t i = 0;
  while (i < text.size()) {
    // A sequence cut off by the end of the text is taken as far as it goes.
    const std::size_t n =
        std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string_view character = text.substr(i, n);
    i += n;
    const auto width = static_cast<int>(DisplayWidth(character));
    // After a wide character, col - 1 is its empty second cell; the mark is kept there and GetLine
    // still joins it in the right order.
    if (width == 0) {
      // A combining mark belongs to the character before it.
      if (col > 0 && col <= FWidth) At(row, col - 1).Text += character;
      continue;
    }
    // A wide character that would stick out is dropped whole: at column 79 of 80 it needs 81. The
    // column advances all the same, so later text keeps its place.
    if (col >= 0 && col + width <= FWidth) {
      At(row, col) = TCell{std::string(character), style};
      if (width == 2) At(row, col + 1) = TCell{std::string(), style};
    }
    col += width;
  }
}

void TMemoryScreen::SetCursor(int row, int col) {
  FCursorRow = row < 0 ? -1 : row;
  FCursorCol = row < 0 ? -1 : col;
}

std::string TMemoryScreen::GetLine(int row) const {
  std::string line;
  for (int c = 0; c < FWidth; ++c) line += At(row, c).Text;
  // On a row of blanks the search gives npos, and npos + 1 is 0, so the whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string TMemoryScreen::GetText() const {
  std::string text;
  for (int r = 0; r < FHeight; ++r) {
    if (r > 0) text += '\n';
    text += GetLine(r);
  }
  return text;
}

// The cell is not range-checked; row and col must lie on the screen.
TTextStyle TMemoryScreen::GetStyle(int row, int col) const {
  return At(row, col).Style;
}
