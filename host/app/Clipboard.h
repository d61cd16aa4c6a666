// The clipboard: plain text shared between programs, seen by the component as
// 8-bit text with CR LF line ends.
//
// TClipboard is the front the component uses (Clipboard() is the process's
// one instance); where the text really lives is its backend:
//   - TMemoryClipboard, an in-process store: the default, and what tests use;
//   - TProcessClipboard (host/app/ProcessClipboard.h), the desktop's clipboard
//     through wl-paste/wl-copy, xclip or xsel, chosen by UseSystemClipboard();
//   - any backend a host installs with SetBackend.
//
// The component was written for a platform whose clipboard text ends lines
// with CR LF, so text fetched from a backend has every lone LF turned into
// CR LF (an LF already preceded by CR stays as it is). Text is handed to a
// backend unchanged. Bytes are passed through as they are: no code-page
// conversion takes place.
//
//   Clipboard().SetAsText("a\tb\r\n");
//   std::string text = Clipboard().GetAsText();
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/rtl/Exceptions.h"

// A backend that could not read or write the clipboard; the message gives the
// reason.
class EClipboardError : public Exception {
 public:
  using Exception::Exception;
  ~EClipboardError() override;
};

// Where clipboard text is kept.
class TClipboardBackend {
 public:
  TClipboardBackend() = default;
  TClipboardBackend(const TClipboardBackend&) = delete;
  TClipboardBackend& operator=(const TClipboardBackend&) = delete;
  virtual ~TClipboardBackend();

  // Puts the clipboard's plain text, as stored, into `text` and answers true;
  // answers false (text untouched) when the clipboard holds no text. Raises
  // EClipboardError when the clipboard cannot be read.
  virtual bool GetText(std::string& text) = 0;
  // Replaces the clipboard's contents with `text`. Raises EClipboardError.
  virtual void SetText(std::string_view text) = 0;
};

// The in-process store. Holds no text until the first SetText.
// Owns: the stored text.
class TMemoryClipboard final : public TClipboardBackend {
 public:
  bool GetText(std::string& text) override;
  void SetText(std::string_view text) override { FText.emplace(text); }

 private:
  std::optional<std::string> FText;  // empty until text was set
};

// `text` with every LF that does not follow a CR replaced by CR LF.
[[nodiscard]] std::string NormalizeLineEnds(std::string_view text);

// The most bytes of text a clipboard read takes, whatever the source (the
// desktop's tool, or a host's own such as a file): a tool that writes
// forever, or /dev/zero, must end in a clear error, not in the memory's
// exhaustion. Unless set: 1 GiB, or the memory this process may still have
// (ReadMemoryInfo's Room, which counts its control groups' limits) when that
// is less (at least 1 MiB).
[[nodiscard]] std::size_t GetClipboardLimit() noexcept;
// 0 goes back to the default.
void SetClipboardLimit(std::size_t bytes) noexcept;
// "1 GiB", "512 MiB", "1000 bytes": a limit as the messages show it.
[[nodiscard]] std::string ShowByteCount(std::size_t bytes);
// EClipboardError "the clipboard text exceeds 1 GiB (from SOURCE)", with the
// limit in force.
[[nodiscard]] EClipboardError ClipboardTooLarge(std::string_view source);

// Owns:    its backend.
// Threads: the user-interface thread only.
class TClipboard {
 public:
  TClipboard();  // with a TMemoryClipboard
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;
  ~TClipboard();

  // The AsText property: the text with CR LF line ends, or "" when the
  // clipboard holds none. Raises EClipboardError from the backend.
  [[nodiscard]] std::string GetAsText() const;
  // The same, and the text's own first line end as it was stored ("\r\n",
  // "\n" or "\r", a static text; empty when it has none), for a table made
  // from the text that keeps its line ends.
  [[nodiscard]] std::string GetAsText(std::string_view& firstLineEnd) const;
  void SetAsText(std::string text);

  // True when the clipboard holds text (possibly empty). EClipboardError.
  [[nodiscard]] bool HasText() const;

  // Copies at most size - 1 characters of GetAsText() into `buffer` and a
  // terminating NUL, and answers the number of characters copied: 0 when the
  // clipboard holds no text. Writes nothing when size <= 0 (and answers 0).
  int GetTextBuf(char* buffer, int size) const;
  // SetAsText with the NUL-terminated text at `buffer` (null: empty text).
  void SetTextBuf(const char* buffer);

  // Installs `backend`; null goes back to a fresh in-process store.
  void SetBackend(std::unique_ptr<TClipboardBackend> backend);
  [[nodiscard]] TClipboardBackend& GetBackend() const noexcept { return *FBackend; }
  // Switches to the desktop's clipboard when a clipboard tool is installed
  // and answers true; answers false and keeps the current backend otherwise.
  bool UseSystemClipboard();

 private:
  std::unique_ptr<TClipboardBackend> FBackend;  // never null
};

// The process's clipboard object, created on first use.
[[nodiscard]] TClipboard& Clipboard();
