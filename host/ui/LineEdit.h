// A one-line text editor for a cell or a prompt, with the editing keys of
// lstore's shell: printable characters insert at the cursor; Left, Right,
// Home, End (and Ctrl-A, Ctrl-E) move; Backspace and Delete erase; Ctrl-U
// clears the line; Enter accepts; Esc (and Ctrl-C) cancels.
//
// It edits the raw bytes of a value and shows them as every people-facing
// text is shown (host/rtl/VisibleText.h): a TAB appears as \t, a byte that
// is not UTF-8 as its Latin-1 letter, and each of them is one step for the
// cursor and for Backspace, so a value that is only looked at is accepted
// byte for byte as it was. A text that is valid UTF-8 is edited by
// characters; any other text by bytes.
//
// A prompt that offers the last text given starts with it selected, as a
// search box does: a printable character replaces it, Backspace, Delete and
// Ctrl-U erase it, Enter takes it as it is, and any key that moves (Right,
// End, Left, Home, Ctrl-A, Ctrl-E) keeps it to edit on from there.
//
//   TLineEdit edit("Oslo");
//   edit.HandleKey(TKey(kcBackspace));     // "Osl"
//   edit.HandleKey(TKey::Char("o"));       // "Oslo"
//   edit.HandleKey(TKey(kcEnter)) == leAccept
//
// Owns: its text. Threads: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/ui/Keys.h"
#include "host/ui/TextScreen.h"

enum TLineEditResult : std::uint8_t {
  leEditing,  // the key was taken (or ignored); editing goes on
  leAccept,   // Enter
  leCancel,   // Esc or Ctrl-C
};

class TLineEdit {
 public:
  // Starts with `text`, the cursor after its end; with `selected`, the text
  // is selected (see above).
  explicit TLineEdit(std::string text = {}, bool selected = false);

  TLineEditResult HandleKey(const TKey& key);

  [[nodiscard]] const std::string& GetText() const noexcept { return FText; }
  // True once a key changed the text.
  [[nodiscard]] bool GetChanged() const noexcept { return FChanged; }
  // True while the text is selected.
  [[nodiscard]] bool GetSelected() const noexcept { return FSelected; }
  // The cursor, a byte offset into the text at a character boundary.
  [[nodiscard]] std::size_t GetCursor() const noexcept { return FCursor; }
  // Puts the cursor on the character boundary at or before byte `at` (the
  // text's end when beyond it), to edit there: a selection goes.
  void SetCursor(std::size_t at) noexcept;

  // Draws the text in `width` cells from (row, col), scrolled sideways so
  // that the cursor shows (a selected text in tsSelection), and puts the
  // screen's cursor on it.
  void Draw(TTextScreen& screen, int row, int col, int width, TTextStyle style) const;

 private:
  [[nodiscard]] std::size_t NextStop(std::size_t from) const noexcept;
  [[nodiscard]] std::size_t PriorStop(std::size_t from) const noexcept;
  // The visible form of FText[begin, end) (both at stops).
  [[nodiscard]] std::string Shown(std::size_t begin, std::size_t end) const;

  std::string FText;
  std::size_t FCursor = 0;
  bool FChanged = false;
  bool FSelected = false;
};
