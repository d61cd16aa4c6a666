// The dataset shell of lstore, driven by scripts on standard input: each
// session is a script and the exact output it must give.
#include <gtest/gtest.h>

#include "tests/tools/ProcessRunner.h"

namespace {

// The lengths matter to the expected field sizes, which are the longest text in a column, header
// included, plus 5: Barbara gives Name 7 + 5 = 12, Oslo gives City 9 and 100 gives Age 8.
const std::string kPeople =
    "Name\tCity\tAge\r\n"
    "Al\tRome\t4\r\n"
    "Barbara\tOslo\t100\r\n"
    "Chris\tOslo\t31\r\n";

class LstoreShell : public TTempDirTest {
 protected:
  // Every test starts from a fresh people.txt, because a session may write its table back. FPeople
  // is the path handed to lstore.
  void SetUp() override {
    TTempDirTest::SetUp();
    FPeople = Write("people.txt", kPeople);
  }
  // Runs `script` (one command a line) in "lstore shell [FILE]".
  TLstoreRun Session(const std::string& script, const std::vector<std::string>& args) {
    // With empty `args` the shell starts without a table, and the script has to name and open one
    // itself.
    std::vector<std::string> all{"shell"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(LstoreProgram(), all, script);
  }
  std::string FPeople;
};

TEST_F(LstoreShell, Browsing) {
  // Moves print nothing, so each is checked by the query after it. Steps past an end stop at the
  // row there: from row 1, moveby -5 leaves bof true, and recno 9 of three rows still shows Chris.
  // A search that fails leaves the current row alone, as the get after "findkey chris" shows.
  const TLstoreRun r = Session(
      "fields\n"
      "count\n"
      "state\n"
      "bof\n"
      "get\n"
      "recno\n"
      "next\n"
      "get Name\n"
      "recno\n"
      "last\n"
      "get\n"
      "eof\n"
      "next\n"
      "eof\n"
      "prior 2\n"
      "get City Name\n"
      "moveby -5\n"
      "bof\n"
      "recno 3\n"
      "get Name\n"
      "recno 9\n"
      "get Name\n"
      "# a comment, and a blank line\n"
      "\n"
      "first\n"
      "bookmark b\n"
      "last\n"
      "goto b\n"
      "get Name\n"
      "findkey Chris\n"
      "get Name\n"
      "findkey chris\n"
      "get Name\n"
      "locate City oslo\n"
      "locate -i City oslo\n"
      "get Name\n"
      "locate -i -p Name BAR\n"
      "next\n"
      "list\n"
      "get Name\n"
      "echo  two  blanks\n",
      {FPeople});
  // Some answers are easy to misread: eof is already true right after last, before next is tried.
  // The list near the end prints all rows yet leaves Chris current. The first blank after echo
  // separates it from its text, and the second is part of the text.
  EXPECT_EQ(r.Out,
            "Name:12\tCity:9\tAge:8\n"
            "3\n"
            "browse\n"
            "true\n"
            "Al\tRome\t4\n"
            "1\n"
            "Barbara\n"
            "2\n"
            "Chris\tOslo\t31\n"
            "true\n"
            "true\n"
            "Rome\tAl\n"
            "true\n"
            "Chris\n"
            "Chris\n"
            "Al\n"
            "true\n"
            "Chris\n"
            "false\n"
            "Chris\n"
            "false\n"
            "true\n"
            "Barbara\n"
            "true\n"
            "Al\tRome\t4\n"
            "Barbara\tOslo\t100\n"
            "Chris\tOslo\t31\n"
            "Chris\n"
            " two  blanks\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(Read("people.txt"), kPeople);  // unchanged: not written back
}

TEST_F(LstoreShell, EditingIsWrittenBackAtTheEnd) {
  // The four backslashes in this source are two in the script, which the shell reads as one in the
  // value. The insert that is cancelled must leave the count at 4, and deleting row 2 makes Chris,
  // the row after it, current.
  const TLstoreRun r = Session(
      "edit\n"
      "state\n"
      "set City Roma\\\\Nord\n"
      "post\n"
      "get\n"
      "append\n"
      "state\n"
      "set Name Dora\n"
      "set Age 27\n"
      "post\n"
      "count\n"
      "get\n"
      "insert\n"
      "set Name Ed\n"
      "cancel\n"
      "count\n"
      "recno 2\n"
      "delete\n"
      "get Name\n"
      "edit\n"
      "set Name Bartholomew-Longname\n"
      "post\n"
      "get Name\n",
      {FPeople});
  // An appended record is in the state insert as well. Get writes the single backslash of the
  // value doubled, so that its answer can be told from an escape.
  EXPECT_EQ(r.Out,
            "edit\n"
            "Al\tRoma\\\\Nord\t4\n"
            "insert\n"
            "4\n"
            "Dora\t\t27\n"
            "4\n"
            "Chris\n"
            "Bartholomew-\n");  // cut to the field's size, 12
  EXPECT_EQ(r.Status, 0) << r.Out;
  // The file holds the value itself, with one backslash. Dora's City was not set and is written as
  // an empty field, so two tabs stand side by side.
  EXPECT_EQ(Read("people.txt"),
            "Name\tCity\tAge\r\n"
            "Al\tRoma\\Nord\t4\r\n"
            "Bartholomew-\tOslo\t31\r\n"
            "Dora\t\t27\r\n");
}

TEST_F(LstoreShell, FilterAndClipboard) {
  // Setting a filter does not apply it: the count stays 3 until "filtered on" makes it 2. Once
  // filtering is on, a new expression takes effect at once, so the list shows Chris alone. In the
  // clip lines the doubled backslashes reach the shell as escapes, while the last \n ends the
  // command.
  const TLstoreRun r = Session(
      "filter City = 'Oslo'\n"
      "count\n"
      "filtered on\n"
      "count\n"
      "get Name\n"
      "filteroptions ci nopartial\n"
      "filter Name = 'Chris'\n"
      "list\n"
      "filtered off\n"
      "count\n"
      "clip Dora\\tLima\\t27\\r\\nEd\\tBonn\\t5\\r\\n\n"
      "paste\n"
      "count\n"
      "get\n"
      "clip Code\\tQty\\r\\nx\\t1\\r\\n\n"
      "fromclip\n"
      "fields\n"
      "count\n"
      "get\n",
      {FPeople});
  // Paste adds its two rows to the three there and leaves the last one, Ed, current. Fromclip then
  // replaces the table, fields included: Qty is longer than its value 1, so the header sets its
  // size, 3 + 5 = 8.
  EXPECT_EQ(r.Out,
            "3\n"
            "2\n"
            "Barbara\n"
            "Chris\tOslo\t31\n"
            "3\n"
            "5\n"
            "Ed\tBonn\t5\n"
            "Code:9\tQty:8\n"
            "1\n"
            "x\t1\n");
  EXPECT_EQ(r.Status, 0) << r.Out;
  // The reopen from the clipboard closed (and so wrote back) the pasted
  // table; the clipboard's table itself was not changed, so it stays unwritten.
  EXPECT_EQ(Read("people.txt"), kPeople + "Dora\tLima\t27\r\nEd\tBonn\t5\r\n");
}

TEST_F(LstoreShell, PropertiesAndErrors) {
  // The quoted comma tells the two sepchar settings apart. With none, the quotes are data and the
  // row splits at both commas, so the two fields get "x and 1" with their quotes; with the quote
  // character set, they get x,1 and y.
  Write("comma.csv", "A,B\r\n\"x,1\",y\r\n");
  Write("oem.txt", "\x83\xae\xe0\xae\xa4\r\n\x8c\xae\xe1\xaa\xa2\xa0\r\n");
  // The second filename command comes while the table is open and is refused, so the next open
  // reads comma.csv again. The later commands each fail in a different way, and the final echo
  // proves that the session goes on after them.
  const TLstoreRun r = Session(
      "state\n"
      "get\n"
      "filename " +
          Path("comma.csv") +
          "\n"
          "divchar comma\n"
          "sepchar none\n"
          "open\n"
          "fields\n"
          "get\n"
          "filename " +
          Path("other.csv") +
          "\n"
          "close\n"
          "sepchar \"\n"
          "open\n"
          "get\n"
          "close\n"
          "divchar tab\n"
          "wintext off\n"
          "filename " +
          Path("oem.txt") +
          "\n"
          "open\n"
          "fields\n"
          "get\n"
          "keepdata on\n"
          "close\n"
          "open\n"
          "get\n"
          "keepdata maybe\n"
          "frobnicate\n"
          "next x\n"
          "set Nope 1\n"
          "goto nowhere\n"
          "set City a\\q\n"
          "divchar ab\n"
          "first 1\n"
          "echo still here\n",
      {});
  // Errors of single commands appear on standard output, in their place among the answers. The
  // table from oem.txt is read with wintext off, and its text comes out in other bytes than the
  // file holds; after keepdata, a close and a reopen give the same value again.
  EXPECT_EQ(r.Out,
            "inactive\n"
            "(empty)\n"
            "A:7\tB:7\n"
            "\"x\t1\"\n"
            "error: Can't change this property while table is active \n"
            "x,1\ty\n"
            "\xc3\xee\xf0\xee\xe4:11\n"
            "\xcc\xee\xf1\xea\xe2\xe0\n"
            "\xcc\xee\xf1\xea\xe2\xe0\n"
            "error: keepdata wants on or off: 'maybe'\n"
            "error: Unknown command frobnicate (help lists them)\n"
            "error: next wants a number: 'x'\n"
            "error: TLineStore: Field 'Nope' not found\n"
            "error: No bookmark named nowhere\n"
            "error: TLineStore: Field 'City' not found\n"
            "error: divchar wants one character, or tab, comma or semicolon: 'ab'\n"
            "error: Usage: first\n"
            "still here\n");
  // One failed command is enough for status 1, even though the script ran to its end.
  EXPECT_EQ(r.Status, 1);
}

TEST_F(LstoreShell, QuitEndsTheSessionAndClosesTheTable) {
  const TLstoreRun r = Session(
      "edit\nset Name Alf\npost\nnext\nedit\nset Name Bob\nquit\necho not reached\n", {FPeople});
  // None of the commands before quit prints anything, so an empty output shows that the echo after
  // it was not run.
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Status, 0);
  // The posted edit is written back; the close drops the one never posted.
  EXPECT_EQ(Read("people.txt"),
            "Name\tCity\tAge\r\nAlf\tRome\t4\r\nBarbara\tOslo\t100\r\n"
            "Chris\tOslo\t31\r\n");
}

}  // namespace
