// A screen held in memory: the cells and their styles, for the tests of the
// controls and for benchmarks that measure drawing without a terminal.
//
//   TMemoryScreen screen(80, 24);
//   grid.Draw(screen);
//   EXPECT_EQ(screen.GetLine(0), "Id    Name ...");
//
// Owns: its cells. Threads: one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "host/ui/TextScreen.h"

class TMemoryScreen : public TTextScreen {
 public:
  TMemoryScreen(int width, int height);

  [[nodiscard]] int GetWidth() const override { return FWidth; }
  [[nodiscard]] int GetHeight() const override { return FHeight; }
  void Put(int row, int col, std::string_view text, TTextStyle style) override;
  void SetCursor(int row, int col) override;
  void Flush() override { ++FFlushes; }

  // A new size; every cell becomes blank.
  void Resize(int width, int height);
  // The text of a row, every cell of it (a wide character once, for both
  // its cells), trailing blanks removed.
  [[nodiscard]] std::string GetLine(int row) const;
  // The whole screen, rows joined by LF.
  [[nodiscard]] std::string GetText() const;
  [[nodiscard]] TTextStyle GetStyle(int row, int col) const;
  [[nodiscard]] int GetCursorRow() const noexcept { return FCursorRow; }
  [[nodiscard]] int GetCursorCol() const noexcept { return FCursorCol; }
  [[nodiscard]] int GetFlushes() const noexcept { return FFlushes; }

 private:
  struct TCell {
    std::string Text = " ";  // the character (with its zero-width followers); empty
                             // for the second cell of a wide character
    TTextStyle Style = tsNormal;
  };
  TCell& At(int row, int col) { return FCells[static_cast<std::size_t>(row * FWidth + col)]; }
  [[nodiscard]] const TCell& At(int row, int col) const {
    return FCells[static_cast<std::size_t>(row * FWidth + col)];
  }

  int FWidth = 0;
  int FHeight = 0;
  std::vector<TCell> FCells;  // row after row
  int FCursorRow = -1;
  int FCursorCol = -1;
  int FFlushes = 0;
};
