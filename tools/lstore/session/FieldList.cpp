// The field lists of lstore's options (see FieldList.h).
#include "tools/lstore/session/FieldList.h"

#include <algorithm>

#include "host/db/Fields.h"
#include "host/db/IndexFields.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/VisibleText.h"
#include "tools/lstore/session/Options.h"

namespace {

// Positions beyond this are refused as text, not counted: no table has
// that many fields.
constexpr int kMaxPosition = 1'000'000'000;

// The wording follows `use`, so that a message offers only the forms the option takes. The whole
// list is quoted, not just the item at fault.
[[noreturn]] void Bad(std::string_view what, TFieldListUse use, std::string_view text) {
  const char* wants = use == fuNames   ? "field names or \"quoted names\" separated by commas"
                      : use == fuOrder ? "field names, \"quoted names\" or positions (3, 4-6) "
                                         "separated by commas, '-' before a descending one"
                                       : "field names, \"quoted names\" or positions (3, 4-6) "
                                         "separated by commas";
  throw EUsageError(std::string(what) + " wants " + wants + ": '" + VisibleText(text) + "'");
}

// Empty text is not digits, so "3-", with nothing after its dash, is read as a name and not as an
// open range.
bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A position of at most 9 digits, from 1; 0 when `s` is none.
int PositionOf(std::string_view s) {
  // The limit of 9 digits also keeps the sum below within an int.
  if (!IsDigits(s) || s.size() > 9) return 0;
  int value = 0;
  for (const char c : s) value = value * 10 + (c - '0');
  return value <= kMaxPosition ? value : 0;
}

std::string FieldsText(int count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

}  // namespace

std::vector<TFieldItem> ParseFieldList(std::string_view text, std::string_view what,
                                       TFieldListUse use) {
  std::vector<TFieldItem> items;
  const std::size_t n = text.size();
  // An empty text is an empty list, not an error; empty items inside a list, as in "a,,b", are
  // refused.
  if (n == 0) return items;
  for (std::size_t i = 0;;) {
    TFieldItem item;
    // Only an order list reads a leading '-' as descending, so "-4-6" is there the range 4 to 6,
    // descending. In the other lists the dash stays part of the word, and "-4" is a name.
    if (use == fuOrder && i < n && text[i] == '-') {
      item.Descending = true;
      ++i;
    }
    if (i < n && text[i] == '"') {
      // A quoted name runs to the quote that no second quote follows.
      bool closed = false;
      // Commas inside the quotes belong to the name, and a doubled quote stands for one: "a""b"
      // gives a"b. After the closing quote `i` is at the comma or at the end; anything else there
      // is refused below.
      for (++i; i < n; ++i) {
        if (text[i] != '"') {
          item.Name += text[i];
        } else if (i + 1 < n && text[i + 1] == '"') {
          item.Name += '"';
          ++i;
        } else {
          closed = true;
          ++i;
          break;
        }
      }
      if (!closed || item.Name.empty() || (i < n && text[i] != ',')) Bad(what, use, text);
    } else {
      // Without a further comma, find answers npos, and the minimum makes that the end of the
      // text.
      const std::size_t end = std::min(text.find(',', i), n);
      const std::string_view word = text.substr(i, end - i);
      i = end;
      if (word.empty() || word.find('"') != std::string_view::npos) Bad(what, use, text);
      const std::size_t dash = word.find('-');
      const int first = PositionOf(word.substr(0, dash));
      const int last = dash == std::string_view::npos ? first : PositionOf(word.substr(dash + 1));
      // The form is settled before the values: digits, or digits on both sides of the first dash,
      // are positions, so "0" and "6-4" are errors and not names. "2020-x" has no digits after its
      // dash and is a name, and a list of names takes "3" as a name too.
      if (use != fuNames && IsDigits(word.substr(0, dash)) &&
          (dash == std::string_view::npos || IsDigits(word.substr(dash + 1)))) {
        // Digits are a position (or a range); a name of digits is quoted.
        if (first == 0 || last == 0 || last < first) Bad(what, use, text);
        item.First = first;
        item.Last = last;
      } else {
        item.Name = word;
      }
    }
    // IndexFieldNames separates its names by ';'.
    if (use == fuOrder && item.Name.find(';') != std::string::npos) Bad(what, use, text);
    items.push_back(std::move(item));
    if (i >= n) return items;
    ++i;  // the comma; an item must follow it
    // Refuses a comma at the very end, as in "a,".
    if (i == n) Bad(what, use, text);
  }
}

std::vector<TFieldItem> ExpandPositions(const std::vector<TFieldItem>& items,
                                        const TDataSet& table) {
  const int count = table.GetFieldCount();
  std::vector<TFieldItem> expanded;
  for (const TFieldItem& item : items) {
    if (!item.IsPosition()) {
      expanded.push_back(item);
      continue;
    }
    // Last is never below First, so testing it covers the range. The message names the first
    // position that is missing: in a table of 7 fields, 5-12 reports field 8 and 9-12 reports
    // field 9.
    if (item.Last > count) {
      throw Exception("There is no field " + std::to_string(std::max(item.First, count + 1)) +
                      ": the table has " + FieldsText(count));
    }
    // Each position becomes an item of its own with the direction of its range, so a descending
    // 4-6 gives three descending items in the order 4, 5, 6.
    for (int p = item.First; p <= item.Last; ++p) expanded.push_back({"", p, p, item.Descending});
  }
  return expanded;
}

std::string IndexFieldNamesOf(const std::vector<TFieldItem>& items, const TDataSet& table) {
  std::vector<TIndexFieldName> entries;
  for (const TFieldItem& item : ExpandPositions(items, table)) {
    // After the expansion an item is one name or one position, so First alone tells the field.
    // Positions count from 1 and GetField from 0.
    entries.push_back(
        {item.IsPosition() ? table.GetFields().GetField(item.First - 1)->GetFieldName() : item.Name,
         item.Descending});
  }
  return IndexFieldNamesText(entries);
}

std::vector<std::string> NamesOf(const std::vector<TFieldItem>& items) {
  std::vector<std::string> names;
  // An item that is a position has an empty Name and would add an empty string, so this suits
  // lists parsed with fuNames.
  for (const TFieldItem& item : items) names.push_back(item.Name);
  return names;
}
