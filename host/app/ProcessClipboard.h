// The desktop's clipboard, reached through a command-line clipboard tool
// (wl-paste/wl-copy on Wayland, xclip or xsel on X11).
//
// A tool is run with a fixed argument list through posix_spawn, never through
// a shell. Pasting reads the tool's standard output; copying writes the text
// to its standard input (a copying tool may leave a process behind that serves
// the selection: only the tool's own exit is waited for). Each tool runs in
// a process group of its own: one that has not finished after
// kTimeoutSeconds is killed with everything it started (a script's `sleep`),
// so a stuck display never hangs the caller. A paste reads at most
// GetClipboardLimit() bytes: a tool that writes more is killed the same way.
//
// Errors (EClipboardError), e.g.:
//   Cannot run clipboard tool 'xclip': not found on PATH
//   Clipboard tool 'xclip' failed with exit status 1: Error: Can't open display: (null)
//   Clipboard tool 'xsel' was ended by signal 9
//   Clipboard tool 'wl-paste' did not finish within 10 seconds
//   the clipboard text exceeds 1 GiB (from wl-paste)
// A paste that fails with one of the tool's "no text" messages, or that gives
// no output at all, means an empty clipboard (GetText answers false).
//
// Owns: the two argument lists. Threads: one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/app/Clipboard.h"

class TProcessClipboard final : public TClipboardBackend {
 public:
  static constexpr int kTimeoutSeconds = 10;

  // pasteArgs and copyArgs: program and arguments; a program name without a
  // '/' is looked up on PATH when run. emptyMarkers: texts that, found in the
  // error output of a failed paste, mean "the clipboard holds no text".
  TProcessClipboard(std::vector<std::string> pasteArgs, std::vector<std::string> copyArgs,
                    std::vector<std::string> emptyMarkers = {});

  bool GetText(std::string& text) override;
  void SetText(std::string_view text) override;

  // How long a tool may run (kTimeoutSeconds unless set).
  void SetTimeout(std::chrono::milliseconds timeout) noexcept { FTimeout = timeout; }

  // The first usable tool: wl-paste/wl-copy when WAYLAND_DISPLAY is set, else
  // xclip, else xsel when DISPLAY is set; each only when found on PATH. Null
  // when there is none.
  [[nodiscard]] static std::unique_ptr<TProcessClipboard> FindSystemClipboard();

  // Full path of an executable `name` on PATH, or "" (a name with a '/' is
  // answered as it is when executable).
  [[nodiscard]] static std::string FindOnPath(std::string_view name);

 private:
  std::vector<std::string> FPasteArgs;     // program and arguments of the paste tool
  std::vector<std::string> FCopyArgs;      // program and arguments of the copy tool
  std::vector<std::string> FEmptyMarkers;  // error texts that mean "no text"
  std::chrono::milliseconds FTimeout{std::chrono::seconds(kTimeoutSeconds)};
};
