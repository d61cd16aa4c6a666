// The clipboard front: line-end normalisation, the in-process store,
// GetTextBuf's cut, installed backends and the tool-running backend.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/app/Clipboard.h"
#include "host/app/ProcessClipboard.h"
#include "tests/RaisedMessage.h"

namespace {

// Each LF gets a CR unless one stands right before it. In "a\r\n\nb" the first LF has its CR and
// the second gains one, giving "a\r\n\r\nb". A CR with no LF after it stays as it is.
TEST(NormalizeLineEnds, TurnsLoneLfIntoCrLf) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"a\n", "a\r\n"},
      {"\n", "\r\n"},
      {"a\r\nb", "a\r\nb"},
      {"a\n\nb", "a\r\n\r\nb"},
      {"a\r\n\nb", "a\r\n\r\nb"},
      {"\n\r\n", "\r\n\r\n"},
      {"a\rb\r", "a\rb\r"},
      {"a\r\rb\n", "a\r\rb\r\n"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control characters, so a failing case shows its \r and \n instead of
    // breaking the trace line.
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(NormalizeLineEnds(c.input), c.expected);
  }
}

TEST(Clipboard, InProcessStoreStartsEmptyAndKeepsWhatIsSet) {
  TClipboard clipboard;
  EXPECT_FALSE(clipboard.HasText());
  EXPECT_EQ(clipboard.GetAsText(), "");
  // Filled with x so that the check of buffer[0] proves that GetTextBuf wrote the terminator even
  // with no text to copy.
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(clipboard.GetTextBuf(buffer, sizeof buffer), 0);
  EXPECT_EQ(buffer[0], '\0');

  // The explicit length keeps the embedded NUL, where a plain literal would end at it. The 7
  // characters become 8 because the LF gains a CR.
  clipboard.SetAsText(std::string("a\tb\nc\0d", 7));
  EXPECT_TRUE(clipboard.HasText());
  EXPECT_EQ(clipboard.GetAsText(), std::string("a\tb\r\nc\0d", 8));

  clipboard.SetTextBuf("x\r\ny");
  EXPECT_EQ(clipboard.GetAsText(), "x\r\ny");

  clipboard.SetAsText("");  // empty text is still text
  EXPECT_TRUE(clipboard.HasText());
  // The count is 0 for empty text as well as for no text; HasText is what tells the two apart.
  EXPECT_EQ(clipboard.GetTextBuf(buffer, sizeof buffer), 0);
}

