// Hints for filters that fail to compile: what the person who wrote one
// most likely meant, found from the text and the place where the parse
// stopped (FilterError.h). A host prints the message, the text with a caret
// under the place, and the hint; the component's messages stay as they are.
//
//   catch (const Exception& e) {
//     if (const TFilterErrorPlace* place = FilterErrorPlace(e)) {
//       const std::string hint = FilterHint(text, *place, fieldNames, flExtended);
//       ...
//
// The hints, the first that fits:
//   - the signs of other languages: "!=" for <>, "==" for =, "&&" and "||"
//     for AND and OR, "!" for NOT;
//   - a text in double quotes, which a filter writes in single ones;
//   - a quote inside a text that was not doubled ('it's');
//   - LIKE and IN in the classic language, which has neither;
//   - a field name that needs brackets (a '-', a blank, a '(' or a byte
//     beyond ASCII in it; a ']' in it written as "]]");
//   - an unknown field: the nearest field names, or, when none is near and
//     the word stands after a comparison sign, the word as a text in single
//     quotes.
//
// Threads: any; these are plain functions of their arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "filter/FilterError.h"
#include "filter/FilterLanguage.h"

// One hint for `text` failing at `place`, or an empty text when none fits.
// `fieldNames` are the dataset's (none: no hint that needs them).
[[nodiscard]] std::string FilterHint(std::string_view text, const TFilterErrorPlace& place,
                                     const std::vector<std::string>& fieldNames,
                                     TFilterLanguage language);

// At most `most` of `names` nearest to `name`, nearest first (then in their
// order): those within an edit distance of a third of the name's length
// (at least 1; ASCII case not counting) or that begin with it.
[[nodiscard]] std::vector<std::string> NearestNames(std::string_view name,
                                                    const std::vector<std::string>& names,
                                                    std::size_t most = 3);

// `name` as a filter writes it: bare when it is a word the lexer reads
// whole (and no keyword), else in brackets, each ']' doubled.
[[nodiscard]] std::string FilterFieldName(std::string_view name);
