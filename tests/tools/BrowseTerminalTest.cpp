// lstore browse in a real terminal: the program runs inside a tmux server of
// the test's own (a socket of its own, no configuration), keys go in with
// send-keys and the screen comes back with capture-pane. Every wait polls
// the screen for the text it expects, up to a generous deadline, so the
// tests hold on a slow or loaded machine (and under the sanitizers).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/SourceFiles.h"
#include "tests/tools/ProcessRunner.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;

// One tmux server with one window, running one command; the server goes
// with the object.
class TTmux {
 public:
  TTmux(const std::string& command, int width, int height) {
    static int serial = 0;
    FSocket = "lstore-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const TLstoreRun r = Tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(width),
                               "-y", std::to_string(height), "-s", "t", "sh", "-c", command});
    EXPECT_EQ(r.Status, 0) << r.Err;
  }
  ~TTmux() { (void)Tmux({"kill-server"}); }
  TTmux(const TTmux&) = delete;
  TTmux& operator=(const TTmux&) = delete;

  // The window's text, row by row (with `escapes`, its colours and
  // attributes as escape sequences).
  [[nodiscard]] std::string Capture(bool escapes = false) const {
    if (escapes) return Tmux({"capture-pane", "-p", "-e", "-t", "t"}).Out;
    return Tmux({"capture-pane", "-p", "-t", "t"}).Out;
  }
  // Keys as send-keys names them ("Enter", "C-u", "End") or literal text.
  void Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    (void)Tmux(args);
  }
  void Text(const std::string& text) const { (void)Tmux({"send-keys", "-t", "t", "-l", text}); }
  void Resize(int width, int height) const {
    (void)Tmux(
        {"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
  }
  // The screen once `ready` holds for it and the drawing has settled (two
  // captures in a row alike: the text looked for may stand on the screen
  // before the rest of the redraw reaches it); fails the test at the
  // deadline.
  std::string WaitFor(const std::function<bool(const std::string&)>& ready,
                      const std::string& what) const {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    std::string screen;
    std::string last;
    while (std::chrono::steady_clock::now() < end) {
      screen = Capture();
      if (ready(screen) && screen == last) return screen;
      last = ready(screen) ? screen : std::string();
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "no " << what << " on the screen:\n" << screen;
    return screen;
  }
  std::string WaitForText(const std::string& text) const {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; },
                   "'" + text + "'");
  }

 private:
  TLstoreRun Tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-L", FSocket});
    return RunProgram(LST_TMUX_PROGRAM, args);
  }
  std::string FSocket;
};

class LstoreBrowse : public TTempDirTest {
 protected:
  void SetUp() override {
    if (std::string(LST_TMUX_PROGRAM).empty()) GTEST_SKIP() << "tmux is not installed";
    TTempDirTest::SetUp();
  }
  // The shell command that runs lstore browse with `args` in the test's
  // folder and writes its exit status to the file "status".
  std::string Browse(const std::string& args) const {
    return "cd '" + FDir + "' && '" + LstoreProgram() + "' browse " + args + "; echo $? > status";
  }
  // The exit status once the program ended (the shell may have made the
  // file and not yet written it).
  std::string ExitStatus() const {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    std::string status;
    while ((status = Read("status")).find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    return status;
  }
  [[nodiscard]] static std::vector<std::string> Lines(const std::string& screen) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < screen.size()) {
      const std::size_t end = screen.find('\n', pos);
      lines.push_back(screen.substr(pos, end - pos));
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return lines;
  }
};

TEST_F(LstoreBrowse, ShowsTheFirstScreenOfTheExample) {
  std::filesystem::copy_file(SourcePath("examples/staff.txt"), Path("staff.txt"));
  const TTmux tmux(Browse("staff.txt"), 100, 12);
  const std::vector<std::string> lines = Lines(tmux.WaitForText("record 1 of 36"));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0].substr(0, 45), "Id         Name                    Department");
  EXPECT_EQ(lines[1].substr(0, 45), "E1001      Anna Berg               Sales     ");
  EXPECT_EQ(lines[9].substr(0, 24), "E1009      Ines Garcia  ");
  EXPECT_NE(lines[10].find(" record 1 of 36  browse"), std::string::npos) << lines[10];
  EXPECT_EQ(lines[11].substr(0, 14), "? help  q quit");
  tmux.Keys({"q"});
  EXPECT_EQ(ExitStatus(), "0\n");
}

