// Filters on typed fields (values compared as values, nulls passing no
// comparison, constants converted when the filter is compiled) and the
// filter options under ApplyFilterOptions (case-insensitive texts, a
// trailing '*' as a prefix), with the list rebuilt when they change.
#include "LineStoreTestSupport.h"

using testing::ElementsAre;

namespace {

class LineStoreTypedFilterTest : public LineStoreTest {
 public:
  void SetUp() override {
    LineStoreTest::SetUp();
    TStringList types;
    types.SetText(
        "Amount=Integer\nPrice=Float\nOk=Boolean\nDay=Date\nAt=DateTime\nLow=Integer\n"
        "High=Float\n");
    Table().SetFieldTypes(types);
  }
  // The first field of every record in view with `filter` in force.
  std::vector<std::string> Passing(const std::string& filter) {
    Table().SetFilterText(filter);
    Table().SetFiltered(true);
    if (!Table().GetActive()) OpenLines(kLines);
    std::vector<std::string> firsts;
    for (const auto& row : Rows()) firsts.push_back(row.front());
    return firsts;
  }

  const std::vector<std::string> kLines = {
      "N\tAmount\tPrice\tOk\tDay\tAt\tLow\tHigh\tCity",
      "r0\t9\t1.5\ttrue\t2024-01-31\t2024-01-31 23:59\t1\t2\tOslo",
      "r1\t50000\t-0.5\tno\t2024-02-01\t2024-02-01 00:00\t5\t5.0\toslo",
      "r2\t50001\tNA\t\t2024-02-30\tNA\t7\t6.5\tBergen",
      "r3\t100000\t1e3\t1\t\t2024-02-01T12:00\t\t1\tOsl",
      "r4\tNA\t2\tFALSE\t2023-12-31\t\t3\t3\tOslo*",
  };
};

}  // namespace

