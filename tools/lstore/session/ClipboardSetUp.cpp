// Setting up lstore's clipboard (see ClipboardSetUp.h).
#include "tools/lstore/session/ClipboardSetUp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/app/Clipboard.h"
#include "host/db/DBErrors.h"
#include "host/rtl/UniqueFd.h"
#include "tools/lstore/session/Activity.h"

namespace {

// Why SetUpClipboard found no clipboard ("no display"); empty when it did.
std::string& NoClipboardReason() {
  // Built on first use and kept for the whole run: SetUpClipboard writes it and RequireClipboard
  // reads it later.
  static std::string reason;
  return reason;
}

// A variable that is set but empty counts as not set.
bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The clipboard text from `file` ("-": standard input), at most the
// clipboard's limit of it.
std::string ReadClipboardFile(const std::string& file) {
  const bool standardInput = file == "-";
  const std::string source = standardInput ? std::string("standard input") : file;
  const TActivity reading(standardInput ? std::string("reading standard input")
                                        : "reading '" + file + "'");
  // Stays closed when standard input is read, so that only a file opened here is closed on return
  // or on an exception.
  TUniqueFd own;
  if (!standardInput) {
    do {
      own.Reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    } while (!own.IsOpen() && errno == EINTR);
    if (!own.IsOpen()) throw EInOutError::ForFile("Cannot open", file, errno);
  }
  const int fd = standardInput ? STDIN_FILENO : own.Get();
  const std::size_t limit = GetClipboardLimit();
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    // Opening a directory for reading succeeds, so it is refused here under the same "Cannot open"
    // message.
    if (S_ISDIR(st.st_mode)) throw EInOutError::ForFile("Cannot open", source, EISDIR);
    // A regular file tells its size, so one that is too large is refused before a byte is read.
    // Pipes and devices are held to the limit in the loop below.
    if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > limit)
      throw ClipboardTooLarge(source);
  }
  std::string bytes;
  for (;;) {
    // Tested before each read, so at most the limit and one chunk of 1 MiB are ever held. A text
    // of exactly the limit passes.
    if (bytes.size() > limit) throw ClipboardTooLarge(source);
    const std::size_t chunk = std::size_t{1} << 20;
    const std::size_t used = bytes.size();
    bytes.resize(used + chunk);
    const ssize_t n = ::read(fd, bytes.data() + used, chunk);
    if (n < 0 && errno == EINTR) {
      // Gives back the chunk that was not filled; otherwise its zero bytes would stay in the text.
      bytes.resize(used);
      continue;
    }
    if (n < 0) throw EInOutError::ForFile("Cannot read", source, errno);
    bytes.resize(used + static_cast<std::size_t>(n));
    if (n == 0) return bytes;
  }
}

}  // namespace

void SetUpClipboard(const TGlobalOptions& options) {
  NoClipboardReason().clear();
  if (options.ClipboardFile) {
    // The in-process store must be in place before the text is set, or the text would go to the
    // backend in use until then.
    Clipboard().SetBackend(nullptr);  // the in-process store
    Clipboard().SetAsText(ReadClipboardFile(*options.ClipboardFile));
  } else if (!Clipboard().UseSystemClipboard()) {
    // The empty in-process store stays.
    NoClipboardReason() =
        Set("WAYLAND_DISPLAY") || Set("DISPLAY") ? "no wl-paste, xclip or xsel" : "no display";
  }
}

void RequireClipboard(std::string_view remedy) {
  if (!NoClipboardReason().empty() && Clipboard().GetAsText().empty())
    throw Exception("no clipboard was found (" + NoClipboardReason() + "); " + std::string(remedy));
}

void NoteClipboardDivider(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    // rfind from position 0 matches at the start of the message only. Other database errors go on
    // unchanged, with their own type.
    if (e.GetMessage().rfind("Clipboard line ", 0) != 0) throw;
    throw Exception(e.GetMessage() +
                    " (clipboard rows are TAB-divided, whatever the table's divider)");
  }
}
