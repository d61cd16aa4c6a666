// Keys as the terminal controls of host/ui receive them: a printable
// character (its UTF-8 bytes), a control letter (Ctrl-S), or one of the
// named keys. A terminal (TTerminal::ReadKey) makes them from what the
// keyboard sends; tests make them directly:
//
//   grid.HandleKey(TKey::Char("e"));
//   grid.HandleKey(TKey(kcPageDown));
//   browser.HandleKey(TKey::Ctrl('s'));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TKeyCode : std::uint8_t {
  kcNone,     // nothing the controls know (an unknown sequence)
  kcChar,     // a printable character: TKey::Text
  kcControl,  // a control letter: TKey::Letter ('a'..'z'), Ctrl-S is 's'
  kcEnter,
  kcEscape,
  kcTab,
  kcBackTab,  // Shift-Tab
  kcBackspace,
  kcDelete,
  kcUp,
  kcDown,
  kcLeft,
  kcRight,
  kcPageUp,
  kcPageDown,
  kcHome,
  kcEnd,
  kcResize,  // the window's size changed
  kcClosed,  // the terminal is gone: no more keys will come
};

struct TKey {
  TKeyCode Code = kcNone;
  std::string Text;  // kcChar: the character, in UTF-8
  char Letter = 0;   // kcControl: the lower-case letter

  TKey() = default;
  explicit TKey(TKeyCode code) : Code(code) {}
  [[nodiscard]] static TKey Char(std::string_view utf8) {
    TKey k(kcChar);
    k.Text = utf8;
    return k;
  }
  [[nodiscard]] static TKey Ctrl(char letter) {
    TKey k(kcControl);
    k.Letter = letter;
    return k;
  }
  // True for the printable ASCII character `c`.
  [[nodiscard]] bool Is(char c) const noexcept {
    return Code == kcChar && Text.size() == 1 && Text[0] == c;
  }
  [[nodiscard]] bool IsCtrl(char letter) const noexcept {
    return Code == kcControl && Letter == letter;
  }
};
