// Tab completion of a shell line: what may stand in the word at the cursor.
// It knows nothing of terminals (the line editor calls it), so it can be
// checked on plain text.
//
// The first word completes to the names of the command table; a later word
// to what the command's arguments, as the table writes them, allow in that
// place: FIELD and EXPR to the table's field names, NAME to the bookmarks,
// and literal words (on|off, [ci], [-i]) to themselves. A field name that is
// not a plain word is offered as the shell reads it, [Culmen Length (mm)] (or
// "a]""b" when it holds a ']'); inside a filter expression, a name that is
// not a plain identifier is offered in brackets.
//
//   CompleteShellLine("get Ci", {{"City", "Country"}, {}})
//       == {4, {"City"}}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What completion may offer besides the commands and their literal words.
struct TCompletionSource {
  std::vector<std::string> FieldNames;  // of the open table
  std::vector<std::string> Bookmarks;   // kept by "bookmark NAME"
};

struct TCompletion {
  std::size_t From = 0;              // where the word at the cursor begins
  std::vector<std::string> Choices;  // what may replace [From, cursor), sorted
};

// `before` is the line up to the cursor. A choice matches when it (or the
// bare field name it writes) begins with the word typed so far, ASCII case
// ignored.
[[nodiscard]] TCompletion CompleteShellLine(std::string_view before,
                                            const TCompletionSource& source);

// The longest beginning that every choice shares (ASCII case ignored),
// spelt as in the first.
[[nodiscard]] std::string SharedBeginning(const std::vector<std::string>& choices);
