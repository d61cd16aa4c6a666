// Hints for wrong filters: each text fails at its place, and the hint says
// what its writer most likely meant; texts where no hint fits get none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestDataSet.h"
#include "FilterTestSupport.h"

namespace {

// The fields of a table like the ones the hints are for.
std::vector<TTestField> TableFields() {
  // The names mix plain ones with ones that need brackets: a hyphen, spaces, parentheses, a ] and
  // letters outside ASCII, given as UTF-8 bytes. The literal is split before its final "e" because
  // that letter is a hex digit and would otherwise be read as part of the \x9F escape.
  return {{"Id", ftString, 5},
          {"Name", ftString, 20},
          {"City", ftString, 10},
          {"Country", ftString, 10},
          {"eol-lts", ftString, 10},
          {"First Name", ftString, 10},
          {"Culmen Length (mm)", ftString, 5},
          {"Gr\xC3\xB6\xC3\x9F"
           "e",
           ftString, 5},
          {"a]b", ftString, 5}};
}

std::vector<std::string> Names(const std::vector<TTestField>& fields) {
  std::vector<std::string> names;
  for (const TTestField& f : fields) names.push_back(f.Name);
  return names;
}

// The three outcomes stay apart: "no error" for an accepted text, "no place" for an error without
// a position, and otherwise the hint, which may be empty. An expected "" therefore still proves
// that the text failed at a known place. The hint must get the same text that was parsed, as the
// place is a position in it.
std::string HintOf(TDataSet& ds, const std::vector<std::string>& names, const std::string& text,
                   TFilterLanguage language) {
  try {
    TFakeExprParser parser(&ds, text, 0, language);
  } catch (const Exception& e) {
    const TFilterErrorPlace* place = FilterErrorPlace(e);
    if (place == nullptr) return "no place: " + e.GetMessage();
    return FilterHint(text, *place, names, language);
  }
  return "no error";
}

TEST(FilterHint, SaysWhatAWrongFilterMostLikelyMeant) {
  struct Case {
    std::string Text;
    std::string Hint;
  };
  // The parse stops at the first error, so 'Contry' gets a hint and 'Nme' in the same text does
  // not. [first name] is found in spite of its case, which moves the error on to Cit. Oslo
  // resembles no field, so it is taken for a text without quotes.
  const std::vector<Case> cases = {
      {"City != 'Oslo'", "'not equal' is written <> in a filter"},
      {"!(City = 'Oslo')", "'not' is written NOT in a filter"},
      {"City == 'Oslo'", "'equal' is written with one = in a filter"},
      {"City = 'Oslo' && Id = '1'", "'and' is written AND in a filter"},
      {"City = 'Oslo' || Id = '1'", "'or' is written OR in a filter"},
      {"Country = \"US\"", "a text stands in single quotes in a filter: 'US'"},
      {"Country = \"it's\"", "a text stands in single quotes in a filter: 'it''s'"},
      {"Name = 'it's'", "a quote inside a text is doubled: 'it''s'"},
      {"eol-lts < '2020'", "a field name like this one is written in brackets: [eol-lts]"},
      {"First Name = 'x'", "a field name like this one is written in brackets: [First Name]"},
      {"Culmen Length (mm) > '40'",
       "a field name like this one is written in brackets: [Culmen Length (mm)]"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e = 'M'",
       "a field name like this one is written in brackets: [Gr\xC3\xB6\xC3\x9F"
       "e]"},
      {"[a]b] = 'x'", "a field name like this one is written in brackets: [a]]b]"},
      {"Ctiy = 'Oslo'", "did you mean City?"},
      {"Contry = 'US' OR Nme = 'x'", "did you mean Country?"},
      {"[first name] = 'x' and Cit = 'y'", "did you mean City?"},
      {"City = Oslo", "a text stands in single quotes in a filter: 'Oslo'"},
      {"Name = 'x' OR", ""},
      {"(City = 'Oslo'", ""},
  };
  const std::vector<TTestField> fields = TableFields();
  TFilterTestDataSet ds(fields);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(HintOf(ds, Names(fields), c.Text, flExtended), c.Hint);
  }
  // Without the field names, a name cut at a '-' is still seen as one.
  EXPECT_EQ(HintOf(ds, {}, "eol-lts < '2020'", flExtended),
            "a field name like this one is written in brackets: [eol-lts]");
  // The language matters to the hint: the classic parse stops at LIKE, and the answer names the
  // setting that allows it.
  EXPECT_EQ(HintOf(ds, Names(fields), "Name like 'py%'", flClassic),
            "LIKE belongs to the extended filters (ExtendedFilters)");
}

TEST(FilterHint, NearestNamesAndHowANameIsWritten) {
  const std::vector<std::string> names = {"City", "Country", "Id", "County", "Name"};
  // The nearest name comes first: Country lacks one letter in "Coutry", while County is two edits
  // away.
  EXPECT_EQ(NearestNames("Coutry", names), (std::vector<std::string>{"Country", "County"}));
  EXPECT_EQ(NearestNames("cit", names), (std::vector<std::string>{"City"}));
  EXPECT_EQ(NearestNames("Xyz", names), (std::vector<std::string>{}));
  // County begins with C too, but the limit of 2 keeps only the first two in the order of the
  // list.
  EXPECT_EQ(NearestNames("C", names, 2), (std::vector<std::string>{"City", "Country"}));
  EXPECT_EQ(FilterFieldName("City"), "City");
  EXPECT_EQ(FilterFieldName("eol-lts"), "[eol-lts]");
  EXPECT_EQ(FilterFieldName("or"), "[or]");
  EXPECT_EQ(FilterFieldName("1st"), "[1st]");
  // Each ] is doubled inside the brackets, so two become four. Brackets are also needed for a
  // keyword such as or, and for a name that starts with a digit.
  EXPECT_EQ(FilterFieldName("a]]b"), "[a]]]]b]");
}

}  // namespace
