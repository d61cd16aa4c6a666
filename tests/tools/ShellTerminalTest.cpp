// The shell on a terminal: lstore run on a pseudo-terminal as a person would
// use it, typing keys and waiting for what the screen shows, with the line
// editor, the history kept in a file and Tab completion; and the cases where
// only one end is a terminal, which get no prompt.
//
// Every wait has a deadline, so a fault shows as a failure with the screen's
// bytes, never as a hang.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "tests/tools/ProcessRunner.h"

namespace {

constexpr auto kDeadline = std::chrono::seconds(20);

// Files that stand in for the terminal at one end.
struct TRedirect {
  std::string In;   // standard input from this file
  std::string Out;  // standard output into this file
};

// lstore shell on a pseudo-terminal of its own (standard input, output and
// error, but for what `redirect` sends elsewhere).
class TTerminalRun {
 public:
  TTerminalRun(const std::vector<std::string>& args, const std::string& dir,
               const TRedirect& redirect = {}) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    FPid = ::forkpty(&FMaster, nullptr, nullptr, &size);
    if (FPid < 0) throw std::runtime_error("forkpty failed");
    if (FPid == 0) {
      // The child: a plain environment of its own, lstore's history in the
      // test's folder, and no locale set (the editor finds UTF-8 itself).
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      if (!redirect.In.empty()) ::dup2(::open(redirect.In.c_str(), O_RDONLY), 0);
      if (!redirect.Out.empty())
        ::dup2(::open(redirect.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      for (const char* name :
           {"LANG", "LC_ALL", "LC_CTYPE", "DISPLAY", "WAYLAND_DISPLAY", "EDITRC", "XDG_STATE_HOME"})
        ::unsetenv(name);
      ::setenv("HOME", dir.c_str(), 1);
      ::setenv("TERM", "xterm", 1);
      const std::string program = LstoreProgram();
      std::vector<std::string> all{program, "shell"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  TTerminalRun(const TTerminalRun&) = delete;
  TTerminalRun& operator=(const TTerminalRun&) = delete;
  ~TTerminalRun() {
    if (FPid > 0 && !FEnded) {
      ::kill(FPid, SIGKILL);
      int status = 0;
      ::waitpid(FPid, &status, 0);
    }
    ::close(FMaster);
  }

  void Type(const std::string& keys) {
    if (::write(FMaster, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("cannot type on the terminal");
  }
  // Reads what the terminal shows until `text` has appeared since the last
  // wait; false at the deadline or when the program ends first.
  bool WaitFor(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (FScreen.find(text, FSeen) == std::string::npos) {
      if (!ReadSome(end)) return false;
    }
    FSeen = FScreen.find(text, FSeen) + text.size();
    return true;
  }
  // Waits for the next prompt and for the line editor to take the keys: a
  // key typed before it switches the terminal from line mode is read by the
  // terminal's own line discipline (a Ctrl-D there is lost).
  bool WaitForPrompt() {
    if (!WaitFor("lstore> ")) return false;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    // The mode is the terminal's (the program's) end: the master has its own.
    const char* terminal = ::ptsname(FMaster);
    for (;;) {
      const int fd = terminal != nullptr ? ::open(terminal, O_RDWR | O_NOCTTY) : -1;
      termios mode{};
      const bool editing = fd >= 0 && ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
      if (fd >= 0) ::close(fd);  // held open, it would keep the terminal from closing
      if (editing) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      ::usleep(2000);
    }
  }
  // Waits for the program to end; its exit status, -1 at the deadline.
  int Wait() {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (ReadSome(end)) {
    }
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(FPid, &status, WNOHANG);
      if (got == FPid) {
        FEnded = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      ::usleep(10000);
    }
  }
  [[nodiscard]] const std::string& Screen() const noexcept { return FScreen; }

 private:
  // Adds what is there to read to FScreen; false once the terminal is closed
  // (the program ended) or at `end`.
  bool ReadSome(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{FMaster, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the other side is closed
    FScreen.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int FMaster = -1;
  pid_t FPid = -1;
  bool FEnded = false;
  std::string FScreen;    // every byte the terminal showed
  std::size_t FSeen = 0;  // where the next wait starts looking
};

class LstoreTerminal : public TTempDirTest {
 protected:
  void SetUp() override {
    TTempDirTest::SetUp();
    Write("penguins.txt",
          "Species\tCulmen Length (mm)\tIsland\nAdelie\t39.1\tTorgersen\nGentoo\t46.1\tBiscoe\n");
  }
};

TEST_F(LstoreTerminal, Utf8IsInsertedAndMovedOverByCharacter) {
  TTerminalRun run({"penguins.txt"}, FDir);
  ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
  // One Left steps over the two bytes of the e-acute: X lands before it.
  run.Type("echo Zo\xC3\xAB\xC3\xA9");
  ASSERT_TRUE(run.WaitFor("\xC3\xA9")) << run.Screen();
  run.Type("\x1b[D");
  run.Type("X\r");
  EXPECT_TRUE(run.WaitFor("\r\nZo\xC3\xABX\xC3\xA9\r\n")) << run.Screen();
  ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
  run.Type("\x04");  // Ctrl-D on an empty line ends the input
  EXPECT_EQ(run.Wait(), 0) << run.Screen();
}

TEST_F(LstoreTerminal, HistoryOfAnEarlierSessionIsRecalledAndKept) {
  std::filesystem::create_directories(Path(".local/state/lstore"));
  Write(".local/state/lstore/history", "get Species\necho from before\n");
  {
    TTerminalRun run({"penguins.txt"}, FDir);
    ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
    run.Type("\x1b[A");  // Up: the newest entry
    ASSERT_TRUE(run.WaitFor("echo from before")) << run.Screen();
    run.Type("\r");
    EXPECT_TRUE(run.WaitFor("\r\nfrom before\r\n")) << run.Screen();
    ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
    run.Type("echo new\r");
    ASSERT_TRUE(run.WaitFor("\r\nnew\r\n")) << run.Screen();
    ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
    run.Type("\x04");
    EXPECT_EQ(run.Wait(), 0) << run.Screen();
  }
  // The line recalled again is no new entry; the new one is kept.
  EXPECT_EQ(Read(".local/state/lstore/history"), "get Species\necho from before\necho new\n");
}

TEST_F(LstoreTerminal, TabCompletesAFieldNameWithBlanks) {
  TTerminalRun run({"penguins.txt"}, FDir);
  ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
  run.Type("get cul\t");
  ASSERT_TRUE(run.WaitFor("get [Culmen Length (mm)] ")) << run.Screen();
  run.Type("\r");
  EXPECT_TRUE(run.WaitFor("\r\n39.1\r\n")) << run.Screen();
  ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
  run.Type("\x04");
  EXPECT_EQ(run.Wait(), 0) << run.Screen();
}

TEST_F(LstoreTerminal, AnswersShowControlCharactersVisibly) {
  Write("escapes.txt", "Name\nx\x1b]0;forged\x07y\n");
  TTerminalRun run({"escapes.txt"}, FDir);
  ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
  run.Type("get\r");
  EXPECT_TRUE(run.WaitFor("\r\nx\\e]0;forged\\x07y\r\n")) << run.Screen();
  ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
  run.Type("\x04");
  EXPECT_EQ(run.Wait(), 0) << run.Screen();
  EXPECT_EQ(run.Screen().find('\x07'), std::string::npos);
}

// The list that Tab shows under the line printed the field names raw: a
// header holding ESC ] 2 ; PWNED BEL retitled the terminal. The names are
// shown visibly, in columns of the cells they take so.
TEST_F(LstoreTerminal, TabListShowsFieldNamesVisibly) {
  Write("titles.txt", "a\x1b]2;PWNED\x07\tb\x1b]2;PWNED\x07\n1\t2\n");
  TTerminalRun run({"titles.txt"}, FDir);
  ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
  run.Type("get \t");
  EXPECT_TRUE(run.WaitFor("a\\e]2;PWNED\\x07  b\\e]2;PWNED\\x07")) << run.Screen();
  run.Type("\x15\x04");  // Ctrl-U, then the end of the input
  EXPECT_EQ(run.Wait(), 0) << run.Screen();
  EXPECT_EQ(run.Screen().find("\x1b]2;PWNED"), std::string::npos);
}

// At a terminal a mistyped command is mended and the session goes on; the
// exit status is that of the last command (quit keeps the one before it),
// not 1 for any error as for a script.
TEST_F(LstoreTerminal, ExitStatusAtATerminalIsThatOfTheLastCommand) {
  struct Case {
    std::vector<std::string> Lines;
    int Status;
  } cases[] = {
      {{"nosuch", "get Species"}, 0},
      {{"get Species", "nosuch"}, 1},
      {{"nosuch", "quit"}, 1},
      {{"nosuch", "echo ok", "quit"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Lines));
    TTerminalRun run({"penguins.txt"}, FDir);
    for (const std::string& line : c.Lines) {
      ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
      run.Type(line + "\r");
    }
    if (c.Lines.back() != "quit") {
      ASSERT_TRUE(run.WaitForPrompt()) << run.Screen();
      run.Type("\x04");
    }
    EXPECT_EQ(run.Wait(), c.Status) << run.Screen();
    EXPECT_NE(run.Screen().find("error: Unknown command nosuch"), std::string::npos);
  }
}

TEST_F(LstoreTerminal, NoPromptUnlessBothEndsAreTerminals) {
  {
    TTerminalRun run({"penguins.txt"}, FDir, {"", Path("out.txt")});
    run.Type("get Species\r");
    run.Type("\x04");  // the terminal's own end of input: no line editor reads it
    EXPECT_EQ(run.Wait(), 0) << run.Screen();
    EXPECT_EQ(Read("out.txt"), "Adelie\n");
    EXPECT_EQ(run.Screen().find("lstore> "), std::string::npos) << run.Screen();
  }
  {
    Write("script.txt", "next\nget Species\n");
    TTerminalRun run({"penguins.txt"}, FDir, {Path("script.txt"), ""});
    EXPECT_EQ(run.Wait(), 0) << run.Screen();
    EXPECT_EQ(run.Screen(), "Gentoo\r\n");
  }
}

}  // namespace
