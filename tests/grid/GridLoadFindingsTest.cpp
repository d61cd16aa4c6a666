// Loading faults found by fuzzing and by the thread checker, one test each,
// named after the fault.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "GridTestSupport.h"
#include "grid/internal/CellBlock.h"
#include "grid/internal/CellStore.h"
#include "grid/internal/FileLoader.h"
#include "grid/internal/QuoteScan.h"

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

// A part's text placed so that its last byte is the last one before a page
// that cannot be read: a load of a byte past the part's end faults at once,
// where in a load it would only read the next part's bytes while that part's
// thread packs them. The bytes before the text hold a line end, as a part
// after the first begins after one.
class TGuardedPart {
 public:
  explicit TGuardedPart(std::string_view text)
      : FPage(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
    void* const base =
        ::mmap(nullptr, 2 * FPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    FBase = static_cast<char*>(base);
    if (::mprotect(FBase + FPage, FPage, PROT_NONE) != 0) {
      const int error = errno;
      ::munmap(FBase, 2 * FPage);
      throw std::system_error(error, std::generic_category(), "mprotect");
    }
    std::memset(FBase, '\n', FPage);
    From = FPage - text.size();
    std::memcpy(FBase + From, text.data(), text.size());
  }
  TGuardedPart(const TGuardedPart&) = delete;
  TGuardedPart& operator=(const TGuardedPart&) = delete;
  ~TGuardedPart() { ::munmap(FBase, 2 * FPage); }

  [[nodiscard]] const char* Data() const noexcept { return FBase; }
  [[nodiscard]] std::size_t To() const noexcept { return FPage; }
  // The page as a loaded piece whose text ends with the part. It does not
  // own the mapping: the blocks that share it must go before this does.
  [[nodiscard]] std::shared_ptr<TTextPiece> Piece() const {
    std::shared_ptr<TTextPiece> piece(new TTextPiece, [](TTextPiece* p) {
      static_cast<void>(p->Bytes.release());  // the mapping is this object's
      delete p;
    });
    piece->Bytes.reset(FBase);
    piece->Size = FPage;
    return piece;
  }

  std::size_t From = 0;  // where the part's text begins

 private:
  std::size_t FPage;
  char* FBase = nullptr;
};

TRows RowsOf(const TCellStore& cells, int columns) {
  TRows rows;
  for (int i = 0; i < cells.GetCount(); ++i) {
    if (i % columns == 0) rows.emplace_back();
    rows.back().emplace_back(cells.View(i));
  }
  return rows;
}

// The field scan took sixteen bytes at a time up to 15 bytes past a part's
// end, into the next part, which another thread may be packing in place: a
// data race the thread checker caught now and then. Every scan that takes
// sixteen bytes at a time (a field's end, a line's end after a quoted field
// or before surplus fields, a side line, a line kept as read) meets the
// part's end here, and with quoted line breaks the pre-pass scans the part
// too.
TEST(LoaderPartTest, APartsFieldScanReadsNothingPastThePartsEnd) {
  struct Case {
    const char* name;
    std::string text;  // the part: it ends right after a line end
    int columns;
    bool lineBreaks;  // quoted fields may hold line breaks
    bool preserve;
    char comment;
    TRows rows;
  };
  const std::string longField(40, 'y');
  const Case cases[] = {
      {"a short last field", "id\tx\n", 2, false, false, '\0', {{"id", "x"}}},
      {"a last field longer than sixteen bytes",
       "1\t" + longField + "\n",
       2,
       false,
       false,
       '\0',
       {{"1", longField}}},
      {"a CR LF line end", "a\tb\r\n", 2, false, false, '\0', {{"a", "b"}}},
      {"a short record", "a\n", 3, false, false, '\0', {{"a", "", ""}}},
      {"a quoted first field", "\"q\"\tz\n", 2, false, false, '\0', {{"q", "z"}}},
      {"a quoted last field", "a\t\"b\"\"c\"\r\n", 2, false, false, '\0', {{"a", "b\"c"}}},
      {"an unclosed quote", "a\t\"b\n", 2, false, false, '\0', {{"a", "b"}}},
      {"surplus fields", "a\tb\tc\n", 1, false, false, '\0', {{"a"}}},
      {"a comment line last", "a\tb\n#note\n", 2, false, false, '#', {{"a", "b"}}},
      {"a line kept as read", "\"a\"\tb\n", 2, false, true, '\0', {{"a", "b"}}},
      {"a line break in a quoted field",
       "\"l1\nl2\"\tz\n",
       2,
       true,
       false,
       '\0',
       {{"l1\nl2", "z"}}},
      {"a line break in a quoted last field",
       "x\t\"y\r\ny\"\r\n",
       2,
       true,
       true,
       '\0',
       {{"x", "y\r\ny"}}},
      {"quoted line breaks allowed, none held", "x\t\"y\"\n", 2, true, false, '\0', {{"x", "y"}}},
      {"a line break in a surplus field", "a\t\"b\nc\"\n", 1, true, true, '\0', {{"a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TGuardedPart part(c.text);
    if (c.lineBreaks) {
      const TPartQuotes quotes =
          ScanPart(part.Data(), part.From, part.To(), {'\t', '"', c.comment});
      EXPECT_FALSE(quotes.OpenFromStart);
    }
    TLoadFormat format;
    format.QuotedLineBreaks = c.lineBreaks;
    format.Preserve = c.preserve;
    format.Comment = c.comment;
    TCellStore cells;
    SplitPart(format, part.Piece(), part.From, part.To(), c.columns, cells);
    EXPECT_EQ(RowsOf(cells, c.columns), c.rows);
  }
}

}  // namespace
