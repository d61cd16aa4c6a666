// Saving a grid as a delimited text file, and reading it back.
#include <gtest/gtest.h>

#include <random>

#include "GridTestSupport.h"
#include "grid/DelimitedWriter.h"
#include "host/rtl/Exceptions.h"

namespace {

// The whole saved text is compared, so dividers, quotes, the CR LF after each row and the absence
// of a trailing extra line are checked together, without the reader's help.
TEST_F(GridFileTest, SaveQuotesWhatWouldNotReadBack) {
  struct Case {
    const char* name;
    TRows rows;
    std::string file;
  };
  // A quote needs quoting and doubling at the start of a cell but not inside one, so y"z stands as
  // it is. In the line break case the CR and the LF become one space each, giving two between a
  // and b. The second cell, a quote and an LF, turns into a quote and a space, and is then written
  // as three quotes, a space and the closing quote.
  const Case cases[] = {
      {"plain cells", {{"a", "b"}, {"", "c d"}}, "a\tb\r\n\tc d\r\n"},
      {"divider inside", {{"a\tb", "c"}}, "\"a\tb\"\tc\r\n"},
      {"leading quote", {{"\"x\"", "y\"z"}}, "\"\"\"x\"\"\"\ty\"z\r\n"},
      {"empty only cell of a one-column row", {{"h"}, {""}}, "h\r\n\"\"\r\n"},
      {"line breaks become spaces", {{"a\r\nb", "\"\n"}}, "a  b\t\"\"\" \"\r\n"},
      {"no rows", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    // The import would treat TAB and CR as structure, so set cells directly.
    const std::size_t cols = c.rows.empty() ? 1 : c.rows[0].size();
    // Empty strings give the grid its size before the values go in. The case without rows has no
    // c.rows[0] to measure, which is why cols falls back to 1 there.
    FillGrid(grid, TRows(c.rows.size(), std::vector<std::string>(cols)));
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      for (std::size_t col = 0; col < cols; ++col)
        grid.SetCells(static_cast<int>(col), static_cast<int>(r), c.rows[r][col]);
    EXPECT_EQ(Save(grid), c.file);
  }

  TStrGrid unquoted;  // quote character NUL: written as they stand
  FillGrid(unquoted, {{"\"a", ""}});
  // The second cell is empty, yet the divider before it is still written, so the row keeps its two
  // fields.
  unquoted.SetSepChar('\0');
  EXPECT_EQ(Save(unquoted), "\"a\t\r\n");
}

// CheckCell names the values the format cannot carry: each reason once,
// then at random, every value of every dialect is one the check lets
// through exactly when it reads back the same after a save.
TEST_F(GridFileTest, CheckCellTellsTheValuesAWriteWouldNotGiveBack) {
  struct Case {
    const char* name;
    char quote, comment;
    bool lineBreaks;
    std::string text;
    // The zero-based place of the value and the number of fields in its row. Both decide cases: a
    // comment character matters at col 0 but not at col 1, and an empty value makes an empty line
    // when fields is 1.
    int col, fields;
    // Null means that the value can be written and read back; otherwise the reason expected from
    // CheckCell.
    const char* why;
    char escape = '\0';
    TBlankRules blanks = {};
  };
  constexpr TBlankRules runs{true, false};
  constexpr TBlankRules trim{false, true};
  // Many cases come in pairs that differ in one setting. A leading # is refused without quoting
  // but passes with it, since the line then starts with the quote; if the quote is itself the
  // comment character, quoting no longer helps. Likewise a quote before the divider is refused
  // even with quoting on, but passes once an escape character is set.
  const Case cases[] = {
      {"a plain value", '"', '\0', false, "plain", 0, 2, nullptr},
      {"the divider, quoted", '"', '\0', false, "a\tb", 1, 2, nullptr},
      {"a line break without quoted line breaks", '"', '\0', false, "a\nb", 1, 2,
       kCannotHoldLineBreak},
      {"a line break, quoted", '"', '\0', true, "a\r\nb", 1, 2, nullptr},
      {"a line break without quoting", '\0', '\0', true, "a\rb", 1, 2,
       kCannotHoldLineBreakUnquoted},
      {"the divider without quoting", '\0', '\0', false, "a\tb", 1, 2, kCannotHoldDivider},
      {"a quote before the divider", '"', '\0', false, "a\"\tb", 1, 2,
       kCannotHoldQuoteBeforeDivider},
      {"a quote before a line break", '"', '\0', true, "a\"\nb", 1, 2,
       kCannotHoldQuoteBeforeLineBreak},
      {"a quote before a line break, unquoted value", '"', '\0', true, "a\"\n", 0, 1,
       kCannotHoldQuoteBeforeLineBreak},
      {"a leading comment character without quoting", '\0', '#', false, "#x", 0, 2,
       kCannotHoldCommentStart},
      {"a comment character elsewhere without quoting", '\0', '#', false, "#x", 1, 2, nullptr},
      {"a leading comment character, quoted", '"', '#', false, "#x", 0, 2, nullptr},
      {"a quoted first value when the quote is the comment", '"', '"', false, "\"x", 0, 2,
       kCannotHoldQuotedComment},
      {"an empty value alone without quoting", '\0', '\0', false, "", 0, 1, kCannotHoldEmptyLine},
      {"an empty value alone, quoted", '"', '\0', false, "", 0, 1, nullptr},
      {"a line break, escaped", '"', '\0', false, "a\nb", 1, 2, nullptr, '\\'},
      {"the divider, escaped without quoting", '\0', '\0', false, "a\tb", 1, 2, nullptr, '\\'},
      {"an empty value alone, escaped without quoting", '\0', '\0', false, "", 0, 1, nullptr, '\\'},
      {"an empty value alone, escaped, with comments", '\0', '#', false, "", 0, 1,
       kCannotHoldEmptyLine, '\\'},
      {"a quote before an escaped divider", '"', '\0', false, "\"a\"\tb", 0, 2, nullptr, '\\'},
      {"a space where blanks divide, quoted", '"', '\0', false, "a b", 0, 2, nullptr, '\0', runs},
      {"a space where blanks divide, without quoting", '\0', '\0', false, "a b", 0, 2,
       kCannotHoldBlank, '\0', runs},
      {"an escaped TAB where blanks divide", '\0', '\0', false, "a\tb", 0, 2, nullptr, '\\', runs},
      {"an empty value between others where blanks divide", '\0', '\0', false, "", 0, 2,
       kCannotHoldEmptyBetween, '\0', runs},
      {"an empty last value where blanks divide", '\0', '\0', false, "", 1, 2, nullptr, '\0', runs},
      {"a leading blank, trimmed, quoted", '"', '\0', false, " a", 1, 2, nullptr, '\0', trim},
      {"a trailing blank, trimmed, without quoting", '\0', '\0', false, "a ", 1, 2,
       kCannotHoldEdgeBlank, '\0', trim},
      {"a quote, blanks and the divider, trimmed", '"', '\0', false, "a\" \tb", 1, 2,
       kCannotHoldQuoteBeforeDivider, '\0', trim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The grid gets settings but no rows, because the check is given the value, its column and the
    // field count as arguments.
    TStrGrid grid;
    grid.SetSepChar(c.quote);
    grid.SetCommentChar(c.comment);
    grid.SetQuotedLineBreaks(c.lineBreaks);
    grid.SetEscapeChar(c.escape);
    grid.SetBlankDivider(c.blanks.Runs);
    grid.SetTrimBlanks(c.blanks.Trim);
    // The texts, not their addresses: a literal may stand at another in
    // each part of the program.
    const char* const why = grid.CheckCell(c.text, c.col, c.fields);
    // Compares the verdict first; the reason is compared below when both sides have one, so a
    // wrong verdict is reported once.
    EXPECT_EQ(why == nullptr, c.why == nullptr);
    if (why != nullptr && c.why != nullptr) {
      EXPECT_STREQ(why, c.why);
    }
  }

  // The seed is fixed and the values are drawn with the remainder operator, so each run tries the
  // same 6000 combinations.
  std::mt19937 random(11);
  // The letter t is here for the escape character: a backslash followed by t in a value must come
  // back as two characters, not as a TAB. The array has no terminating NUL, so sizeof gives
  // exactly the ten characters.
  const char alphabet[] = {'a', ',', '"', '#', '\r', '\n', ' ', '\t', '\\', 't'};
  for (int i = 0; i < 6000; ++i) {
    const char divider = random() % 3 == 0 ? '\t' : ',';
    const char quote = random() % 4 == 0 ? '\0' : '"';
    // The comment character may coincide with the quote, the divider or the escape character, so
    // that clashes between the roles are tried too.
    const char comments[] = {'\0', '#', '"', divider, '\\'};
    const char comment = comments[random() % 5];
    const bool lineBreaks = random() % 2 == 0;
    const char escape = random() % 3 == 0 ? '\\' : '\0';
    const int fields = 1 + static_cast<int>(random() % 2);
    const int col = static_cast<int>(random() % static_cast<unsigned>(fields));
    // One draw picks the rule, so Runs and Trim are not set together here.
    const auto blankRule = random() % 3;  // none, runs, trimmed
    const TBlankRules blanks{blankRule == 1, blankRule == 2};
    std::string text;
    for (int n = static_cast<int>(random() % 5); n > 0; --n)
      text += alphabet[random() % sizeof alphabet];
    // std::to_string prints the characters as numbers, which keeps a TAB or NUL readable in the
    // trace. Quote and escape need just 0 or 1, as each has a single value besides NUL.
    SCOPED_TRACE(::testing::PrintToString(text) + " divider " + std::to_string(divider) +
                 " quote " + std::to_string(quote != '\0') + " comment " + std::to_string(comment) +
                 " line breaks " + std::to_string(lineBreaks) + " escape " +
                 std::to_string(escape != '\0') + " field " + std::to_string(col) + " of " +
                 std::to_string(fields) + " blank rule " + std::to_string(blankRule));
    // Writer, reader and checker must share one dialect, or a difference would come from the
    // settings and not from the value.
    const auto configure = [&](TStrGrid& grid) {
      grid.SetDivChar(divider);
      grid.SetSepChar(quote);
      grid.SetCommentChar(comment);
      grid.SetQuotedLineBreaks(lineBreaks);
      grid.SetEscapeChar(escape);
      grid.SetBlankDivider(blanks.Runs);
      grid.SetTrimBlanks(blanks.Trim);
    };
    TStrGrid grid;
    configure(grid);
    // Row 0 serves as a plain header that fixes the column count, and the value under test goes
    // into row 1. With two fields its neighbour is h, so an empty value does not leave the line
    // empty.
    FillGrid(grid, TRows(2, std::vector<std::string>(static_cast<std::size_t>(fields), "h")));
    grid.SetCells(col, 1, text);
    TStrGrid again;
    configure(again);
    // Stays false when the load throws. The row count matters as well as the text: a line taken
    // for a comment, for instance, would leave one row instead of two.
    bool same = false;
    try {
      Load(again, Save(grid));  // the saved file's own reading
      same = again.GetRowCount() == 2 && again.GetColCount() == fields &&
             again.GetCells(col, 1) == text;
    } catch (const EInOutError&) {
      // A quote left open: not the value either.
    }
    // A fresh grid again, so the verdict cannot lean on stored cells. Comparing the two booleans
    // fails a check that is too strict as well as one that is too lenient.
    TStrGrid checker;
    configure(checker);
    EXPECT_EQ(checker.CheckCell(text, col, fields) == nullptr, same);
  }
}

TEST_F(GridFileTest, SaveToAnUnwritablePathRaisesTheIoError) {
  TStrGrid grid;
  FillGrid(grid, {{"a"}});
  const std::string path = PathOf("no-such-dir/x.txt");
  // FAIL records the failure and returns from the test, so a save that raises nothing cannot pass
  // unnoticed.
  try {
    grid.SaveToFile(path);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.GetMessage(), "Cannot create file '" + path + "': No such file or directory");
    EXPECT_EQ(e.GetErrorCode(), ENOENT);
  }
}

// A random cell from bytes that matter to the format: dividers, quote
// characters, line breaks and other control bytes, high bytes, letters.
std::string RandomCell(std::mt19937& random, char divider, char quote) {
  // An array of single characters, so sizeof is 13 and the NUL counts as an ordinary entry.
  static const char kPool[] = {'a',  'b',    ' ',    '\0',   '\x01', '\x1A', '\r',
                               '\n', '\x7F', '\x80', '\xA0', '\xE9', '\xFF'};
  // Both bounds are inclusive. The standard does not fix how a distribution maps its numbers, so
  // the same seed may give other cells with another standard library.
  std::uniform_int_distribution<int> length(0, 6), pick(0, 20);
  std::string cell;
  for (int n = length(random); n > 0; --n) {
    const int p = pick(random);
    // Of the 21 values of p, 0 to 3 give the quote, 4 to 6 the divider and 7 to 20 the pool. The
    // remainder by 13 reaches every pool entry, and LF twice: at p = 7 and at p = 20.
    cell.push_back(p < 4   ? quote
                   : p < 7 ? divider
                           : kPool[static_cast<std::size_t>(p) % sizeof kPool]);
  }
  return cell;
}

// What a saved cell reads back as: line breaks become spaces.
std::string AsReadBack(std::string cell) {
  // CR and LF are replaced one by one, so the length stays the same and a CR LF pair becomes two
  // spaces.
  for (char& c : cell)
    if (c == '\r' || c == '\n') c = ' ';
  return cell;
}

// The documented limit: a quote character directly before the divider.
bool HasQuoteBeforeDivider(const std::string& cell, char divider, char quote) {
  // Written as i + 1 < size() because size() - 1 would wrap around for an empty cell. A quote at
  // the very end of a cell is not counted, so such cells stay in the test.
  for (std::size_t i = 0; i + 1 < cell.size(); ++i)
    if (cell[i] == quote && cell[i + 1] == divider) return true;
  return false;
}

TEST_F(GridFileTest, SavedRandomGridsReadBackCellForCell) {
  struct Setting {
    char divider, quote;
    bool winText;
  };
  // The entries with winText false also send the high bytes through the code page conversion on
  // the way out and back.
  const Setting settings[] = {
      {'\t', '"', true}, {'\t', '"', false}, {';', '\'', false}, {',', '"', true}};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Forty seeds over four settings give each setting ten grids; seed 1 starts with the second
    // entry.
    const Setting& s = settings[seed % std::size(settings)];
    SCOPED_TRACE(testing::Message() << "seed " << seed << " divider " << int(s.divider));
    std::mt19937 random(seed);
    const int cols = std::uniform_int_distribution<int>(1, 5)(random);
    const int rows = std::uniform_int_distribution<int>(1, 30)(random);
    TStrGrid grid;
    grid.SetDivChar(s.divider);
    grid.SetSepChar(s.quote);
    grid.SetWinText(s.winText);
    FillGrid(grid, TRows(static_cast<std::size_t>(rows),
                         std::vector<std::string>(static_cast<std::size_t>(cols))));
    TRows expected(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        std::string cell;
        // Draws again until the cell is free of the one sequence the format cannot carry; changing
        // the cell instead would skew the mix.
        do cell = RandomCell(random, s.divider, s.quote);
        while (HasQuoteBeforeDivider(cell, s.divider, s.quote));
        grid.SetCells(c, r, cell);
        expected[static_cast<std::size_t>(r)].push_back(AsReadBack(cell));
      }
    const std::string path = PathOf("random.txt");
    grid.SaveToFile(path);
    // The reading grid needs the same divider, quote and code page setting before it loads, as
    // these decide how the bytes are split and converted.
    TStrGrid back;
    back.SetDivChar(s.divider);
    back.SetSepChar(s.quote);
    back.SetWinText(s.winText);
    back.LoadFromFile(path);
    ASSERT_EQ(RowsOf(back), expected);
  }
}

// A grid large enough to be read in parallel and saved in several rounds of
// threads comes back byte for byte, an edit in its middle included.
TEST_F(GridFileTest, LargeGridSavesBackByteForByte) {
  // With six-digit numbers a line is 33 bytes, which makes a file of about 9.8 million bytes.
  constexpr int kRows = 300000;
  std::string text;
  std::string expected;
  for (int r = 0; r < kRows; ++r) {
    const std::string number = std::to_string(r);
    const std::string line =
        "row " + number + "\t" + std::string(20, static_cast<char>('a' + r % 26)) + "\r\n";
    text += line;
    // Row 150000 is the edited one: its twenty letters g give way to changed, so the saved file is
    // 13 bytes shorter than the loaded one and all later rows move.
    expected += r == kRows / 2 ? "row " + number + "\tchanged\r\n" : line;
  }
  TStrGrid grid;
  Load(grid, text);
  ASSERT_EQ(grid.GetRowCount(), kRows);
  grid.SetCells(1, kRows / 2, "changed");
  const std::string saved = Save(grid);
  ASSERT_EQ(saved.size(), expected.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of several megabytes;
  // the size check before it reports lost or extra bytes by number.
  EXPECT_TRUE(saved == expected);
}

}  // namespace
