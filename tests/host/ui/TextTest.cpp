// Text in cells: values laid into columns (cut, padded, aligned, made
// visible) and the one-line editor, which edits raw bytes and shows them
// visibly.
#include <gtest/gtest.h>

#include "host/ui/CellText.h"
#include "host/ui/LineEdit.h"
#include "host/ui/MemoryScreen.h"
#include "tests/host/ui/UiTestSupport.h"

namespace {

const std::string kCjk = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97";  // three wide characters
const std::string kEllipsisText(kEllipsis);

TEST(CellText, LaysValuesIntoExactlyTheColumnsCells) {
  struct Case {
    const char* Name;
    std::string Value;
    int Width;
    TAlignment Alignment;
    std::string Shown;
  } cases[] = {
      {"padded", "Oslo", 6, taLeftJustify, "Oslo  "},
      {"right-aligned", "42", 5, taRightJustify, "   42"},
      {"fits exactly", "Bergen", 6, taLeftJustify, "Bergen"},
      {"cut with an ellipsis", "Gothenburg", 6, taLeftJustify, "Gothe" + kEllipsisText},
      {"cut, right-aligned", "1234567", 4, taRightJustify, "123" + kEllipsisText},
      {"control characters visible", "a\tb\x1B", 8, taLeftJustify, "a\\tb\\e  "},
      {"an escape is cut like text", "ab\tc", 3, taLeftJustify, "ab" + kEllipsisText},
      {"Latin-1 shown as its letters", "Z\xFCrich", 7, taLeftJustify, "Z\xC3\xBCrich "},
      {"wide characters fit", kCjk, 6, taLeftJustify, kCjk},
      // Two cells left for the first character and the ellipsis: a wide
      // character does not fit in one, so a blank fills its place.
      {"a wide character is never halved", kCjk, 4, taLeftJustify,
       "\xE4\xB8\xAD" + kEllipsisText + " "},
      {"width one", "abc", 1, taLeftJustify, kEllipsisText},
      {"width zero", "abc", 0, taLeftJustify, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CellText(c.Value, c.Width, c.Alignment), c.Shown);
  }
}

TEST(CellText, WrapTextBreaksAfterBlanksAndAtLineBreaks) {
  struct Case {
    const char* Name;
    std::string Value;
    int Width;
    std::vector<std::string> Lines;
  } cases[] = {
      {"after the last blank that fits", "one two three", 8, {"one two ", "three"}},
      {"where the width ends without one", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"its own line breaks", "a\n\nb", 5, {"a", "", "b"}},
      {"shown visibly", "a\tb\x1b", 10, {"a\\tb\\e"}},
      {"wide characters whole", kCjk, 3, {"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE5\xAD\x97"}},
      {"empty", "", 5, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WrapText(c.Value, c.Width), c.Lines);
  }
}

struct TEditCase {
  const char* Name;
  std::string Start;
  std::string Keys;  // for Press; "type:X" types X
  std::string Text;
  std::size_t Cursor;
  bool Changed;
};

TEST(LineEdit, EditsWithTheShellsKeys) {
  const TEditCase cases[] = {
      {"typing appends", "Oslo", "Space 2 2", "Oslo 22", 7, true},
      {"backspace erases before the cursor", "Oslo", "Left BS", "Oso", 2, true},
      {"delete erases at the cursor", "Oslo", "Home Del", "slo", 0, true},
      {"home and end", "Oslo", "Home x End y", "xOsloy", 6, true},
      {"ctrl-a and ctrl-e", "Oslo", "^a x ^e y", "xOsloy", 6, true},
      {"ctrl-u clears", "Oslo", "^u N", "N", 1, true},
      {"moving changes nothing", "Oslo", "Left Left Right Home End", "Oslo", 4, false},
      {"backspace at the start does nothing", "ab", "Home BS", "ab", 0, false},
      {"UTF-8 by characters", "Z\xC3\xBCrich", "Home Right Right BS", "Zrich", 1, true},
      {"Latin-1 by bytes", "Z\xFCrich", "Home Right Right BS", "Zrich", 1, true},
      {"a TAB is one step", "a\tb", "Left BS", "ab", 1, true},
  };
  for (const TEditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLineEdit edit(c.Start);
    Press([&](const TKey& k) { EXPECT_EQ(edit.HandleKey(k), leEditing); }, c.Keys);
    EXPECT_EQ(edit.GetText(), c.Text);
    EXPECT_EQ(edit.GetCursor(), c.Cursor);
    EXPECT_EQ(edit.GetChanged(), c.Changed);
  }
}

// A prompt offers the last text selected: typing replaces it (it once
// appended: "No record has the key 'requestsrequests'"), a move keeps it.
TEST(LineEdit, TypingAfterTheLastTextAppendedToIt) {
  const TEditCase cases[] = {
      {"typing replaces it", "Oslo", "R o m e", "Rome", 4, true},
      {"Right keeps it", "Oslo", "Right s", "Oslos", 5, true},
      {"End keeps it", "Oslo", "End s", "Oslos", 5, true},
      {"Left keeps it, a step back", "Oslo", "Left x", "Oslxo", 4, true},
      {"Home keeps it, at the start", "Oslo", "Home x", "xOslo", 1, true},
      {"Backspace erases it", "Oslo", "BS", "", 0, true},
      {"Delete erases it", "Oslo", "Del x", "x", 1, true},
  };
  for (const TEditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLineEdit edit(c.Start, true);
    EXPECT_TRUE(edit.GetSelected());
    Press([&](const TKey& k) { EXPECT_EQ(edit.HandleKey(k), leEditing); }, c.Keys);
    EXPECT_FALSE(edit.GetSelected());
    EXPECT_EQ(edit.GetText(), c.Text);
    EXPECT_EQ(edit.GetCursor(), c.Cursor);
    EXPECT_EQ(edit.GetChanged(), c.Changed);
  }
  TLineEdit taken("Oslo", true);  // Enter takes it as it stands
  EXPECT_EQ(taken.HandleKey(KeyNamed("Enter")), leAccept);
  EXPECT_EQ(taken.GetText(), "Oslo");
  EXPECT_FALSE(taken.GetChanged());
  EXPECT_FALSE(TLineEdit("", true).GetSelected());  // nothing to select

  TMemoryScreen screen(8, 1);
  TLineEdit shown("Oslo", true);
  shown.Draw(screen, 0, 0, 8, tsEditor);
  EXPECT_EQ(screen.GetStyle(0, 3), tsSelection);
  EXPECT_EQ(screen.GetStyle(0, 4), tsEditor);
}

TEST(LineEdit, EnterAcceptsAndEscCancels) {
  TLineEdit edit("a\x80\tb");  // bytes that are no UTF-8, and a TAB
  EXPECT_EQ(edit.HandleKey(KeyNamed("Enter")), leAccept);
  EXPECT_EQ(edit.GetText(), "a\x80\tb");  // looked at only: every byte as it was
  EXPECT_EQ(edit.HandleKey(KeyNamed("Esc")), leCancel);
  EXPECT_EQ(edit.HandleKey(TKey::Ctrl('c')), leCancel);
}

TEST(LineEdit, DrawsVisiblyAndScrollsToTheCursor) {
  TMemoryScreen screen(12, 1);
  TLineEdit edit("a\tb");
  edit.Draw(screen, 0, 2, 10, tsEditor);
  EXPECT_EQ(screen.GetLine(0), "  a\\tb");
  EXPECT_EQ(screen.GetCursorCol(), 6);  // after the text
  EXPECT_EQ(screen.GetStyle(0, 11), tsEditor);

  TLineEdit longer("0123456789abcdef");
  longer.Draw(screen, 0, 2, 10, tsEditor);
  EXPECT_EQ(screen.GetLine(0), "  789abcdef");  // the cursor in the last cell
  EXPECT_EQ(screen.GetCursorCol(), 11);
  Press([&](const TKey& k) { longer.HandleKey(k); }, "Home");
  longer.Draw(screen, 0, 2, 10, tsEditor);
  EXPECT_EQ(screen.GetLine(0), "  0123456789");
  EXPECT_EQ(screen.GetCursorCol(), 2);
}

TEST(MemoryScreen, KeepsWideCharactersAndCombiningMarksInTheirCells) {
  TMemoryScreen screen(6, 1);
  screen.Put(0, 0, "e\xCC\x81" + kCjk, tsNormal);  // e + combining acute, then 3 wide
  // 1 + 2 + 2 cells; the third wide character would pass the edge.
  EXPECT_EQ(screen.GetLine(0), "e\xCC\x81\xE4\xB8\xAD\xE6\x96\x87");
}

}  // namespace