// Values compare as values in the written order; a null value (an empty
// cell or one not of the type's form) passes no comparison, while "= NULL"
// tests for an empty text; a Boolean field alone is the test that it is
// true.
TEST_F(LineStoreTypedFilterTest, TypedFieldsCompareByValue) {
  struct Case {
    const char* filter;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"Amount > 50000", {"r2", "r3"}},  // as texts "9" and "NA" would pass, "100000" not
      {"Amount >= 50000", {"r1", "r2", "r3"}},
      {"50000 < Amount", {"r2", "r3"}},
      {"Amount <> 9", {"r1", "r2", "r3"}},
      {"Amount = '050000'", {"r1"}},
      {"Amount = NULL", {}},  // "NA" is no empty text
      {"Low = NULL", {"r3"}},
      {"Low <> NULL", {"r0", "r1", "r2", "r4"}},
      {"Price > 1", {"r0", "r3", "r4"}},
      {"Price < 0", {"r1"}},
      {"Price = '1.50'", {"r0"}},
      {"Price >= 1000", {"r3"}},
      {"Day >= '2024-02-01'", {"r1"}},
      {"Day < '2024-01-31'", {"r4"}},
      {"At >= '2024-02-01'", {"r1", "r3"}},
      {"At < '2024-02-01 00:00:01'", {"r0", "r1"}},
      {"Ok", {"r0", "r3"}},
      {"not Ok", {"r1", "r2", "r4"}},
      {"Ok = true", {"r0", "r3"}},
      {"Ok <> true", {"r1", "r4"}},
      {"Ok = 'False'", {"r1", "r4"}},
      {"Low < High", {"r0"}},
      {"Low = High", {"r1", "r4"}},  // an integer and a float of one value
      {"Amount > Price", {"r0", "r1", "r3"}},
      {"Day < At", {"r0"}},  // a date is its midnight
      {"Amount > 9 and City = 'oslo'", {"r1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(Passing(c.filter), c.rows);
  }
}

// The penguins' bill depth: as texts, "NA" passes "> 9" and "18.7" fails;
// as a Float field, every measured value counts and "NA" is null.
TEST_F(LineStoreTypedFilterTest, PenguinBillDepthCountsTheMeasuredValues) {
  const std::vector<std::string> penguins = {
      "species\tbill_depth_mm", "Adelie\t18.7",  "Adelie\tNA",   "Gentoo\t9.5",
      "Gentoo\t17.4",           "Chinstrap\tNA", "Chinstrap\t8", "Gentoo\t10"};
  TLineStore& untyped = Table();
  untyped.SetFieldTypes(TStringList());
  untyped.SetFilterText("bill_depth_mm > 9");
  untyped.SetFiltered(true);
  OpenLines(penguins);
  EXPECT_EQ(untyped.GetRecordCount(), 3);  // NA, 9.5, NA
  untyped.Close();
  TStringList types;
  types.Add("bill_depth_mm=Float");
  untyped.SetFieldTypes(types);
  untyped.Open();
  EXPECT_EQ(Rows(),
            (TRows{{"Adelie", "18.7"}, {"Gentoo", "9.5"}, {"Gentoo", "17.4"}, {"Gentoo", "10"}}));
}

// A constant that does not convert to its field's type fails the filter
// when it is compiled: the flag stays off and every record stays in view.
TEST_F(LineStoreTypedFilterTest, ConstantsThatDoNotConvertFailTheSwitchOn) {
  OpenLines(kLines);
  struct Case {
    const char* filter;
    const char* message;
  };
  const Case cases[] = {
      {"Amount > 2.5", "'2.5' is not a valid integer value"},
      {"Amount > 2147483648", "'2147483648' is not a valid integer value"},
      {"Price < 'x'", "'x' is not a valid floating point value"},
      {"Day > '2024'", "'2024' is not a valid date"},
      {"Ok = 'maybe'", "'maybe' is not a valid boolean value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Table().SetFilterText(c.filter);
    EXPECT_EQ(RaisedMessage([&] { Table().SetFiltered(true); }), c.message);
    EXPECT_FALSE(Table().GetFiltered());
    EXPECT_EQ(Table().GetRecordCount(), 5);
  }
}

// With ApplyFilterOptions the options change which rows pass; without it
// (the default) they do not.
TEST_F(LineStoreTypedFilterTest, ApplyFilterOptionsLetsTheOptionsWork) {
  const TFilterOptions ci = FilterOptionBit(foCaseInsensitive);
  const TFilterOptions literal = FilterOptionBit(foNoPartialCompare);
  struct Case {
    bool apply;
    TFilterOptions options;
    const char* filter;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {false, ci, "City = 'oslo'", {"r1"}},
      {true, ci, "City = 'oslo'", {"r0", "r1"}},
      {true, 0, "City = 'oslo'", {"r1"}},
      {false, 0, "City = 'Oslo*'", {"r4"}},
      {true, 0, "City = 'Oslo*'", {"r0", "r4"}},
      {true, literal, "City = 'Oslo*'", {"r4"}},
      {true, ci, "'OSL*' = City", {"r0", "r1", "r3", "r4"}},
      {true, 0, "City <> 'Osl*'", {"r1", "r2"}},
      {true, 0, "City = '*'", {}},  // a lone star is a value
      {false, ci, "City > 'n'", {"r1"}},
      {true, ci, "City > 'n'", {"r0", "r1", "r3", "r4"}},
      {true, ci, "Amount = 9", {"r0"}},  // typed fields are untouched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + (c.apply ? " applied" : "") + " options " +
                 std::to_string(c.options));
    Table().SetApplyFilterOptions(c.apply);
    Table().SetFilterOptions(c.options);
    EXPECT_EQ(Passing(c.filter), c.rows);
    Table().Close();
  }
}

// On an active filtered table, switching ApplyFilterOptions or changing the
// options it applies rebuilds the list and moves to the first record; the
// options alone, not applied, change nothing.
TEST_F(LineStoreTypedFilterTest, ChangingTheOptionsRebuildsTheList) {
  EXPECT_EQ(Passing("City = 'oslo*'"), (std::vector<std::string>{}));
  Table().SetFilterOptions(FilterOptionBit(foCaseInsensitive));
  EXPECT_EQ(Table().GetRecordCount(), 0);
  Table().SetApplyFilterOptions(true);
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 1, 4));
  Table().Last();
  Table().SetFilterOptions(FilterOptionBit(foCaseInsensitive) |
                           FilterOptionBit(foNoPartialCompare));
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(4));
  EXPECT_EQ(Current(), "r4");
  Table().SetApplyFilterOptions(false);
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre());
}