TEST_F(LstoreBrowse, ScrollsToTheLastRecordOfALargeTable) {
  std::string text = "Id\tName\n";
  for (int i = 1; i <= 100000; ++i)
    text += std::to_string(i) + "\tname " + std::to_string(i) + "\n";
  Write("big.txt", text);
  const TTmux tmux(Browse("big.txt"), 60, 10);
  tmux.WaitForText("record 1 of 100000");
  tmux.Keys({"End"});
  const std::vector<std::string> lines = Lines(tmux.WaitForText("record 100000 of 100000"));
  EXPECT_EQ(lines[7].substr(0, 23), "100000      name 100000");
  tmux.Keys({"PgUp"});
  EXPECT_EQ(Lines(tmux.WaitForText("record 99993 of"))[1].substr(0, 22), "99987       name 99987");
  tmux.Keys({"q"});
  EXPECT_EQ(ExitStatus(), "0\n");
}

TEST_F(LstoreBrowse, AnEditIsPostedAndWrittenBackOnQuitYes) {
  Write("t.txt", "Id\tCity\n1\tOslo\n2\tRome\n");
  const TTmux tmux(Browse("t.txt"), 80, 8);
  tmux.WaitForText("record 1 of 2");
  tmux.Keys({"Down", "Right", "e", "C-u"});
  tmux.Text("Bern");
  tmux.Keys({"Enter"});
  tmux.WaitForText("modified");
  tmux.Keys({"q"});
  tmux.WaitForText("write it back?");
  EXPECT_EQ(Read("t.txt"), "Id\tCity\n1\tOslo\n2\tRome\n");
  tmux.Keys({"y"});
  EXPECT_EQ(ExitStatus(), "0\n");
  EXPECT_EQ(Read("t.txt"), "Id\tCity\n1\tOslo\n2\tBern\n");  // its own line ends
}

TEST_F(LstoreBrowse, AFilterFromTheKeysAndABadOnesError) {
  Write("t.txt", "Id\tCity\n1\tOslo\n2\tRome\n3\tOslo\n");
  const TTmux tmux(Browse("t.txt"), 120, 8);  // wide enough for the error and its hint
  tmux.WaitForText("record 1 of 3");
  tmux.Keys({"/"});
  tmux.Text("City = 'Oslo'");
  tmux.Keys({"Enter"});
  const std::string filtered = tmux.WaitForText("2 records pass the filter");
  EXPECT_NE(filtered.find("record 1 of 2  browse  filter: City = 'Oslo'"), std::string::npos);
  tmux.Keys({"/", "C-u"});
  tmux.Text("Cty = 'Oslo'");
  tmux.Keys({"Enter"});
  // Refused: the filter in force stays, the error and its hint stand on the
  // status line, and the filter is asked for again, to be mended.
  const std::string refused = tmux.WaitForText("hint: did you mean City?");
  EXPECT_NE(refused.find("Field 'Cty' not found"), std::string::npos) << refused;
  EXPECT_NE(refused.find("filter: Cty = 'Oslo'"), std::string::npos) << refused;
  EXPECT_EQ(Lines(refused)[2].substr(0, 12), "3       Oslo");
  tmux.Keys({"Escape"});
  tmux.WaitForText("? help");  // the prompt gone
  tmux.Keys({"q"});
  EXPECT_EQ(ExitStatus(), "0\n");
}

