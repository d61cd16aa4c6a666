// TPackageSession in this process, on the package that lstore loads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "host/app/Clipboard.h"
#include "host/classes/PropInfo.h"
#include "tests/tools/ProcessRunner.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// After a failed close, the table's destructor wrote the file unseen when
// the session ended: `paste` printed the error and ended with status 1, yet
// its rows were written, and a retried paste doubled them.
TEST_F(TTempDirTest, SessionEndWritesNothingAfterAFailedClose) {
  const std::string file = Write("t.txt", "Name\tCity\r\nAl\tRome\r\n");
  const std::string original = Read("t.txt");
  {
    TPackageSession session(PackageBesideLstore());
    TDataSet& table = session.NewTable({});
    SetPropText(table, "FileName", file);
    table.Open();
    table.AppendRecord({"Cy", "Riga"});
    // The close fails while the name is a folder; by the session's end the
    // file is back, and a write-back would succeed.
    std::filesystem::rename(file, file + ".away");
    std::filesystem::create_directory(file);
    EXPECT_THROW(table.Close(), EInOutError);
    std::filesystem::remove(file);
    std::filesystem::rename(file + ".away", file);
    EXPECT_TRUE(table.GetActive());
  }
  EXPECT_EQ(Read("t.txt"), original);
}

// An error of a class of the package (a clipboard line longer than the
// first is an EClipboardLineError of the grid) was reported after the
// session, and with it the package, was gone: where the library is really
// unmapped (the clang build) asking the error its message crashed lstore.
TEST_F(TTempDirTest, ErrorOfAPackageClassOutlivesTheSession) {
  std::string message;
  try {
    TPackageSession session(PackageBesideLstore());
    TDataSet& table = session.NewTable({});
    SetPropText(table, "FileName", Path("new.txt"));
    Clipboard().SetAsText("a\tb\r\n7\t8\t9\r\n");
    session.CreateFromClipboard(table);
  } catch (const std::exception& e) {
    // The dynamic type's information is read as lstore's report reads it.
    EXPECT_EQ(dynamic_cast<const std::bad_alloc*>(&e), nullptr);
    message = e.what();
  }
  EXPECT_EQ(message, "Clipboard line 2 has 3 fields, more than the 2 of its first line");
}

}  // namespace
