// TTextFile: every line-end convention, lines across block boundaries, long
// lines, and the EInOutError of each failing operation.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/rtl/Exceptions.h"
#include "host/rtl/TextFile.h"

namespace {

// Drives TTextFile against real files in a directory made for each test. Reading tests put raw
// bytes on disk with a plain stream and compare the lines that come back; writing tests compare
// the raw bytes left on disk, so the class is not checked against itself. Block is the class's own
// constant, so the boundary cases move with it. Failure tests compare the message and error code
// of the EInOutError thrown.
constexpr std::size_t Block = TTextFile::kBlockSize;

// A fresh directory per test, with verbs to write raw bytes and read them
// back as lines or as bytes.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X in place, so the string must be writable and holds the real name
    // only after the call. If it fails, the assertion leaves SetUp with FDir still empty.
    std::string pattern = ::testing::TempDir() + "lst_textfile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + FDir + "'").c_str()); }

  std::string Path(const char* name) const { return FDir + name; }

  std::string Put(const std::string& bytes, const char* name = "in.txt") const {
    const std::string path = Path(name);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // caller opens the path. Opening truncates, so table cases can reuse in.txt.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every line of the file through the view overload, checking that Eof()
  // agrees with ReadLine before each line and at the end.
  static std::vector<std::string> Lines(const std::string& path) {
    TTextFile f;
    f.OpenRead(path);
    std::vector<std::string> lines;
    std::string_view line;
    for (;;) {
      // Eof() is asked first, so it has to look ahead without using up any of the next line.
      const bool eof = f.Eof();
      const bool more = f.ReadLine(line);
      EXPECT_EQ(eof, !more) << "after " << lines.size() << " lines";
      if (!more) break;
      lines.emplace_back(line);
    }
    EXPECT_FALSE(f.ReadLine(line));  // stays at the end
    f.Close();
    return lines;
  }

  std::string FDir;
};

using TLines = std::vector<std::string>;

TEST_F(TextFileTest, EveryLineEndConvention) {
  struct Case {
    const char* name;
    std::string bytes;
    TLines expected;
  };
  // A closing line end starts no further line: "a\nb\n" gives two. CR and LF pair only in that
  // order, so "\n\r\n\r" splits into LF, CR LF, CR and gives three empty lines. The explicit
  // lengths keep the NUL, where a plain literal would stop.
  const Case cases[] = {
      {"empty file", "", {}},
      {"no line end", "a", {"a"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"only line ends", "\n\r\n\r", {"", "", ""}},
      {"NUL and 8-bit bytes", std::string("x\0y\xff\x80\n", 6), {std::string("x\0y\xff\x80", 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(Put(c.bytes)), c.expected);
  }
}

TEST_F(TextFileTest, LineEndsAtTheBlockBoundary) {
  const std::string fill(Block - 1, 'a');  // the next byte is the block's last
  struct Case {
    const char* name;
    std::string bytes;
    TLines expected;
  };
  // After fill, a CR sits at offset Block - 1 and what follows it at offset Block, in the next
  // block. Only that next byte tells a lone CR from a CR LF: an LF must be dropped, another byte
  // kept for the next line. In the three-block case the line starts at offset 2 and its last byte
  // is at 2 * Block + 6.
  const Case cases[] = {
      {"CR LF split", fill + "\r\nb", {fill, "b"}},
      {"lone CR at block end", fill + "\rb", {fill, "b"}},
      {"CR at block end, CR next", fill + "\r\rb", {fill, "", "b"}},
      {"CR at block and file end", fill + "\r", {fill}},
      {"CR at block end, LF at file end", fill + "\r\n", {fill}},
      {"LF at block end", fill + "\nb", {fill, "b"}},
      {"line ends with the block", fill + "a", {fill + "a"}},
      {"line spans the boundary", "x\n" + fill + "yz\r\nw", {"x", fill + "yz", "w"}},
      {"line spans three blocks",
       "x\r" + std::string(2 * Block + 5, 'q') + "\r\n",
       {"x", std::string(2 * Block + 5, 'q')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(Put(c.bytes)), c.expected);
  }
}

TEST_F(TextFileTest, LongLinesAndTheStringOverload) {
  std::string longLine(100000, 'x');
  // Every seventh byte takes a value from 0 to 250, NUL and 8-bit values among them. The next loop
  // removes CR and LF, leaving the added CR LF as the only line end.
  for (std::size_t i = 0; i < longLine.size(); i += 7) longLine[i] = static_cast<char>(i % 251);
  for (char& c : longLine) {
    if (c == '\n' || c == '\r') c = '.';
  }
  // Many lines so that one of the long ones straddles the first block end.
  std::string bytes;
  for (int i = 0; i < 15; ++i) bytes += longLine + "\r\n";
  TTextFile f;
  f.OpenRead(Put(bytes));
  std::string line;
  int count = 0;
  while (f.ReadLine(line)) {
    ASSERT_EQ(line, longLine) << "line " << count;
    ++count;
  }
  EXPECT_EQ(count, 15);
  EXPECT_TRUE(f.Eof());
}

TEST_F(TextFileTest, WritesAndReadsBack) {
  const std::string path = Path("out.txt");
  const std::string big(Block + 3, 'b');  // larger than the write buffer
  {
    TTextFile f;
    f.Rewrite(path);
    EXPECT_EQ(f.GetFileName(), path);
    f.Write("one");
    f.WriteLn();
    f.WriteLn(std::string("t\0o", 3));
    // The two lines so far take 5 + 5 bytes, so this brings the total to exactly Block. All of it
    // must reach the file ahead of big.
    f.Write(std::string(Block - 10, 'c'));  // fills most of the buffer
    f.WriteLn(big);
    f.Write("last");
    f.Close();
    f.Close();  // a second Close does nothing
  }
  EXPECT_EQ(Bytes(path), "one\r\n" + std::string("t\0o\r\n", 5) + std::string(Block - 10, 'c') +
                             big + "\r\nlast");
  // Rewrite truncates; the destructor flushes and closes.
  {
    TTextFile f;
    f.Rewrite(path);
    // Shorter than the old content, so bytes that survived from it would show.
    f.Write("new");
  }
  EXPECT_EQ(Bytes(path), "new");
}

TEST_F(TextFileTest, ReopensForReading) {
  TTextFile f;
  f.OpenRead(Put("a\nb\n", "1.txt"));
  std::string_view line;
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ(line, "a");
  f.OpenRead(Put("c", "2.txt"));  // drops the rest of 1.txt
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ(line, "c");
  EXPECT_FALSE(f.ReadLine(line));
  f.Close();
  EXPECT_TRUE(f.Eof());
}

TEST_F(TextFileTest, FailuresNameTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::function<void(TTextFile&)> run;
    std::string message;
    int errorCode;
  };
  const std::string missing = Path("missing.txt");
  const std::string noDir = Path("no/such/dir/out.txt");
  // The verb in the message tells which step failed: a directory opens and fails only on the read.
  // /dev/full is the Linux device that refuses writes with ENOSPC; one byte waits in the buffer
  // until Close, while Block + 1 bytes fail inside Write.
  const Case cases[] = {
      {"missing file", [&](TTextFile& f) { f.OpenRead(missing); },
       "Cannot open file '" + missing + "': No such file or directory", ENOENT},
      {"unwritable place", [&](TTextFile& f) { f.Rewrite(noDir); },
       "Cannot create file '" + noDir + "': No such file or directory", ENOENT},
      {"read a directory",
       [&](TTextFile& f) {
         f.OpenRead(FDir);
         std::string_view line;
         (void)f.ReadLine(line);
       },
       "Cannot read file '" + FDir + "': Is a directory", EISDIR},
      {"read when not open",
       [](TTextFile& f) {
         std::string line;
         (void)f.ReadLine(line);
       },
       "Cannot read file '': Bad file descriptor", EBADF},
      {"write to a file open for reading",
       [&](TTextFile& f) {
         f.OpenRead(Put("x"));
         f.Write("y");
       },
       "Cannot write file '" + Path("in.txt") + "': Bad file descriptor", EBADF},
      {"flush fails on Close",
       [](TTextFile& f) {
         f.Rewrite("/dev/full");
         f.Write("x");
         f.Close();
       },
       "Cannot write file '/dev/full': No space left on device", ENOSPC},
      {"large write fails at once",
       [](TTextFile& f) {
         f.Rewrite("/dev/full");
         f.Write(std::string(Block + 1, 'x'));
       },
       "Cannot write file '/dev/full': No space left on device", ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTextFile f;
    try {
      c.run(f);
      ADD_FAILURE() << "no exception";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
      EXPECT_EQ(e.GetErrorCode(), c.errorCode);
    }
    // After a failed Close the file is closed; the destructor must stay quiet.
  }
}

TEST_F(TextFileTest, FailedCloseLeavesTheFileClosed) {
  TTextFile f;
  f.Rewrite("/dev/full");
  f.Write("x");
  // Write has only buffered the byte, so the error surfaces here. Close must let go of the file
  // even as it throws, which leaves the second Close nothing to flush.
  EXPECT_THROW(f.Close(), EInOutError);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_NO_THROW(f.Close());
}

}  // namespace