TEST_F(LstoreBrowse, SortsByTheCurrentColumnFromTheKeysOrTheCommandLine) {
  Write("t.txt", "Id\tCity\n1\tOslo\n2\tRome\n3\tLima\n");
  const TTmux tmux(Browse("t.txt --sort -City"), 80, 8);
  std::vector<std::string> lines = Lines(tmux.WaitForText("sort: City desc"));
  EXPECT_EQ(lines[1].substr(0, 12), "2       Rome");
  tmux.Keys({"Right", "["});
  lines = Lines(tmux.WaitForText("Sorted by City, ascending"));
  EXPECT_EQ(lines[1].substr(0, 12), "3       Lima");
  EXPECT_NE(lines[6].find("record 3 of 3  browse  sort: City"), std::string::npos) << lines[6];
  tmux.Keys({"q"});
  EXPECT_EQ(ExitStatus(), "0\n");
  EXPECT_EQ(Read("t.txt"), "Id\tCity\n1\tOslo\n2\tRome\n3\tLima\n");
}

// F on a column: its values, the most frequent first; Enter filters the
// table to one. D: a row per field; q goes back to the grid.
TEST_F(LstoreBrowse, FrequencyAndDescribeSheets) {
  std::filesystem::copy_file(SourcePath("examples/staff.txt"), Path("staff.txt"));
  const TTmux tmux(Browse("staff.txt --infer-types"), 100, 12);
  tmux.WaitForText("record 1 of 36");
  tmux.Keys({"Right", "Right", "F"});
  std::vector<std::string> lines = Lines(tmux.WaitForText("frequencies of Department: 5 values"));
  EXPECT_EQ(lines[0], "Department   count  percent");
  EXPECT_EQ(lines[1], "Engineering     12    33.33");
  tmux.Keys({"Enter"});
  lines = Lines(tmux.WaitForText("12 records pass the filter"));
  EXPECT_NE(lines[10].find("record 1 of 12  browse  filter: Department = 'Engineering'"),
            std::string::npos)
      << lines[10];
  tmux.Keys({"D"});
  lines = Lines(tmux.WaitForText("describe: 7 fields, 12 records"));
  EXPECT_EQ(lines[7].substr(0, 54), "Started     Date       12      0        12  2011-08-22");
  tmux.Keys({"q"});
  tmux.WaitForText("record 1 of 12  browse");
  tmux.Keys({"q"});
  EXPECT_EQ(ExitStatus(), "0\n");
}

TEST_F(LstoreBrowse, FollowsTheWindowsSize) {
  std::filesystem::copy_file(SourcePath("examples/staff.txt"), Path("staff.txt"));
  const TTmux tmux(Browse("staff.txt"), 100, 12);
  tmux.WaitForText("record 1 of 36");
  tmux.Keys({"G"});
  tmux.WaitForText("record 36 of 36");
  tmux.Resize(50, 20);
  const std::string screen = tmux.WaitFor(
      [](const std::string& s) {
        const std::vector<std::string> lines = Lines(s);
        return lines.size() == 20 && lines[18].find("record 36 of 36") != std::string::npos;
      },
      "the status line on row 19");
  const std::vector<std::string> lines = Lines(screen);
  EXPECT_EQ(lines[17].substr(0, 11), "E1036      ");  // the last record at the bottom
  EXPECT_EQ(lines[1].substr(0, 11), "E1020      ");   // 17 record rows now
  for (const std::string& line : lines) EXPECT_LE(line.size(), 50u + 8) << line;
  tmux.Keys({"q"});
  EXPECT_EQ(ExitStatus(), "0\n");
}

TEST_F(LstoreBrowse, ColoursOnlyWithoutNoColor) {
  Write("t.txt", "Id\tCity\n1\tOslo\n");
  struct Case {
    const char* Environment;
    bool Colours;
  } cases[] = {{"unset NO_COLOR; ", true},
               {"export NO_COLOR=1; ", false},
               {"export NO_COLOR=; ", true}};  // empty counts as unset
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Environment);
    std::filesystem::remove(Path("status"));
    const TTmux tmux(std::string(c.Environment) + Browse("t.txt"), 60, 6);
    tmux.WaitForText("record 1 of 1");
    const std::string screen = tmux.Capture(true);
    // The status line: white on blue in colour, reverse video without.
    EXPECT_EQ(screen.find("\x1b[44m") != std::string::npos, c.Colours) << screen;
    const bool reverse =
        screen.find("\x1b[7m") != std::string::npos || screen.find(";7m") != std::string::npos;
    EXPECT_EQ(reverse, !c.Colours) << screen;
    tmux.Keys({"q"});
    EXPECT_EQ(ExitStatus(), "0\n");
  }
}

