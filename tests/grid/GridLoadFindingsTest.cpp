// Loading faults found by fuzzing, one test each, named after the fault.
#include <gtest/gtest.h>

#include <string>

#include "GridTestSupport.h"

namespace {

// A line-end byte set as the quote character was taken for an opening quote
// at the end of a line, and the scan for the line's end ran past the file's
// last byte (CR: on into the next line). Lines are cut before fields, so it
// quotes nothing.
TEST_F(GridFileTest, LineEndAsQuoteCharacterQuotesNothing) {
  for (const char quote : {'\n', '\r'}) {
    SCOPED_TRACE(static_cast<int>(quote));
    TStrGrid grid;
    grid.SetSepChar(quote);
    Load(grid, "a\t\rb\tc\r\nd\t");
    EXPECT_EQ(RowsOf(grid), (TRows{{"a", ""}, {"b", "c"}, {"d", ""}}));
  }
}

}  // namespace
