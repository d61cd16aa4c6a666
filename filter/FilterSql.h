// A filter handed to another engine: the query that asks DuckDB or Spark
// the question a TLineStore's filter asks of its table file, with the same
// answer.
//
// The query reads the file with the engine's CSV reader, told the file's
// dialect (divider, quote, header, line end, comment lines, the code page),
// every column as text; the field types become casts that read exactly the
// plain forms a typed field reads (host/rtl/ValueText.h), a text that is not
// of the form being no value; and the filter becomes a WHERE clause with the
// table's own semantics:
//   - texts compare byte by byte (both engines' default, binary order of
//     UTF-8; in a single-byte code page each byte is read as the Latin-1
//     character of its value, whose order is the byte's);
//   - an empty field is the empty text (the engines' NULL of a missing or
//     empty field is made '' once), and the NULL constant is the empty text;
//   - a typed comparison whose cell holds no value is false, so that NOT
//     and <> keep the table's two-valued logic;
//   - the filter options: the case ignored through the code page's own
//     upper-case letters (translate with the table's pairs, not the
//     engine's upper(), which knows other letters), the trailing '*' as a
//     prefix, the stars, LIKE and IN of the extended language, as
//     dataset/internal/FilterPlan.h evaluates them.
//
//   TSqlFile file;
//   file.Path = "staff.txt";
//   file.SkipLines = 1;  // the header
//   TFakeExprParser parser(&table, "City = 'Oslo'", options, flExtended);
//   std::cout << FilterSqlQuery(table, {parser.GetNodes(), options, true, flExtended}, file,
//                               seDuckDB);
//
// What the engines read otherwise than the table (said in the README's
// "Tables larger than memory"): DuckDB refuses, with an error, bytes that are
// not UTF-8 in a UTF-8 table, mixed line ends, a record of more fields than
// the header and quotes that RFC 4180 does not allow; it takes a record whose
// first field is quoted and begins with the comment character for a comment
// line. A comparison of a Largeint and a Float field is made in doubles.
//
// Errors: EFilterSqlError for what the engine's reader cannot be told (a
// divider, quote or comment character beyond ASCII, a double-byte code
// page); the conversion errors of FilterConst.h for a constant that does not
// convert (as the table raises them).
// Threads: any, with the code page selected before (host/rtl/Locale.h).
#pragma once

#include <cstdint>
#include <string>

#include "filter/FilterLanguage.h"
#include "host/db/DBEnums.h"
#include "host/db/Dbcommon.h"
#include "host/rtl/Exceptions.h"

class TDataSet;

// The engine a query is written for.
enum TSqlEngine : std::uint8_t {
  seDuckDB,  // DuckDB's SQL: read_csv in the FROM clause
  seSpark,   // Spark SQL (3.4 or later): a temporary view over the csv source, then the query
};

// The table's file as the engine's reader must be told it.
struct TSqlFile {
  std::string Path;              // the file, as the engine opens it (relative: to its folder)
  char Divider = '\t';           // DivChar
  char Quote = '"';              // SepChar; '\0': no field is quoted
  char CommentChar = '\0';       // CommentChar; '\0': none
  bool HeaderLine = true;        // HeaderLine
  bool Oem = false;              // WinText false: the file is OEM text, the table's ANSI
  bool MultiLineFields = false;  // a quoted field runs over line ends
  std::string LineEnd = "\r\n";  // the file's line end: "\r\n", "\n" or "\r"
  int SkipLines = 0;             // lines before the first record: comments, the header
};

// The filter: its tree (nil: every record) and how the table reads it.
struct TSqlFilter {
  const TExprNode* Root = nullptr;
  TFilterOptions Options = 0;
  bool Apply = false;  // ApplyFilterOptions: the options count
  TFilterLanguage Language = flClassic;
};

// What a query cannot say.
class EFilterSqlError : public Exception {
 public:
  using Exception::Exception;
  ~EFilterSqlError() override;
};

// The complete query (for Spark two statements) that selects the records of
// `file` that pass the filter, each field as the table has it (a typed field
// as a value of its type, null where the table reads none), ending in ";"
// and a line end. The columns are the table's field definitions; the filter
// names the table's fields (a tree the parser made against `table`).
[[nodiscard]] std::string FilterSqlQuery(TDataSet& table, const TSqlFilter& filter,
                                         const TSqlFile& file, TSqlEngine engine);
