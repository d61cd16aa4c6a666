// Settings that lstore takes from its command line (and the shell from its
// commands), and the parsers of their text forms.
//
//   ParseDivider("tab") == '\t'; ParseDivider(";") == ';'
//   ParseQuote("none") == '\0'
//   ParseOnOff("on") == true
//   ParseSortFields("City,-Name", "sort") == {{"City"}, {"Name", true}}
//
// Errors: EUsageError naming the option and the value, e.g.
//   "--divider wants one character, or tab, comma or semicolon: 'ab'"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/IndexFields.h"
#include "host/rtl/Exceptions.h"

// Wrong use of the command line: lstore ends with exit status 2.
class EUsageError : public Exception {
 public:
  using Exception::Exception;
  ~EUsageError() override;
};

// How a table's text is read (--from): raw, a table file as the divider,
// quote and the other settings describe it (the component's dialect); tsv,
// lstore's own TSV: TAB-divided, no quoting, backslash escapes (EscapeChar
// '\\'), every line a record, as lstore's tsv output writes it.
enum TReadForm : unsigned char { rfRaw, rfTsv };

// The format settings of the tables lstore opens. Each is set only when the
// user gave it, so that the table's own (or a form's stored) setting stays
// otherwise.
struct TTableSettings {
  std::optional<TReadForm> From;  // --from; FILE - is read as tsv unless said otherwise
  std::optional<char> Divider;    // --divider; the component's default is TAB
  bool BlankDivider = false;      // --divider blanks: runs of spaces and TABs (BlankDivider)
  bool Trim = false;              // --trim: blanks around values dropped (TrimBlanks)
  std::optional<char> Quote;      // --quote; '\0' for none
  bool Oem = false;               // --oem: the file is OEM text (WinText false)
  // --types: the FieldTypes lines, each ended by LF.
  std::optional<std::string> FieldTypes;
  bool InferTypes = false;  // --infer-types: the fields typed by their values (InferTypes)
  bool NoHeader = false;    // --no-header: HeaderLine false
  // --reformat: PreserveText false, every record written from its fields
  // (lstore's own default keeps the text of untouched records).
  bool Reformat = false;
  // --names: the ColumnNames lines, each ended by LF (and HeaderLine false).
  std::optional<std::string> ColumnNames;
  std::optional<char> Comment;  // --comment: CommentChar; '\0' for none
  // --line-end, as the LineEnd value it names ("leCRLF", "leLF",
  // "leAsRead"). A new table without it keeps the file's line ends.
  std::optional<std::string> LineEnd;
};

// `what` names the option in the message ("--divider", "divchar").
[[nodiscard]] char ParseDivider(std::string_view text, std::string_view what);
[[nodiscard]] char ParseQuote(std::string_view text, std::string_view what);
[[nodiscard]] bool ParseOnOff(std::string_view text, std::string_view what);
// "raw" or "tsv".
//   "--from wants raw or tsv: 'csv'"
[[nodiscard]] TReadForm ParseReadForm(std::string_view text, std::string_view what);
// "crlf", "lf" or "keep", as the LineEnd value it names.
//   "--line-end wants crlf, lf or keep: 'cr'"
[[nodiscard]] std::string ParseLineEnd(std::string_view text, std::string_view what);
// A count of records: a whole number from 0, digits only; a number beyond
// the largest int means no limit and is taken as that.
//   "--limit must be a whole number from 0"
[[nodiscard]] int ParseLimit(std::string_view text, std::string_view what);

// A size in bytes: digits, optionally followed by K, M or G (KiB, MiB, GiB);
// at least 1.
//   "--clipboard-limit wants a size in bytes, or with K, M or G: '1.5G'"
[[nodiscard]] std::size_t ParseByteCount(std::string_view text, std::string_view what);

// "Name=Type,Name=Type" -> "Name=Type\nName=Type\n" (FieldTypes' lines);
// every item needs a name and a '='; the types are the component's to check.
// A comma inside parentheses belongs to a date pattern ("Day=Date(%b %d, %Y)").
[[nodiscard]] std::string ParseFieldTypes(std::string_view text, std::string_view what);

// "A,\"B, C\",D" -> "A\nB, C\nD\n" (ColumnNames' lines): field names as
// the field lists of session/FieldList.h give them. EUsageError for an
// empty list or one that does not parse, and for a name that holds a line
// break.
[[nodiscard]] std::string ParseColumnNames(std::string_view text, std::string_view what);

// A sort order as the shell's sort takes a bare word, field names separated
// by commas, a '-' in front of a descending one, as the entries of the
// component's IndexFieldNames (host/db/IndexFields.h). EUsageError for an
// empty list or name, and for a name holding ';' (which IndexFieldNames
// cannot name). The command line's --sort takes the richer lists of
// session/FieldList.h.
[[nodiscard]] std::vector<TIndexFieldName> ParseSortFields(std::string_view text,
                                                           std::string_view what);

// Raises EUsageError when LST_THREADS is set to anything but a thread count
// (the library would take the machine's count instead, and the user's
// setting would go unnoticed). Unset or empty is the machine's count.
void CheckThreadsVariable();