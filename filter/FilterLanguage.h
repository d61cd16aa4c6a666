// Which filter language a text is read in.
//
// The classic language is the one every stored filter was written in: it
// keeps its meaning, its tree and its blob byte for byte. The extended one
// is a superset that a host opts into (TLineStore's ExtendedFilters):
//   - LIKE and NOT LIKE with '%' and '_' and an optional ESCAPE 'c',
//   - IN (c1, c2, ...) and NOT IN,
//   - under the filter options' partial compare, a '*' anywhere in a text
//     constant compared by = or <> with a string field (not only a
//     trailing one) stands for any run of characters,
//   - "]]" inside a bracketed name stands for one ']'.
// The extended language accepts what the classic one refuses, except for
// the stars: a text constant with a '*' that is not its last character
// (or with two at its end) matches differently in the two.
#pragma once

#include <cstdint>

enum TFilterLanguage : std::uint8_t {
  flClassic = 0,
  flExtended = 1,
};
