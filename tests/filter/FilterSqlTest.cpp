// The query a filter becomes for another engine: the reader of the file and
// the WHERE clause, written out for the shapes whose meaning is easy to get
// wrong (two-valued logic over typed cells, the prefix and the stars, the
// escapes of LIKE, NULL as the empty text, the written order, the literals
// of each engine). Whether the engine then counts what the table counts is
// the DuckDB run of tests/tools/SqlEngineTest.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "FilterTestDataSet.h"
#include "FilterTestSupport.h"
#include "filter/FilterSql.h"
#include "host/rtl/Locale.h"

namespace {

using ::testing::HasSubstr;

// The columns most tests here filter on. Two are texts, so that a field can be compared with
// another field byte by byte; the typed ones need their cells converted before a comparison by
// value.
std::vector<TTestField> TableFields() {
  return {{"Name", ftString, 20}, {"City", ftString, 20}, {"Qty", ftInteger},
          {"Price", ftFloat},     {"Day", ftDate},        {"Paid", ftBoolean}};
}

// One filter and the condition expected for it. The where member is a std::string because several
// conditions are put together around the long kQty expression.
struct TSqlCase {
  const char* name;
  const char* filter;
  TFilterOptions options;
  TSqlEngine engine;
  std::string where;  // the WHERE clause's condition
};

// Parses the text and writes its tree as a query. The same options go to the parser and to the
// writer, so both read the filter alike, and the parser stays alive until the query is finished
// because the writer works on its nodes.
std::string Query(TFilterTestDataSet& ds, const std::string& text, TFilterOptions options,
                  TSqlEngine engine, const TSqlFile& file = {}) {
  TFakeExprParser parser(&ds, text, options, flExtended);
  return FilterSqlQuery(ds, {parser.GetNodes(), options, true, flExtended}, file, engine);
}

// Cuts the condition out of a query. "\nWHERE " is 7 characters and the closing ";\n" is 2: in
// "abc\nWHERE (x);\n", 15 long, the match is at 3, and 15 - 3 - 7 - 2 leaves the 3 characters
// "(x)". The WHERE that drops comment lines is indented, so it does not match.
std::string Where(const std::string& query) {
  const std::size_t at = query.rfind("\nWHERE ");
  if (at == std::string::npos) return "(no WHERE)";
  return query.substr(at + 7, query.size() - at - 7 - 2);  // without ";\n"
}

// The value of an integer cell, or NULL if it has none: " 12 " gives 12, while "12a" and the empty
// cell fail the pattern and fall out of the CASE. TRY_CAST gives NULL, not an error, for digits
// beyond the range of INTEGER.
const char* const kQty =
    "CASE WHEN regexp_full_match(\"Qty\", ' *[+-]?[0-9]+ *') THEN TRY_CAST(trim(\"Qty\", ' ') AS "
    "INTEGER) END";

// SQL logic has three values and the filter's has two, hence the coalesce around typed
// comparisons. For an empty Qty, "Qty = 5" is NULL in SQL; coalesce makes it FALSE and NOT then
// makes it TRUE, so the row passes. Without it NOT would give NULL again and the row would be
// lost.
TEST(FilterSql, WritesTheTablesMeaningOfEachShape) {
  const TFilterOptions noPartial = FilterOptionBit(foNoPartialCompare);
  // A std::string copy, since a string literal and a const char* cannot be joined with +.
  const std::string qty = kQty;
  // In '5%_\*' only the last star is special: it becomes %, and the three characters before it get
  // a backslash, giving 5\%\_\\%. A filter's own escape character is rewritten to the backslash
  // too. NULL is taken out of an IN list and tested as an empty cell, because a NULL inside SQL's
  // IN matches nothing. Spark's RLIKE accepts a match anywhere in the text, so its pattern is
  // anchored with ^ and \z, where DuckDB's regexp_full_match needs no anchors.
  const TSqlCase cases[] = {
      {"texts byte by byte", "Name = 'Jo'", 0, seDuckDB, "(\"Name\" = 'Jo')"},
      {"the written order", "'b' < Name", 0, seDuckDB, "('b' < \"Name\")"},
      {"two fields", "Name >= City", 0, seDuckDB, "(\"Name\" >= \"City\")"},
      {"a trailing star is a prefix", "Name = 'Jo*'", 0, seDuckDB,
       "(\"Name\" LIKE 'Jo%' ESCAPE '\\')"},
      {"a prefix escapes LIKE's own characters", "Name <> '5%_\\*'", 0, seDuckDB,
       "NOT (\"Name\" LIKE '5\\%\\_\\\\%' ESCAPE '\\')"},
      {"no partial compare: a star is a star", "Name = 'Jo*'", noPartial, seDuckDB,
       "(\"Name\" = 'Jo*')"},
      {"a lone star is a text", "Name = '*'", 0, seDuckDB, "(\"Name\" = '*')"},
      {"stars anywhere", "Name = '*ss*'", 0, seDuckDB, "(\"Name\" LIKE '%ss%' ESCAPE '\\')"},
      {"LIKE with its escape", "Name LIKE 'a!%_' ESCAPE '!'", 0, seDuckDB,
       "(\"Name\" LIKE 'a\\%_' ESCAPE '\\')"},
      {"NULL is the empty text", "City <> NULL", 0, seDuckDB, "(\"City\" <> '')"},
      {"NULL on a typed field too", "Qty = NULL", 0, seDuckDB, "(\"Qty\" = '')"},
      {"a typed cell without a value passes nothing", "Qty > 5", 0, seDuckDB,
       "coalesce(" + qty + " > 5, FALSE)"},
      {"so NOT of it passes", "NOT Qty = 5", 0, seDuckDB, "NOT (coalesce(" + qty + " = 5, FALSE))"},
      {"a constant on the left", "5 <= Qty", 0, seDuckDB, "coalesce(5 <= " + qty + ", FALSE)"},
      {"a typed field against a text field: texts, once a value", "Qty = Name", 0, seDuckDB,
       "(" + qty + " IS NOT NULL AND (\"Qty\" = \"Name\"))"},
      {"IN of texts, NULL and a pattern", "Name IN ('a', NULL, 'b*')", 0, seDuckDB,
       "((\"Name\" IN ('a', '')) OR (\"Name\" LIKE 'b%' ESCAPE '\\'))"},
      {"IN of values, NULL an empty cell", "Qty IN (1, NULL, 3)", 0, seDuckDB,
       "((\"Qty\" = '') OR coalesce(" + qty + " IN (1, 3), FALSE))"},
      {"a float as the double it reads as", "Price = 1.50", 0, seDuckDB,
       "coalesce(CASE WHEN regexp_full_match(\"Price\", ' *[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)"
       "([eE][+-]?[0-9]+)? *') THEN nullif(nullif(TRY_CAST(trim(\"Price\", ' ') AS DOUBLE), "
       "CAST('Infinity' AS DOUBLE)), CAST('-Infinity' AS DOUBLE)) END = CAST('1.5' AS DOUBLE), "
       "FALSE)"},
      {"a Boolean field alone", "Paid", 0, seDuckDB,
       "coalesce(CASE WHEN regexp_full_match(\"Paid\", ' *([Tt][Rr][Uu][Ee]|[Yy][Ee][Ss]|1) *') "
       "THEN TRUE WHEN regexp_full_match(\"Paid\", ' *([Ff][Aa][Ll][Ss][Ee]|[Nn][Oo]|0) *') THEN "
       "FALSE END, FALSE)"},
      {"a control character in DuckDB", "Name = 'a\tb'", 0, seDuckDB, "(\"Name\" = E'a\\tb')"},
      {"Spark's escapes", "Name = 'it''s\\'", 0, seSpark, "(`Name` = 'it\\'s\\\\')"},
      {"Spark's regular expressions", "Qty < 0", 0, seSpark,
       "coalesce(CASE WHEN `Qty` RLIKE '^ *[+-]?[0-9]+ *\\\\z' THEN try_cast(trim(BOTH ' ' FROM "
       "`Qty`) AS INT) END < 0, FALSE)"},
  };
  for (const TSqlCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFilterTestDataSet ds(TableFields());
    // Only the condition is compared here; the SELECT list and the reader are written out in
    // ReadsTheFileAsTheTableDoes.
    EXPECT_EQ(Where(Query(ds, c.filter, c.options, c.engine)), c.where);
  }
}

TEST(FilterSql, IgnoresTheCaseWithTheCodePagesOwnLetters) {
  // Code page 1252's upper case, as translate() pairs; the constant folded
  // here, the cell in the query.
  TFilterTestDataSet ds(TableFields());
  const std::string where =
      Where(Query(ds, "City = 'os*'", FilterOptionBit(foCaseInsensitive), seDuckDB));
  // Three fragments are checked because each translate() list goes on after z and Z with the code
  // page's other letters. The ASCII letters stand at the head of both lists, so each one pairs
  // with its capital by position.
  EXPECT_THAT(where, HasSubstr("(translate(\"City\", 'abcdefghijklmnopqrstuvwxyz"));
  EXPECT_THAT(where, HasSubstr("', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  // The constant 'os*' is already upper case when it is written, and its star has become the % of
  // a prefix.
  EXPECT_THAT(where, HasSubstr(") LIKE 'OS%' ESCAPE '\\')"));
}

TEST(FilterSql, ReadsTheFileAsTheTableDoes) {
  // The second column has no name, so the queries call it Field2, after its position.
  TFilterTestDataSet ds({{"Id", ftString, 5}, {"", ftString, 5}, {"Note", ftString, 5}});
  TSqlFile file;
  // The blank and the quote test how the path is written as a literal: DuckDB doubles the quote,
  // Spark puts a backslash before it.
  file.Path = "a b's.txt";
  file.Divider = ';';
  file.CommentChar = '#';
  file.LineEnd = "\n";
  file.SkipLines = 3;
  // Every column is read as text, so the types matter only in the condition. With null_padding a
  // short line gives NULL for its missing cells, and the inner SELECT turns these into '' so that
  // they compare as empty texts. DuckDB drops comment lines by testing the first column, while
  // Spark has a reader option for it. The double quote comes from the default of TSqlFile, as the
  // test has not set one yet.
  EXPECT_EQ(Query(ds, "Id = 'x'", 0, seDuckDB, file),
            "SELECT \"Id\",\n"
            "       \"Field2\",\n"
            "       \"Note\"\n"
            "FROM (\n"
            "  SELECT coalesce(\"Id\", '') AS \"Id\",\n"
            "         coalesce(\"Field2\", '') AS \"Field2\",\n"
            "         coalesce(\"Note\", '') AS \"Note\"\n"
            "  FROM read_csv('a b''s.txt',\n"
            "    delim = ';', quote = '\"', escape = '\"', header = false, skip = 3, new_line = "
            "'\\n',\n"
            "    encoding = 'latin-1', null_padding = true, allow_quoted_nulls = false, "
            "auto_detect = false,\n"
            "    columns = {'Id': 'VARCHAR', 'Field2': 'VARCHAR', 'Note': 'VARCHAR'})\n"
            "  WHERE NOT starts_with(coalesce(\"Id\", ''), '#')\n"
            ")\n"
            "WHERE (\"Id\" = 'x');\n");
  file.Quote = '\0';
  // Spark gets two statements: a temporary view that describes the file, then the SELECT that
  // reads from it.
  EXPECT_EQ(Query(ds, "Id = 'x'", 0, seSpark, file),
            "CREATE OR REPLACE TEMPORARY VIEW lstore_file (`Id` STRING, `Field2` STRING, `Note` "
            "STRING)\n"
            "USING csv\n"
            "OPTIONS (path 'a b\\'s.txt', sep ';', quote '\\u0000', escape '\\u0000', header "
            "'true', comment '#', encoding 'ISO-8859-1', multiLine 'false', mode 'PERMISSIVE');\n"
            "\n"
            "SELECT `Id`,\n"
            "       `Field2`,\n"
            "       `Note`\n"
            "FROM (\n"
            "  SELECT coalesce(`Id`, '') AS `Id`,\n"
            "         coalesce(`Field2`, '') AS `Field2`,\n"
            "         coalesce(`Note`, '') AS `Note`\n"
            "  FROM lstore_file\n"
            ")\n"
            "WHERE (`Id` = 'x');\n");
}

TEST(FilterSql, RefusesWhatTheReaderCannotBeTold) {
  TFilterTestDataSet ds(TableFields());
  TSqlFile file;
  // A byte above 0x7F is no ASCII character. The filter itself is an ordinary one, so the divider
  // alone causes the error.
  file.Divider = '\xA7';
  EXPECT_EQ(
      RaisedMessage<EFilterSqlError>([&] { (void)Query(ds, "Name = 'x'", 0, seDuckDB, file); }),
      "the divider is no ASCII character, which the engine's reader cannot be told");
  // Half a UTF-8 character matches, in the table, the bytes it has.
  const TCodePageScope utf8(65001);
  // 0xCF begins a two-byte character in UTF-8, but % follows it, so the pattern holds only half a
  // character. The default file is used again, which keeps the divider out of this check.
  EXPECT_EQ(
      RaisedMessage<EFilterSqlError>([&] { (void)Query(ds, "Name LIKE '\xCF%'", 0, seDuckDB); }),
      "'\xCF%' is no UTF-8 text, which the engine cannot compare");
}

}  // namespace