TEST(Clipboard, GetTextBufCopiesAtMostSizeMinusOneAndTerminates) {
  struct Case {
    // The whole buffer size, terminator included, while copied is the returned count without it.
    // Size 4 holds 3 characters, "ab\r", so the cut may split a CR LF pair.
    int size;
    int copied;
    const char* text;
  };
  // "ab\nc" reads as "ab\r\nc": the cut counts the added CR.
  const Case cases[] = {
      {1, 0, ""}, {3, 2, "ab"}, {4, 3, "ab\r"}, {6, 5, "ab\r\nc"}, {64, 5, "ab\r\nc"}};
  TClipboard clipboard;
  clipboard.SetAsText("ab\nc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[64];
    // No terminator is left in the buffer beforehand, so EXPECT_STREQ matches only if GetTextBuf
    // puts one right after the copied text.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(clipboard.GetTextBuf(buffer, c.size), c.copied);
    EXPECT_STREQ(buffer, c.text);
  }
  // With size 0 there is no room even for the terminator, so the byte must stay untouched.
  char untouched = '#';
  EXPECT_EQ(clipboard.GetTextBuf(&untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
}

// A backend that fails, as a broken system clipboard would.
class TFailingBackend : public TClipboardBackend {
 public:
  bool GetText(std::string&) override { throw EClipboardError("display gone"); }
  void SetText(std::string_view) override { throw EClipboardError("display gone"); }
};

TEST(Clipboard, InstalledBackendIsUsedAndItsErrorsPropagate) {
  TClipboard clipboard;
  clipboard.SetBackend(std::make_unique<TFailingBackend>());
  // The inner handler checks the message and rethrows, so that EXPECT_THROW still sees the
  // exception and its type.
  EXPECT_THROW(
      {
        try {
          (void)clipboard.GetAsText();
        } catch (const EClipboardError& e) {
          EXPECT_STREQ(e.what(), "display gone");
          throw;
        }
      },
      EClipboardError);
  EXPECT_THROW(clipboard.SetAsText("x"), EClipboardError);

  clipboard.SetBackend(nullptr);  // back to a fresh in-process store
  EXPECT_FALSE(clipboard.HasText());
}

TEST(ProcessClipboard, PastesToolOutputAndCopiesToToolInput) {
  TClipboard clipboard;
  const std::string path =
      std::string(LST_BINARY_DIR) + "/clipboard-copy-" + std::to_string(::getpid()) + ".txt";
  // The first command is run to paste, the second to copy. printf itself expands the doubled
  // backslashes into a tab and an LF; the clipboard then delivers that LF as CR LF.
  clipboard.SetBackend(std::make_unique<TProcessClipboard>(
      std::vector<std::string>{"printf", "a\\tb\\nc"}, std::vector<std::string>{"tee", path}));
  EXPECT_EQ(clipboard.GetAsText(), "a\tb\r\nc");

  const std::string big(300000, 'x');  // more than a pipe holds at once
  clipboard.SetAsText(big + "\n");
  // Reading the file at once relies on SetAsText returning only after tee has written everything.
  // The tool gets a bare LF, not CR LF.
  std::ifstream file(path, std::ios::binary);
  std::stringstream written;
  written << file.rdbuf();
  EXPECT_EQ(written.str(), big + "\n");
  std::remove(path.c_str());
}

TEST(ProcessClipboard, FailuresAndEmptyClipboard) {
  const std::vector<std::string> none;
  // What the tool writes to stderr is added after the exit status; false writes nothing, so its
  // message ends at the status.
  TProcessClipboard failing({"sh", "-c", "echo 'boom here' >&2; exit 3"}, {"false"});
  std::string text;
  EXPECT_EQ(RaisedMessage<EClipboardError>([&] { failing.GetText(text); }),
            "Clipboard tool 'sh' failed with exit status 3: boom here");
  EXPECT_EQ(RaisedMessage<EClipboardError>([&] { failing.SetText("x"); }),
            "Clipboard tool 'false' failed with exit status 1");

  TProcessClipboard missing({"no-such-clipboard-tool"}, none);
  EXPECT_EQ(RaisedMessage<EClipboardError>([&] { missing.GetText(text); }),
            "Cannot run clipboard tool 'no-such-clipboard-tool': not found on PATH");
  // The copy command is an empty list, hence the empty tool name in the message.
  EXPECT_EQ(RaisedMessage<EClipboardError>([&] { missing.SetText("x"); }),
            "Cannot run clipboard tool '': not found on PATH");

  // The third argument lists tool messages that mean an empty clipboard. On a match the non-zero
  // exit gives false instead of an exception, and the caller's string is left alone.
  TProcessClipboard empty({"sh", "-c", "echo 'Nothing is copied' >&2; exit 1"}, none,
                          {"Nothing is copied"});
  text = "kept";
  EXPECT_FALSE(empty.GetText(text));
  EXPECT_EQ(text, "kept");
}

TEST(ClipboardLimit, IsShownInTheUnitItIsAWholeNumberOf) {
  struct Case {
    std::size_t Bytes;
    const char* Shown;
  } cases[] = {
      {std::size_t{1} << 30, "1 GiB"},
      {std::size_t{3} << 30, "3 GiB"},
      {std::size_t{1536} << 20, "1536 MiB"},
      {std::size_t{1} << 20, "1 MiB"},
      {std::size_t{64} << 10, "64 KiB"},
      {1000, "1000 bytes"},
      {1, "1 byte"},
  };
  // The largest unit that divides the count evenly is used: 1536 << 20 is one and a half GiB, so
  // it is shown as 1536 MiB.
  for (const Case& c : cases) EXPECT_EQ(ShowByteCount(c.Bytes), c.Shown) << c.Bytes;
  // Unless set: 1 GiB, or less when the memory available is less.
  SetClipboardLimit(0);
  EXPECT_LE(GetClipboardLimit(), std::size_t{1} << 30);
  EXPECT_GE(GetClipboardLimit(), std::size_t{1} << 20);
}

// A tool that writes forever is stopped at the limit, and one that hangs at
// the timeout, with what it started: it runs in a process group of its own.
TEST(ProcessClipboard, AToolIsStoppedAtTheLimitAndAtTheTimeoutWithItsChildren) {
  // The limit is shared by all clipboards in the process, so it is set back to 0 right after this
  // part.
  SetClipboardLimit(std::size_t{1} << 20);
  TProcessClipboard endless({"cat", "/dev/zero"}, {"true"});
  std::string text;
  EXPECT_EQ(RaisedMessage<EClipboardError>([&] { endless.GetText(text); }),
            "the clipboard text exceeds 1 MiB (from cat)");
  SetClipboardLimit(0);

  const std::string pidFile =
      std::string(LST_BINARY_DIR) + "/clipboard-child-" + std::to_string(::getpid()) + ".pid";
  // The shell starts sleep in the background, records its process id and waits. Ending the shell
  // alone would leave sleep running, which is what the rest of the test looks for.
  TProcessClipboard stuck({"sh", "-c", "sleep 60 & echo $! > '" + pidFile + "'; wait"}, {"true"});
  stuck.SetTimeout(std::chrono::milliseconds(300));
  EXPECT_EQ(RaisedMessage<EClipboardError>([&] { stuck.GetText(text); }),
            "Clipboard tool 'sh' did not finish within 300 ms");
  std::ifstream in(pidFile);
  pid_t child = 0;
  in >> child;
  std::remove(pidFile.c_str());
  ASSERT_GT(child, 0);
  // Killed with its parent: gone, or a zombie until its new parent reaps it.
  const auto alive = [child] {
    // The stat file begins with id, name and state. If the process is gone the file cannot be
    // opened, the extraction fails and the result is false.
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, state;
    return stat >> pid >> name >> state && state != "Z";
  };
  // A killed process may take a moment to disappear, so this polls for up to 200 times 10 ms,
  // about 2 seconds.
  for (int i = 0; i < 200 && alive(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(alive());
}

}  // namespace
