// The shell's pieces that need no terminal: Tab completion on plain text,
// command lines read from a descriptor, and the history file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/rtl/Exceptions.h"
#include "tests/tools/ProcessRunner.h"
#include "tools/lstore/shell/ShellCompletion.h"
#include "tools/lstore/shell/ShellHistory.h"
#include "tools/lstore/shell/ShellInput.h"

namespace {

// Checks the completion, line reading and history classes by calling them directly; one test
// starts the whole program, to see a failed read turn into its error text and exit status.
// Completion and the default history path are table-driven: a row holds the input and the exact
// answer. The reader and history tests work through real files in the fixture's temporary folder,
// since descriptors, file modes and the bytes left on disk are part of what they compare.
TEST(ShellCompletion, CommandsThenWhatTheirArgumentsTake) {
  const TCompletionSource source{{"City", "Country", "Culmen Length (mm)", "Sum ]x", "Or", "2nd"},
                                 {"jan", "feb"}};
  using TChoices = std::vector<std::string>;
  struct Case {
    const char* Before;
    // Offset in Before where the word being completed starts: in "get City cu" the "cu" starts at
    // 9. An opening bracket counts as part of the word, so "get [cul" gives 4.
    std::size_t From;
    // Compared in order, which is by byte: for "locate " the quoted name comes first, then "-i",
    // "2nd", "City", and the bracketed name last.
    TChoices Choices;
  } cases[] = {
      {"fi",
       0,
       {"fields", "fieldtypes", "filename", "filter", "filtered", "filteroptions", "findkey",
        "first"}},
      {"  ge", 2, {"get"}},
      {"nosuch x", 0, {}},
      // FIELD: a name that is no plain word in the form the shell reads.
      {"get c", 4, {"City", "Country", "[Culmen Length (mm)]"}},
      {"get City cu", 9, {"[Culmen Length (mm)]"}},
      {"get [cul", 4, {"[Culmen Length (mm)]"}},
      {"get s", 4, {"\"Sum ]x\""}},
      {"set Ci", 4, {"City"}},
      {"set City O", 9, {}},  // the VALUE: nothing to offer
      // Optional words before the field.
      {"locate ",
       7,
       {"\"Sum ]x\"", "-i", "-p", "2nd", "City", "Country", "Or", "[Culmen Length (mm)]"}},
      {"locate -i -", 10, {"-p"}},
      {"locate -p ci", 10, {"City"}},
      {"filtered o", 9, {"off", "on"}},
      {"filteroptions ci n", 17, {"nopartial"}},
      {"sepchar n", 8, {"none"}},
      {"goto j", 5, {"jan"}},
      // EXPR: names as the filter language reads them.
      {"filter Ci", 7, {"City"}},
      {"filter City = 'x' and co", 22, {"Country"}},
      {"filter s", 7, {"[Sum ]]x]"}},  // a ']' of the name doubled (the extended filters)
      {"filter [Cul", 7, {"[Culmen Length (mm)]"}},
      {"filter o", 7, {"[Or]"}},
      {"filter 2", 7, {"[2nd]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Before);
    const TCompletion got = CompleteShellLine(c.Before, source);
    EXPECT_EQ(got.Choices, c.Choices);
    // With no choices there is nothing to replace, so From is left unchecked and its value in such
    // rows has no effect.
    if (!c.Choices.empty()) {
      EXPECT_EQ(got.From, c.From);
    }
  }
  // Letter case is ignored in the comparison, and the result here is lower-case although the third
  // word is not.
  EXPECT_EQ(SharedBeginning({"filter", "filtered", "FILTERoptions"}), "filter");
  EXPECT_EQ(SharedBeginning({"City"}), "City");
  EXPECT_EQ(SharedBeginning({}), "");
}

class ShellInputTest : public TTempDirTest {
 protected:
  // The lines of `bytes` read through a file, and the error that ended
  // them ("" when the input ended).
  std::pair<std::vector<std::string>, std::string> Lines(const std::string& bytes,
                                                         std::size_t maxLine) {
    const int fd = ::open(Write("in.txt", bytes).c_str(), O_RDONLY);
    // Declared outside the try, so the lines read before an error are still returned with it.
    std::vector<std::string> lines;
    std::string error;
    TStreamInput input(fd, maxLine);
    // The loop ends on a missing line, not on an empty one: "b\r\n\nc" yields "b", "" and "c".
    try {
      while (auto line = input.ReadLine()) lines.push_back(*line);
    } catch (const EInOutError& e) {
      error = e.GetMessage();
    }
    ::close(fd);
    return {lines, error};
  }
};

TEST_F(ShellInputTest, LinesEndsAndLimits) {
  using TLines = std::vector<std::string>;
  const std::string longLine(200000, 'x');  // beyond one piece of the reader
  struct Case {
    const char* Name;
    std::string Bytes;
    // The longest line allowed, in bytes: with 10, the 11 bytes of "0123456789x" are refused.
    std::size_t MaxLine;
    TLines Lines;
    std::string Error;
  } cases[] = {
      {"LF and CR LF", "a\nb\r\n\nc\r\r\n", 100, {"a", "b", "", "c\r"}, ""},
      {"the last line without LF", "a\nb", 100, {"a", "b"}, ""},
      {"nothing", "", 100, {}, ""},
      {"a line across pieces", longLine + "\nz\n", TStreamInput::kMaxLine, {longLine, "z"}, ""},
      {"a line too long names its number",
       "ab\ncd\n0123456789x\nnot read\n",
       10,
       {"ab", "cd"},
       "Cannot read line 3 of the input: it is longer than 10 bytes"},
      {"so does a last line too long",
       "ab\n0123456789x",
       10,
       {"ab"},
       "Cannot read line 2 of the input: it is longer than 10 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto [lines, error] = Lines(c.Bytes, c.MaxLine);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(error, c.Error);
  }
}

TEST_F(ShellInputTest, AFailedReadIsAnErrorNotTheEnd) {
  // Opening a folder for reading succeeds; only the read fails, so the error has to come from
  // ReadLine.
  const int fd = ::open(FDir.c_str(), O_RDONLY | O_DIRECTORY);  // read() fails: EISDIR
  TStreamInput input(fd);
  try {
    (void)input.ReadLine();
    // Reached when ReadLine returns at all, be it with a line or with the end of the input.
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.GetMessage(), "Cannot read line 1 of the input: Is a directory");
  }
  ::close(fd);
}

TEST_F(ShellInputTest, AFailedReadEndsTheSessionWithAnError) {
  // A valid table, so that the input is the only thing that can fail.
  Write("t.txt", "A\n1\n");
  TRunPlace place;
  place.InputFile = FDir;  // a folder: its read fails
  const TLstoreRun r = RunProgram(LstoreProgram(), {"shell", Path("t.txt")}, "", place);
  EXPECT_EQ(r.Err, "error: Cannot read line 1 of the input: Is a directory\n");
  EXPECT_EQ(r.Status, 1);
}

class ShellHistoryTest : public TTempDirTest {};

TEST_F(ShellHistoryTest, AppendsAsItGoesAndKeepsTheNewest) {
  // Neither folder exists yet: the first Append has to create both.
  const std::string path = Path("state/lstore/history");
  THistoryFile history(path);
  EXPECT_TRUE(history.Load().empty());  // no file yet
  history.Append("get Name");
  // The literal holds a backslash and a "t", not a tab, and the file must keep the two characters
  // as they are.
  history.Append("set City \\tOslo");
  // Read while `history` is still alive, so each entry must reach the file at its Append and not
  // at destruction.
  EXPECT_EQ(Read("state/lstore/history"), "get Name\nset City \\tOslo\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits; what stays must be access for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(Path("state/lstore").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Another session's history: the newest entries, and the file cut back
  // once it holds more than twice as many.
  std::string lines;
  // One line more than twice kKept, the smallest count that triggers the cut. Were kKept 3, the
  // lines would be 0 to 6 and the entries kept 4, 5 and 6.
  for (int i = 0; i < 2 * THistoryFile::kKept + 1; ++i) lines += "echo " + std::to_string(i) + "\n";
  Write("state/lstore/history", lines);
  const std::vector<std::string> loaded = THistoryFile(path).Load();
  // Fatal on a mismatch, because front() and back() below need a list that is not empty.
  ASSERT_EQ(loaded.size(), static_cast<std::size_t>(THistoryFile::kKept));
  EXPECT_EQ(loaded.front(), "echo " + std::to_string(THistoryFile::kKept + 1));
  EXPECT_EQ(loaded.back(), "echo " + std::to_string(2 * THistoryFile::kKept));
  // A second load finds the file already cut back and must give the same entries.
  EXPECT_EQ(THistoryFile(path).Load(), loaded);
  // rfind from position 0 matches only at the very start, so the older lines must be gone from the
  // file itself. The "\n" keeps a longer number with the same first digits from matching.
  EXPECT_EQ(Read("state/lstore/history")
                .rfind("echo " + std::to_string(THistoryFile::kKept + 1) + "\n", 0),
            0u);
}

TEST_F(ShellHistoryTest, ItsPlaceComesFromTheEnvironment) {
  struct Case {
    const char* State;  // XDG_STATE_HOME, null: not set
    const char* Home;
    std::string Path;
  } cases[] = {
      {"/x/state", "/home/u", "/x/state/lstore/history"},
      {nullptr, "/home/u", "/home/u/.local/state/lstore/history"},
      {"relative", "/home/u", "/home/u/.local/state/lstore/history"},  // not absolute: ignored
      {nullptr, nullptr, ""},
  };
  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied before the loop, since setenv and unsetenv may invalidate what getenv returned. The
  // pointers are later tested only for null, which tells an unset variable from an empty one.
  const std::string state = savedState ? savedState : "", home = savedHome ? savedHome : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    c.State ? ::setenv("XDG_STATE_HOME", c.State, 1) : ::unsetenv("XDG_STATE_HOME");
    c.Home ? ::setenv("HOME", c.Home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(THistoryFile::DefaultPath(), c.Path);
  }
  // The environment belongs to the whole process, so later tests would otherwise see the last
  // row's values.
  savedState ? ::setenv("XDG_STATE_HOME", state.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
  savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
