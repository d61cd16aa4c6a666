// Running a clipboard tool: spawn with redirected standard streams, feed or
// drain them with poll under a deadline, and turn the outcome into text or an
// EClipboardError.
#include "host/app/ProcessClipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/rtl/Format.h"
#include "host/rtl/UniqueFd.h"

// Gets and sets clipboard text by running an external command-line tool for each request. Run
// finds the tool, spawns it in its own process group, moves the data through the channels, waits
// for its end and returns the status with what was captured. CheckStatus then turns a failing
// status into an exception, but GetText first looks for the messages that only mean an empty
// clipboard. FindSystemClipboard chooses the tool from the display variables and PATH.
extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// Two ends of a pipe (or, for a child's standard input, of a socket pair, so
// that writing after the child quit gives EPIPE instead of SIGPIPE).
struct TChannel {
  TUniqueFd Parent, Child;
};

std::string ToolName(const std::vector<std::string>& args) {
  return args.empty() ? std::string() : args.front();
}

[[noreturn]] void Fail(std::string message) {
  throw EClipboardError(std::move(message));
}

void MakeChannel(TChannel& channel, bool forInput) {
  int fds[2];
  if (forInput) {
    // Close-on-exec keeps these descriptors out of the tool; the copies that dup2 puts on 0, 1 and
    // 2 don't carry the flag and stay open.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      Fail(Format("Cannot create a channel to the clipboard tool: %s", {std::strerror(errno)}));
    channel.Parent.Reset(fds[0]);
    channel.Child.Reset(fds[1]);
  } else {
    if (::pipe2(fds, O_CLOEXEC) != 0)
      Fail(Format("Cannot create a channel to the clipboard tool: %s", {std::strerror(errno)}));
    // pipe2 puts the read end first, so the parent can only read from this channel. The two ends
    // of a socket pair are alike.
    channel.Parent.Reset(fds[0]);
    channel.Child.Reset(fds[1]);
  }
}

// What a finished tool left behind.
struct TRunResult {
  int Status = 0;      // waitpid status
  std::string Output;  // its standard output (paste only)
  std::string Errors;  // its error output (paste only)
};

