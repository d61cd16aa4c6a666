// The extended filters of a TLineStore (ExtendedFilters): which records LIKE,
// IN and stars anywhere keep, checked against the same predicate written in
// Python over the same file, and what switching the property does.
#include <stdio.h>

#include <sstream>

#include "LineStoreTestSupport.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Locale.h"

namespace {

class LineStoreExtendedFilterTest : public LineStoreTest {
 public:
  // The first field of every record in view, joined by blanks.
  std::string Firsts() {
    std::string ids;
    for (const auto& row : Rows()) ids += (ids.empty() ? "" : " ") + row.front();
    return ids;
  }
};

constexpr TFilterOptions CI = FilterOptionBit(foCaseInsensitive);
constexpr TFilterOptions NoPartial = FilterOptionBit(foNoPartialCompare);

// UTF-8, with letters beyond ASCII in every text field, '%', '_' and '*' in
// the notes, and Qty (Integer) and Started (Date) cells that are no values.
const char* const kPeopleFile =
    "Id\tName\tCity\tNote\tQty\tStarted\r\n"
    "1\tAnna Berg\tOslo\t5% off\t3\t2015-03-02\r\n"
    "2\tBruno Keller\tZ\xC3\xBCrich\tsnake_case\t10\t2012-09-17\r\n"
    "3\tCarla Mendes\tLisbon\t50%_done\t007\t2019-01-07\r\n"
    "4\t\xC3\x89va \xC3\x96"
    "berg\t\xC3\x96rebro\tit's\tNA\t2016-06-13\r\n"
    "5\tDmitri Ivanov\t\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\t\xD0\xBC\xD0\xB8\xD1\x80"
    "\t3\t\r\n"
    "6\tanna smith\toslo\ta*b\t-2\t2015-03-02\r\n"
    "7\tAna\tBergen\t*star\t12\t2018-11-05\r\n"
    "8\tZo\xC3\xAB \xC3\x85ngstr\xC3\xB6m\t\xC3\x85lesund\t100%\t \t2011-04-26\r\n"
    "9\tSven\tG\xC3\xB6teborg\t\t10\t2020-02-29\r\n"
    "10\tJo*\tOslo\tx_y%z\t3\t2021-06-07\r\n";

// Reads the file as UTF-8 TSV and prints, for each predicate (a Python
// expression over the row r, its values as texts), the Ids of the rows it
// holds for. num() and up() are the Integer field's value and the text in
// upper case.
const char* const kEvaluate = R"(import sys
lines = open(sys.argv[1], encoding='utf-8', newline='').read().split('\r\n')
header = lines[0].split('\t')
rows = [dict(zip(header, l.split('\t'))) for l in lines[1:] if l]
def num(s):
    try:
        return int(s)
    except ValueError:
        return None
def up(s):
    return s.upper()
for p in open(sys.argv[2], encoding='utf-8').read().split('\n'):
    if p:
        f = eval('lambda r: ' + p)
        print(' '.join(r['Id'] for r in rows if f(r)))
)";

struct Case {
  std::string Filter;
  TFilterOptions Options;
  std::string Python;
};

// Runs kEvaluate on `file` for each case's predicate: the Ids, one line a
// case.
std::vector<std::string> PythonIds(const std::string& file, const std::vector<Case>& cases,
                                   const std::string& script, const std::string& predicates) {
  std::string lines;
  for (const Case& c : cases) lines += c.Python + "\n";
  WriteFileBytes(predicates, lines);
  WriteFileBytes(script, kEvaluate);
  const std::string command = "python3 '" + script + "' '" + file + "' '" + predicates + "' 2>&1";
  std::vector<std::string> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = pclose(pipe);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  if (status != 0) out.insert(out.begin(), "python3 failed: " + text);
  return out;
}

}  // namespace

