// The shell's write-backs, run in this process on the package that lstore
// loads.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/ProcessRunner.h"
#include "tools/lstore/session/PackageSession.h"
#include "tools/lstore/shell/Shell.h"

namespace {

// Only close said how to write over a file that another program had changed
// since the open; quit and the end of the input closed the table the same
// way and gave the bare error.
TEST_F(TTempDirTest, QuitAndCloseOfAChangedFileBothSayWriteForceWritesIt) {
  struct Case {
    const char* Name;
    std::vector<std::string> Commands;  // after the edit
  } cases[] = {
      {"close", {"close"}},
      {"quit", {"quit"}},
      {"the end of the input", {}},
      {"write", {"write"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Write("t.txt", "Name\tCity\r\nAl\tRome\r\n");
    std::ostringstream out, err;
    {
      TPackageSession session(PackageBesideLstore());
      TShell shell(session, {}, {out, err});
      for (const char* line : {"filename ", "open", "edit", "set City Pisa", "post"})
        shell.Execute(line == std::string("filename ") ? line + file : line);
      Write("t.txt", "Name\tCity\r\nAl\tOslo\r\nBo\tRiga\r\n");  // another program
      for (const std::string& line : c.Commands) shell.Execute(line);
      shell.Finish();
    }
    const std::string message = "error: '" + file +
                                "' was changed by another program since it was opened; not "
                                "overwritten; write --force writes it anyway\n";
    // close, and write, fail, and so does the close at the end after them.
    EXPECT_EQ(err.str(),
              c.Commands.empty() || c.Commands[0] == "quit" ? message : message + message);
    EXPECT_EQ(Read("t.txt"), "Name\tCity\r\nAl\tOslo\r\nBo\tRiga\r\n");
  }
}

// `shell FILE --create` replaced a FILE that another program created
// meanwhile, and ended with status 0. A table created (through the
// clipboard, as --create does) for a name that holds no file never writes
// over a file that appeared since: write, close and quit say so, and
// `write --force` writes it.
TEST_F(TTempDirTest, CreatedTableDoesNotReplaceAFileCreatedMeanwhile) {
  const std::string file = Path("team.txt");
  std::ostringstream out, err;
  {
    TPackageSession session(PackageBesideLstore());
    TShell shell(session, {}, {out, err});
    const std::vector<std::string> lines = {
        "filename " + file, "clip Id\\tName", "fromclip", "append",
        "set Id 1",         "set Name Al",    "post"};
    for (const std::string& line : lines) EXPECT_TRUE(shell.Execute(line)) << line;
    Write("team.txt", "theirs\n");  // another program
    shell.Execute("write");
    EXPECT_EQ(Read("team.txt"), "theirs\n");
    shell.Execute("write --force");
    shell.Finish();
  }
  EXPECT_EQ(err.str(), "error: '" + file +
                           "' was created by another program meanwhile; not overwritten; "
                           "write --force writes it anyway\n");
  EXPECT_EQ(Read("team.txt"), "Id\tName\r\n1\tAl\r\n");
}

}  // namespace
