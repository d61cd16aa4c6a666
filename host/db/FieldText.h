// The values of typed fields as a delimited file holds them: a field value in
// its binary layout (host/db/Fields.h) read from, or written as, the plain
// text forms of host/rtl/ValueText.h. For the field types a table's columns
// may have: Integer, Largeint (version-4 host), Float, Boolean, Date and
// DateTime.
//
//   char text[kValueTextMax];
//   std::size_t n = 0;
//   if (WritePlainFieldText(ftFloat, &value, text, n)) use({text, n});
#pragma once

#include <cstddef>
#include <string_view>

#include "host/db/DBEnums.h"
#include "host/rtl/ValueText.h"

class TDatePattern;

// True for the field types above.
[[nodiscard]] bool HasPlainFieldText(TFieldType type) noexcept;
// The value of `text` in the binary layout of `type` into `data` (room for
// 8 bytes); false, with `data` untouched, when the text is empty or not of
// the type's form, or the type has no plain text.
[[nodiscard]] bool ReadPlainFieldText(TFieldType type, std::string_view text, void* data) noexcept;
// The canonical text of the value at `data` (the binary layout of `type`)
// into out[0, n) (room for kValueTextMax bytes). False when the value has
// no plain form (an infinite float or NaN, a date outside 0001-01-01 ..
// 9999-12-31) or the type has no plain text.
[[nodiscard]] bool WritePlainFieldText(TFieldType type, const void* data, char* out,
                                       std::size_t& n) noexcept;

// The same for a Date or DateTime field whose texts are written in
// `pattern` (host/rtl/DatePattern.h) instead of the plain form: the value
// of `text` read in it, and the value written in it into out[0, n) (room for
// pattern.GetMaxLength() bytes), false also for a value the pattern cannot
// write (a year outside the window of '%y'). Any other type reads and
// writes its plain text, as above.
[[nodiscard]] bool ReadPatternFieldText(TFieldType type, const TDatePattern& pattern,
                                        std::string_view text, void* data) noexcept;
[[nodiscard]] bool WritePatternFieldText(TFieldType type, const TDatePattern& pattern,
                                         const void* data, char* out, std::size_t& n) noexcept;