TEST_F(LineStoreExtendedFilterTest, KeepsTheRowsPythonKeepsForTheSamePredicate) {
  TCodePageScope utf8(65001);
  const std::vector<Case> cases = {
      {"Name LIKE 'A%'", 0, "r['Name'].startswith('A')"},
      {"Name LIKE '%an%'", 0, "'an' in r['Name']"},
      {"Name LIKE '_n%'", 0, "r['Name'][1:2] == 'n'"},
      {"Name LIKE '___'", 0, "len(r['Name']) == 3"},
      {"City LIKE '_r%'", 0, "r['City'][1:2] == 'r'"},  // one letter of two bytes
      {"Note LIKE '%!%%' ESCAPE '!'", 0, "'%' in r['Note']"},
      {"Note LIKE '%\\_%' ESCAPE '\\'", 0, "'_' in r['Note']"},
      {"Note LIKE '%!%!_%' ESCAPE '!'", 0, "'%_' in r['Note']"},
      {"Note NOT LIKE '%_%'", 0, "r['Note'] == ''"},
      {"Qty LIKE '0%'", 0, "r['Qty'].startswith('0')"},  // a typed field's text
      {"City IN ('Oslo', 'Bergen', 'Nowhere')", 0, "r['City'] in ('Oslo', 'Bergen')"},
      {"City NOT IN ('Oslo', NULL)", 0, "r['City'] not in ('Oslo', '')"},
      {"City IN ('oslo', '\xC3\xB6REBRO')", CI, "up(r['City']) in ('OSLO', '\xC3\x96REBRO')"},
      {"Qty IN (3, 10, 7)", 0, "num(r['Qty']) in (3, 10, 7)"},
      {"Qty NOT IN (3, NULL)", 0, "not (num(r['Qty']) == 3 or r['Qty'] == '')"},
      {"Started IN ('2015-03-02', '2020-02-29')", 0,
       "r['Started'] in ('2015-03-02', '2020-02-29')"},
      {"Started NOT IN ('2015-03-02')", 0, "r['Started'] != '2015-03-02'"},
      {"Name = '*an*'", 0, "'an' in r['Name']"},
      {"Name = '*berg'", 0, "r['Name'].endswith('berg')"},
      {"Name = 'A*a'", 0, "r['Name'].startswith('A') and r['Name'].endswith('a')"},
      {"Name <> '*e*'", 0, "'e' not in r['Name']"},
      {"City = 'Os*'", 0, "r['City'].startswith('Os')"},
      {"Note = '*'", 0, "r['Note'] == '*'"},
      {"Note = '**'", 0, "True"},
      {"Name = '*AN*'", CI, "'AN' in up(r['Name'])"},
      {"City = '*\xC3\x96R*'", CI, "'\xC3\x96R' in up(r['City'])"},
      {"Name LIKE '\xC3\xA9%'", CI, "up(r['Name']).startswith('\xC3\x89')"},
      {"City LIKE '%\xC3\xBC%'", CI, "'\xC3\x9C' in up(r['City'])"},
      {"Name = '*an*'", NoPartial, "r['Name'] == '*an*'"},
      {"Name = 'Jo*'", NoPartial, "r['Name'] == 'Jo*'"},
      {"Name IN ('Jo*', 'Ana')", 0, "r['Name'].startswith('Jo') or r['Name'] == 'Ana'"},
      {"Name IN ('*berg', 'sven')", CI,
       "up(r['Name']).endswith('BERG') or up(r['Name']) == 'SVEN'"},
  };
  const std::string file = WriteFile(kPeopleFile, "people.txt");
  const std::vector<std::string> expected =
      PythonIds(file, cases, PathOf("evaluate.py"), PathOf("predicates.txt"));
  ASSERT_EQ(expected.size(), cases.size()) << (expected.empty() ? "" : expected[0]);

  TStringList types;
  types.SetText("Qty=Integer\nStarted=Date\n");
  Table().SetFieldTypes(types);
  Table().SetApplyFilterOptions(true);
  Table().SetExtendedFilters(true);
  Table().SetFileName(file);
  Table().Open();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.Filter);
    Table().SetFiltered(false);
    Table().SetFilterOptions(c.Options);
    Table().SetFilterText(c.Filter);
    Table().SetFiltered(true);
    EXPECT_EQ(Firsts(), expected[i]);
  }
}

TEST_F(LineStoreExtendedFilterTest, SwitchingTheLanguageReadsTheFilterAgain) {
  Table().SetApplyFilterOptions(true);
  OpenLines({"N\tK", "pa\tx", "ap\ty", "*a\tz"});
  const std::string termination = SExprTermination;
  Table().SetFilterText("N = '*a'");
  Table().SetFiltered(true);
  EXPECT_EQ(Firsts(), "*a");  // the classic language: the text itself
  EXPECT_EQ(RaisedMessage([&] { Table().SetFilterText("N LIKE 'p%'"); }), termination);
  EXPECT_EQ(Table().GetFilterText(), "N = '*a'");

  Table().SetExtendedFilters(true);
  EXPECT_EQ(Firsts(), "pa *a");  // ends with a
  Table().SetFilterText("N LIKE 'p%' OR K IN ('z')");
  EXPECT_EQ(Firsts(), "pa *a");

  // Back to the classic language, which cannot read the text in force: it
  // stays, and so does the language.
  EXPECT_EQ(RaisedMessage([&] { Table().SetExtendedFilters(false); }), termination);
  EXPECT_TRUE(Table().GetExtendedFilters());
  EXPECT_EQ(Firsts(), "pa *a");

  // Unfiltered, the setting is recorded and the next switch-on reads in it.
  Table().SetFiltered(false);
  Table().SetFilterText("N = '*a'");
  Table().SetExtendedFilters(false);
  Table().SetFiltered(true);
  EXPECT_EQ(Firsts(), "*a");
}