// A hang-up with an edit posted and one still in its cell: the file stays as
// it was and both are kept beside it; the next browse of the file offers
// them, applies them, and q and y write them (the recovery then goes).
TEST_F(LstoreBrowse, AHangUpKeepsWhatWasNotWrittenForTheNextBrowse) {
  const std::string before = "Id\tCity\n1\tOslo\n2\tRome\n";
  Write("t.txt", before);
  {
    const TTmux tmux(Browse("t.txt"), 80, 8);
    tmux.WaitForText("record 1 of 2");
    tmux.Keys({"Down", "Right", "e", "C-u"});
    tmux.Text("Bern");
    tmux.Keys({"Enter"});
    tmux.WaitForText("modified");
    tmux.Keys({"Up", "e", "C-u"});
    tmux.Text("Lima");  // not posted
    tmux.WaitForText("Lima");
  }  // the server goes: the terminal hangs up
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (Read(".t.txt.lstore-recovery").find("delete") == std::string::npos &&
         Read(".t.txt.lstore-recovery").find("set\t2") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  const std::string recovery = Read(".t.txt.lstore-recovery");
  EXPECT_NE(recovery.find("set\t1\t1\tLima\n"), std::string::npos) << recovery;
  EXPECT_NE(recovery.find("set\t2\t2\tBern\n"), std::string::npos) << recovery;
  EXPECT_EQ(Read("t.txt"), before);

  const TTmux tmux(Browse("t.txt"), 100, 8);
  const std::vector<std::string> offer = Lines(tmux.WaitForText("left unwritten?"));
  EXPECT_EQ(offer[6], " t.txt  record 1 of 2  browse  Found .t.txt.lstore-recovery");
  EXPECT_EQ(offer[7], "Apply 2 changed records left unwritten? (a applies, d discards, Esc later)");
  tmux.Keys({"a"});
  const std::vector<std::string> lines = Lines(tmux.WaitForText("Applied"));
  EXPECT_EQ(lines[1].substr(0, 12), "1       Lima");
  EXPECT_EQ(lines[2].substr(0, 12), "2       Bern");
  tmux.Keys({"q"});
  tmux.WaitForText("write it back?");
  tmux.Keys({"y"});
  EXPECT_EQ(ExitStatus(), "0\n");
  EXPECT_EQ(Read("t.txt"), "Id\tCity\n1\tLima\n2\tBern\n");
  EXPECT_FALSE(std::filesystem::exists(Path(".t.txt.lstore-recovery")));
}

// show's table on a terminal: no column is wider than the terminal, so a
// long value is cut there rather than wrapped over the lines below.
using LstoreShowOnATerminal = LstoreBrowse;
TEST_F(LstoreShowOnATerminal, NoColumnIsWiderThanTheTerminal) {
  Write("t.txt", "Id\tNote\n1\t" + std::string(60, 'x') + "\n2\tshort\n");
  const TTmux tmux("cd '" + FDir + "' && '" + LstoreProgram() +
                       "' show t.txt --fields Note; echo $? > status; sleep 60",
                   30, 6);
  const std::vector<std::string> lines = Lines(tmux.WaitForText("short"));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Note");
  EXPECT_EQ(lines[1], std::string(30, '-'));
  EXPECT_EQ(lines[2], std::string(29, 'x') + "\u2026");
  EXPECT_EQ(lines[3], "short");
  EXPECT_EQ(ExitStatus(), "0\n");
}

}  // namespace
