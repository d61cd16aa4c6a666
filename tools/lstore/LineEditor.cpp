// Terminal line editing of the interactive shell (see LineEditor.h).
#include "tools/lstore/LineEditor.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

// Reads one line at a time from a terminal, byte by byte, with editing and history. ReadLine
// switches to raw mode, feeds each byte to a TLineBuffer and acts on the result: redraw, start
// over, end the input or return the line. The buffer is a small state machine that touches no
// terminal and only reads the history; ReadLine alone adds to it, once the line is accepted.
TLineBuffer::TLineBuffer(const std::vector<std::string>& history) noexcept
    : FHistory(history), FRecalled(history.size()) {}

// The unfinished new line is saved only when leaving it, so walking on through older entries does
// not overwrite it. With two entries, Up goes from 2 to 1 and saves; Down back to 2 restores.
// Changes to a recalled entry are made in FText and are lost at the next recall.
void TLineBuffer::Recall(std::size_t index) {
  if (FRecalled == FHistory.size()) FNewLine = FText;
  FRecalled = index;
  FText = index == FHistory.size() ? FNewLine : FHistory[index];
  FCursor = FText.size();
}

void TLineBuffer::Key(char final, int parameter) {
  switch (final) {
    case 'A':  // up
      if (FRecalled > 0) Recall(FRecalled - 1);
      break;
    case 'B':  // down
      if (FRecalled < FHistory.size()) Recall(FRecalled + 1);
      break;
    case 'C':  // right
      if (FCursor < FText.size()) ++FCursor;
      break;
    case 'D':  // left
      if (FCursor > 0) --FCursor;
      break;
    case 'H':
      FCursor = 0;
      break;
    case 'F':
      FCursor = FText.size();
      break;
    case '~':
      if (parameter == 1 || parameter == 7) FCursor = 0;                      // Home
      if (parameter == 4 || parameter == 8) FCursor = FText.size();           // End
      if (parameter == 3 && FCursor < FText.size()) FText.erase(FCursor, 1);  // Delete
      break;
    default:
      break;  // a key the editor does not use
  }
}

TLineBuffer::TResult TLineBuffer::Feed(unsigned char byte) {
  if (FEscape == 1) {
    FEscape = (byte == '[' || byte == 'O') ? 2 : 0;
    FParameter = 0;
    return lrEditing;
  }
  // Delete arrives as ESC [ 3 ~: the digit sets the parameter to 3, and "~" ends the sequence and
  // reaches Key with it. An arrow such as ESC [ A has no digits and leaves the parameter at 0.
  if (FEscape == 2) {
    if (byte >= '0' && byte <= '9') {
      // Stops the number at 9999 at most, so a long run of digits cannot overflow the int.
      if (FParameter < 1000) FParameter = FParameter * 10 + (byte - '0');
      return lrEditing;
    }
    if (byte == ';') return lrEditing;  // modifiers are not used
    FEscape = 0;
    Key(static_cast<char>(byte), FParameter);
    return lrEditing;
  }
  switch (byte) {
    case 0x1B:
      FEscape = 1;
      return lrEditing;
    case '\r':
    case '\n':
      return lrAccept;
    case 0x03:  // Ctrl-C
      FText.clear();
      FCursor = 0;
      return lrDrop;
    case 0x04:  // Ctrl-D
      if (FText.empty()) return lrEnd;
      if (FCursor < FText.size()) FText.erase(FCursor, 1);
      return lrEditing;
    case 0x01:
      FCursor = 0;
      return lrEditing;  // Ctrl-A
    case 0x05:
      FCursor = FText.size();
      return lrEditing;  // Ctrl-E
    case 0x15:           // Ctrl-U
      FText.clear();
      FCursor = 0;
      return lrEditing;
    case 0x7F:
    case 0x08:  // Backspace
      if (FCursor > 0) FText.erase(--FCursor, 1);
      return lrEditing;
    default:
      break;
  }
  if (byte >= 0x20 || byte == '\t') FText.insert(FCursor++, 1, static_cast<char>(byte));
  return lrEditing;
}

namespace {

void WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from where it stopped.
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; nothing sensible to do
    done += static_cast<std::size_t>(n);
  }
}

// Raw mode for one line; the old mode comes back however the line ends.
class TRawMode {
 public:
  TRawMode() {
    FActive = ::tcgetattr(STDIN_FILENO, &FSaved) == 0;
    if (!FActive) return;
    termios raw = FSaved;
    // Without ISIG, Ctrl-C arrives as byte 0x03 instead of raising a signal; without ICANON, bytes
    // come at once and not by the line.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // If this fails, the destructor has nothing to restore.
    FActive = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
  }
  TRawMode(const TRawMode&) = delete;
  TRawMode& operator=(const TRawMode&) = delete;
  ~TRawMode() {
    if (FActive) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &FSaved);
  }

 private:
  termios FSaved{};
  bool FActive = false;
};

}  // namespace

void TLineEditor::Redraw(const TLineBuffer& buffer) const {
  std::string out = "\r" + FPrompt + buffer.GetText() + "\x1b[K";
  const std::size_t back = buffer.GetText().size() - buffer.GetCursor();
  // Moves left from the end of the text: "abc" with the cursor at 1 gives ESC [ 2 D. Zero must be
  // left out, because terminals take a count of 0 as 1.
  if (back > 0) out += "\x1b[" + std::to_string(back) + "D";
  WriteAll(out);
}

std::optional<std::string> TLineEditor::ReadLine() {
  TRawMode raw;
  TLineBuffer buffer(FHistory);
  Redraw(buffer);
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    // A terminal that is gone (read gives 0 or fails) ends the input.
    const TLineBuffer::TResult result = n == 1 ? buffer.Feed(byte) : TLineBuffer::lrEnd;
    switch (result) {
      case TLineBuffer::lrEditing:
        Redraw(buffer);
        break;
      case TLineBuffer::lrDrop:
        WriteAll("^C\r\n");
        Redraw(buffer);
        break;
      case TLineBuffer::lrEnd:
        WriteAll("\r\n");
        return std::nullopt;
      case TLineBuffer::lrAccept: {
        WriteAll("\r\n");
        std::string line = buffer.GetText();
        if (!line.empty() && (FHistory.empty() || FHistory.back() != line))
          FHistory.push_back(line);
        return line;
      }
    }
  }
}