// Kills the tool's process group (the tool and whatever it started) and
// reaps the tool.
void KillGroup(pid_t pid, int& status) {
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Waits for `pid` until `deadline`; kills its group then. Answers false on timeout.
bool WaitFor(pid_t pid, TClock::time_point deadline, int& status) {
  for (;;) {
    // The status is asked for before the clock, so a tool that has already ended is reaped
    // normally even when the deadline has passed.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) {
      // There is no child to collect, for example because SIGCHLD is ignored; 0 then reads as a
      // normal exit with code 0.
      status = 0;
      return true;
    }
    if (TClock::now() >= deadline) {
      KillGroup(pid, status);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Of a tool's error output only the start is shown: the rest is dropped.
constexpr std::size_t kMaxErrorOutput = 64 * 1024;

// Runs args with `input` on its standard input (when feed is true) or with
// its output captured (when feed is false).
TRunResult Run(const std::vector<std::string>& args, bool feed, std::string_view input,
               std::chrono::milliseconds timeout) {
  const std::string name = ToolName(args);
  const std::string path = name.empty() ? std::string() : TProcessClipboard::FindOnPath(name);
  if (path.empty()) Fail(Format("Cannot run clipboard tool '%s': not found on PATH", {name}));

  TChannel in, out, err;
  if (feed)
    MakeChannel(in, true);
  else {
    MakeChannel(out, false);
    MakeChannel(err, false);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed) {
    posix_spawn_file_actions_adddup2(&actions, in.Child.Get(), 0);
    // The tool's output is discarded when copying, so there is no pipe that it could fill or that
    // a process left behind could hold open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Child.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.Child.Get(), 2);
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A group of its own, so that a timeout ends what the tool started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the tool's pid, which is what lets KillGroup signal
  // -pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  // posix_spawn returns the error number rather than reporting it through errno.
  const int spawned =
      ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    Fail(Format("Cannot run clipboard tool '%s': %s", {name, std::strerror(spawned)}));
  // The host must drop its copies of the tool's ends: with a write end still open here, reading
  // would never reach end of file.
  in.Child.Reset();
  out.Child.Reset();
  err.Child.Reset();

  const TClock::time_point deadline = TClock::now() + timeout;
  const std::size_t limit = GetClipboardLimit();
  TRunResult result;
  bool timedOut = false;
  std::size_t written = 0;
  // With no text the loop below sends nothing, so the end of input is signalled here.
  if (feed && input.empty()) ::shutdown(in.Parent.Get(), SHUT_WR);
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    if (feed) {
      if (written < input.size()) fds[count++] = {in.Parent.Get(), POLLOUT, 0};
    } else {
      if (out.Parent.Get() >= 0) fds[count++] = {out.Parent.Get(), POLLIN, 0};
      if (err.Parent.Get() >= 0) fds[count++] = {err.Parent.Get(), POLLIN, 0};
    }
    if (count == 0) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // The cast rounded down, so 1 is added: with 5.7 ms left, poll waits up to 6 and the next
    // deadline check sees the time as used up.
    const int ready = ::poll(fds, count, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline check above ends the loop
    for (nfds_t i = 0; i < count; ++i) {
      // A hang-up also sets revents; the read below then returns 0 once the data is drained, and
      // the stream is closed.
      if (fds[i].revents == 0) continue;
      if (feed) {
        const ssize_t n =
            ::send(fds[i].fd, input.data() + written, input.size() - written, MSG_NOSIGNAL);
        // A tool that quits early is no error here: the rest of the text counts as written, and
        // the exit status decides.
        if (n > 0)
          written += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
          written = input.size();  // tool quit
        // Half-closing gives the tool its end of file, and with nothing left to write the loop
        // ends.
        if (written == input.size()) ::shutdown(fds[i].fd, SHUT_WR);
      } else {
        const bool isOutput = fds[i].fd == out.Parent.Get();
        TUniqueFd& fd = isOutput ? out.Parent : err.Parent;
        std::string& sink = isOutput ? result.Output : result.Errors;
        char block[65536];
        const ssize_t n = ::read(fd.Get(), block, sizeof block);
        if (n > 0) {
          const auto got = static_cast<std::size_t>(n);
          // Checked before appending, so an output of exactly the limit passes and nothing beyond
          // it is stored. The tool is killed and reaped first, since the throw skips WaitFor.
          if (isOutput && sink.size() + got > limit) {
            KillGroup(pid, result.Status);
            throw ClipboardTooLarge(name);
          }
          // Error output past the cap is still read, or the tool could block on a full pipe. With
          // 60000 bytes held and 10000 read, 5536 are appended.
          if (isOutput || sink.size() < kMaxErrorOutput)
            sink.append(block, isOutput ? got : std::min(got, kMaxErrorOutput - sink.size()));
        } else if (n == 0 || errno != EINTR) {
          fd.Reset();
        }
      }
    }
  }
  in.Parent.Reset();
  // After a timeout the deadline is now, so a tool still running is killed at once. If it ended
  // just then, WaitFor answers true and timedOut still reports the failure.
  if (!WaitFor(pid, timedOut ? TClock::now() : deadline, result.Status) || timedOut)
    Fail(Format("Clipboard tool '%s' did not finish within %s",
                {name, timeout.count() % 1000 == 0
                           ? IntToStr(static_cast<int>(timeout.count() / 1000)) + " seconds"
                           : IntToStr(static_cast<int>(timeout.count())) + " ms"}));
  return result;
}

// The first line of a tool's error output, without its line end.
std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return text.substr(0, end);
}

void CheckStatus(const std::string& name, const TRunResult& result) {
  if (WIFSIGNALED(result.Status))
    Fail(Format("Clipboard tool '%s' was ended by signal %s",
                {name, IntToStr(WTERMSIG(result.Status))}));
  const int code = WIFEXITED(result.Status) ? WEXITSTATUS(result.Status) : -1;
  if (code == 0) return;
  // Empty after a copy, whose error output isn't captured.
  const std::string reason = FirstLine(result.Errors);
  if (reason.empty())
    Fail(Format("Clipboard tool '%s' failed with exit status %s", {name, IntToStr(code)}));
  Fail(
      Format("Clipboard tool '%s' failed with exit status %s: %s", {name, IntToStr(code), reason}));
}

}  // namespace

TProcessClipboard::TProcessClipboard(std::vector<std::string> pasteArgs,
                                     std::vector<std::string> copyArgs,
                                     std::vector<std::string> emptyMarkers)
    : FPasteArgs(std::move(pasteArgs)),
      FCopyArgs(std::move(copyArgs)),
      FEmptyMarkers(std::move(emptyMarkers)) {}

bool TProcessClipboard::GetText(std::string& text) {
  TRunResult result = Run(FPasteArgs, false, {}, FTimeout);
  const bool exited = WIFEXITED(result.Status) && WEXITSTATUS(result.Status) != 0;
  // This has to come before CheckStatus, which would raise for the same status. With the marker
  // "not available", an exit code of 1, no output and those words among the errors mean an empty
  // clipboard.
  if (exited && result.Output.empty()) {
    for (const std::string& marker : FEmptyMarkers)
      if (result.Errors.find(marker) != std::string::npos) return false;
  }
  CheckStatus(ToolName(FPasteArgs), result);
  // Success with no output also means no text; the caller's string is left as it was.
  if (result.Output.empty()) return false;
  text = std::move(result.Output);
  return true;
}

void TProcessClipboard::SetText(std::string_view text) {
  CheckStatus(ToolName(FCopyArgs), Run(FCopyArgs, true, text, FTimeout));
}

std::string TProcessClipboard::FindOnPath(std::string_view name) {
  if (name.empty()) return {};
  // A name with a slash is already a path and isn't searched for.
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
  }
  const char* env = std::getenv("PATH");
  std::string_view dirs = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty element stands for the working directory: with PATH "/usr/bin::/bin" the second try
    // is in ".".
    std::string path(dir.empty() ? "." : dir);
    path.append("/").append(name);
    if (::access(path.c_str(), X_OK) == 0) return path;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

std::unique_ptr<TProcessClipboard> TProcessClipboard::FindSystemClipboard() {
  const auto set = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
  };
  // Both tools must be found, or the choice falls through to the X11 ones, which need DISPLAY.
  if (set("WAYLAND_DISPLAY") && !FindOnPath("wl-paste").empty() && !FindOnPath("wl-copy").empty())
    return std::make_unique<TProcessClipboard>(
        std::vector<std::string>{"wl-paste", "--no-newline"}, std::vector<std::string>{"wl-copy"},
        std::vector<std::string>{"Nothing is copied", "No selection", "No suitable type"});
  if (!set("DISPLAY")) return nullptr;
  if (!FindOnPath("xclip").empty())
    return std::make_unique<TProcessClipboard>(
        std::vector<std::string>{"xclip", "-selection", "clipboard", "-o"},
        std::vector<std::string>{"xclip", "-selection", "clipboard", "-i"},
        std::vector<std::string>{"not available"});
  if (!FindOnPath("xsel").empty())
    return std::make_unique<TProcessClipboard>(
        std::vector<std::string>{"xsel", "--clipboard", "--output"},
        std::vector<std::string>{"xsel", "--clipboard", "--input"});
  return nullptr;
}
