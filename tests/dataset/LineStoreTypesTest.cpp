// Typed fields (FieldTypes): the fields a table gets, the values they read
// from the texts of the file (null for what does not read), the canonical
// texts an edit writes while every text nobody set stays byte for byte, the
// errors of a FieldTypes that does not fit the table, and InferFieldTypes.
#include <cmath>

#include "LineStoreTestSupport.h"
#include "host/db/DBErrors.h"
#include "host/db/Fields.h"

using testing::ElementsAre;

namespace {

class LineStoreTypesTest : public LineStoreTest {
 public:
  void SetTypes(const std::string& lines) {
    TStringList list;
    list.SetText(lines);
    Table().SetFieldTypes(list);
  }
  // Each field's value as a variant's text, "null" for a null one.
  std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (int f = 0; f < Table().GetFieldCount(); ++f) {
      const Variant v = Table().GetFields().GetField(f)->GetAsVariant();
      values.push_back(VarIsNull(v) ? "null" : VarToStr(v));
    }
    return values;
  }
};

#if LST_HOST_VERSION >= 4
const char* const kBig = "Big=Largeint\n";
#else
const char* const kBig = "";
#endif

const std::vector<std::string> kTyped = {
    "Id\tPrice\tOk\tDay\tAt\tBig\tNote",
    "1\t1.50\tyes\t2024-02-29\t2024-02-29 13:45\t9007199254740993\tfirst",
    "-2\t-0\tFALSE\t2024-03-01\t2024-03-01T00:00:05\t-1\t",
    "NA\tn/a\t\t2024-02-30\t2024-03-01 25:00\t12abc\tthird",
    " 7 \t1e308\t1\t 2024-01-01 \t2024-01-01\t9223372036854775807\tx",
};

}  // namespace

// Each typed column gets its field class; a typed value reads from the text
// in its plain form, and a text not of the form (or empty) is null.
TEST_F(LineStoreTypesTest, TypedFieldsReadTheirTextsAsValues) {
  SetTypes(std::string("Id=Integer\nprice=Float\nOk = boolean\nDay=Date\nAt=DateTime\n") + kBig);
  OpenLines(kTyped);
  EXPECT_EQ(Field("Id").GetDataType(), ftInteger);
  EXPECT_EQ(Field("Price").GetDataType(), ftFloat);
  EXPECT_EQ(Field("Ok").GetDataType(), ftBoolean);
  EXPECT_EQ(Field("Day").GetDataType(), ftDate);
  EXPECT_EQ(Field("At").GetDataType(), ftDateTime);
  EXPECT_EQ(Field("Note").GetDataType(), ftString);
#if LST_HOST_VERSION >= 4
  EXPECT_EQ(Field("Big").GetDataType(), ftLargeint);
  const char* big[] = {"9007199254740993", "-1", "null", "9223372036854775807"};
#else
  const char* big[] = {"9007199254740993", "-1", "12abc", "9223372036854775807"};
#endif
  const std::vector<std::vector<std::string>> expected = {
      {"1", "1.5", "True", "2024-02-29", "2024-02-29 13:45:00", big[0], "first"},
      {"-2", "0", "False", "2024-03-01", "2024-03-01 00:00:05", big[1], "null"},
      {"null", "null", "null", "null", "null", big[2], "third"},
      {"7", "1E308", "True", "2024-01-01", "2024-01-01", big[3], "x"},
  };
  int r = 0;
  for (Table().First(); !Table().GetEof(); Table().Next(), ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Values(), expected[static_cast<std::size_t>(r)]);
  }
  // The slots are wide enough for every canonical text of the type.
  Table().First();
  Table().Edit();
  Field("Id").SetAsInteger(-2147483647 - 1);
  Field("Price").SetAsFloat(-2.2250738585072014e-308);
  Field("Ok").SetAsBoolean(false);
  EXPECT_EQ(Values()[0], "-2147483648");
  EXPECT_EQ(Field("Price").GetAsFloat(), -2.2250738585072014e-308);
  EXPECT_EQ(Values()[2], "False");
  Table().Cancel();
}

// An edit writes each value it sets as its canonical text; every other text
// of the record, typed or not, is written back byte for byte.
TEST_F(LineStoreTypesTest, AnEditWritesCanonicalTextsAndKeepsUntouchedOnes) {
  SetTypes("Id=Integer\nPrice=Float\nOk=Boolean\nDay=Date\nAt=DateTime\n");
  OpenLines({"Id\tPrice\tOk\tDay\tAt\tNote", "007\t1.50\tYes\t2024-02-29\t2024-02-29T13:45\ta",
             "2\t2.50\tno\t\tNA\tb"});
  Table().First();
  Table().Edit();
  Field("Note").SetAsString("edited");  // every typed text of this record stays
  Table().Post();
  Table().Next();
  Table().Edit();
  Field("Id").SetAsInteger(-12);
  Field("Price").SetAsFloat(0.1 + 0.2);
  Field("Ok").SetAsBoolean(true);
  Field("Day").SetAsDateTime(EncodeDate(2024, 12, 31));
  Field("At").SetAsString("");  // null: the empty text
  Table().Post();
  Table().Append();
  Field("Price").SetAsFloat(1e21);
  Field("Day").SetAsString("2025-01-02");
  Field("At").SetAsDateTime(EncodeDate(2025, 1, 2) + EncodeTime(3, 4, 5, 250));
  Table().Post();
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")),
            "Id\tPrice\tOk\tDay\tAt\tNote\r\n"
            "007\t1.50\tYes\t2024-02-29\t2024-02-29T13:45\tedited\r\n"
            "-12\t0.30000000000000004\ttrue\t2024-12-31\t\tb\r\n"
            "\t1e+21\t\t2025-01-02\t2025-01-02 03:04:05.250\t\r\n");
}

// A pasted cell longer than its field's slot widens the slot and reads
// whole. Should a cell ever stand longer than its slot all the same (here
// put into the grid behind the table's back), the typed field reads null,
// never the number its first bytes make.
TEST_F(LineStoreTypesTest, ALongTypedTextReadsWholeOrNotAtAll) {
  SetTypes("Qty=Integer\n");
  OpenLines({"Qty", "1"});
  Clip("00000000000000012345\r\n");
  Table().PasteFromClipboard();
  EXPECT_EQ(Field("Qty").GetAsInteger(), 12345);
  TLineStoreProbe::Grid(Table()).SetCells(0, 0, std::string(40, '0') + "7");
  Table().First();
  EXPECT_TRUE(Field("Qty").GetIsNull());
}

// A value that has no plain form is refused, not stored as a text that
// would read back as null.
TEST_F(LineStoreTypesTest, AFloatWithoutAPlainFormIsRefused) {
  SetTypes("Price=Float\n");
  OpenLines({"Price", "1"});
  Table().Edit();
  EXPECT_EQ(RaisedMessage([&] { Field("Price").SetAsFloat(INFINITY); }),
            "'INF' is not a valid value for field 'Price'");
  EXPECT_EQ(Field("Price").GetAsFloat(), 1.0);
}

// A FieldTypes that does not fit the table fails the open, quoting the line;
// nothing is open afterwards. While the table is open it cannot change.
TEST_F(LineStoreTypesTest, FieldTypesThatDoNotFitFailTheOpen) {
  struct Case {
    const char* types;
    const char* message;
  };
  const Case cases[] = {
    {"Prize=Float\n", "FieldTypes line 'Prize=Float': the table has no field 'Prize'"},
    {"Price=Money\n",
     "FieldTypes line 'Price=Money': 'Money' is no type (String, Integer, Largeint, Float, "
     "Boolean, Date, DateTime)"},
    {"Price\n", "FieldTypes line 'Price': a line is Name=Type"},
    {"Price=Float\nprice=String\n",
     "FieldTypes line 'price=String': field 'Price' is given a type already"},
#if LST_HOST_VERSION < 4
    {"Price=Largeint\n",
     "FieldTypes line 'Price=Largeint': Largeint fields need the version-4 host"},
#endif
  };
  const std::string file = WriteLines({"Name\tPrice", "a\t1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types);
    TLineStore table(nullptr);
    table.SetFileName(file);
    TStringList types;
    types.SetText(c.types);
    table.SetFieldTypes(types);
    EXPECT_EQ(RaisedMessage([&] { table.Open(); }), c.message);
    EXPECT_FALSE(table.GetActive());
  }
  // Blank lines say nothing; a name and a type may stand with spaces.
  SetTypes("\n Price = Float \n\n");
  Table().SetFileName(file);
  Table().Open();
  EXPECT_EQ(Field("Price").GetDataType(), ftFloat);
  EXPECT_EQ(RaisedMessage([&] { SetTypes(""); }), SLstpkgActive);
  EXPECT_EQ(Table().GetFieldTypes().GetCount(), 3);
}

// The narrowest type every value of a column reads as; empty values say
// nothing, and a column of them is String.
TEST_F(LineStoreTypesTest, InferFieldTypesFindsTheNarrowestType) {
  OpenLines({"Int\tFloat\tMixed\tDay\tWhen\tFlag\tNone\tText\tBig\tNA\tBits",
             "1\t1.5\t1\t2024-01-31\t2024-01-31\ttrue\t\tx\t1\t1.5\t1",
             "-2\t2\t2.5\t2024-02-01\t2024-02-01 10:00\tNO\t\t1\t9223372036854775807\tNA\t0",
             "\t\t\t\t\t\t\t\t\t\t",
             " 30 \t1e5\tx\t2024-02-02\t2024-02-02T11:30:15\tYes\t\t2\t-3\tnull\t1"});
#if LST_HOST_VERSION >= 4
  const char* big = "Big=Largeint";
#else
  const char* big = "Big=String";  // a Float would round its digits
#endif
  EXPECT_THAT(
      Table().InferFieldTypes(),
      ElementsAre("Int=Integer", "Float=Float", "Mixed=String", "Day=Date", "When=DateTime",
                  "Flag=Boolean", "None=String", "Text=String", big, "NA=String", "Bits=Integer"));
  // Texts that say a value is missing count as empty when asked; the first
  // rows alone may decide.
  EXPECT_EQ(Table().InferFieldTypes(0, true)[9], "NA=Float");
  EXPECT_EQ(Table().InferFieldTypes(2)[2], "Mixed=Float");
  // It changes nothing.
  EXPECT_EQ(Field("Int").GetDataType(), ftString);
}

// InferTypes: the open types every field FieldTypes does not name by its
// values (texts that say a value is missing count as empty), and the filter
// in force compares those values. FieldTypes stays as it was.
TEST_F(LineStoreTypesTest, InferTypesTypesTheFieldsAtTheOpen) {
  SetTypes("Code=String\n");
  Table().SetInferTypes(true);
  Table().SetFilterText("Depth > 9");
  Table().SetFiltered(true);
  OpenLines({"Code\tDepth\tDay", "1\t18.7\t2024-01-01", "2\tNA\t", "3\t9.5\t2024-01-03"});
  EXPECT_EQ(Field("Code").GetDataType(), ftString);  // named, so not inferred
  EXPECT_EQ(Field("Depth").GetDataType(), ftFloat);
  EXPECT_EQ(Field("Day").GetDataType(), ftDate);
  EXPECT_EQ(Rows(), (TRows{{"1", "18.7", "2024-01-01"}, {"3", "9.5", "2024-01-03"}}));
  EXPECT_EQ(TLineStoreProbe::SlotSizes(Table()), (std::vector<int>{9, 29, 15}));
  EXPECT_EQ(Table().GetFieldTypes().GetText(), "Code=String\r\n");
  EXPECT_EQ(RaisedMessage([&] { Table().SetInferTypes(false); }), SLstpkgActive);
}

// The way a host types an open table with one load: KeepData on, close, set
// FieldTypes, open, KeepData off. The grid is not read again, and the close
// still writes the file.
TEST_F(LineStoreTypesTest, TypingAnOpenTableKeepsItsGrid) {
  OpenLines({"Name\tQty", "a\t3", "b\t10"});
  const std::vector<std::string> lines = Table().InferFieldTypes();
  TLineStoreProbe::Grid(Table()).SetCells(1, 0, "4");  // a new read would give 3
  Table().SetKeepDataInMem(true);
  Table().Close();
  TStringList types;
  for (const std::string& line : lines) types.Add(line);
  Table().SetFieldTypes(types);
  Table().Open();
  Table().SetKeepDataInMem(false);
  EXPECT_EQ(Field("Qty").GetDataType(), ftInteger);
  EXPECT_EQ(Rows(), (TRows{{"a", "4"}, {"b", "10"}}));
  Table().Last();
  Table().Edit();
  Field("Qty").SetAsInteger(11);
  Table().Post();
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Name\tQty\r\na\t4\r\nb\t11\r\n");
  EXPECT_EQ(TLineStoreProbe::Grid(Table()).GetRowCount(), 0);  // KeepData is off again
}

// A Date or DateTime field given the pattern its column is written in reads
// those texts as dates, so that it compares, sorts and finds by date; a
// value set through it is written in the pattern, every other text stays
// as it stands, and a value the pattern cannot hold is refused.
TEST_F(LineStoreTypesTest, DatesAsWrittenReadAndWriteInTheFieldsPattern) {
  SetTypes("Day=Date(%d-%b-%y)\nAt = DateTime(%m/%d/%Y %I:%M %p)\n");
  Table().SetFilterText("Day >= '2003-09-01'");
  Table().SetFiltered(true);
  Table().SetIndexFieldNames("Day");
  OpenLines({"Day\tAt\tClose", "19-Sep-03\t09/19/2003 4:00 PM\t25.34",
             "2-Oct-03\t10/02/2003 09:30 am\t26.01", "29-Aug-03\t\t24.88", "29-SEP-03\tNA\t25.71",
             "31-Sep-03\t09/31/2003 1:00 PM\t0"});
  EXPECT_EQ(Field("Day").GetDataType(), ftDate);
  EXPECT_EQ(Field("At").GetDataType(), ftDateTime);
  // In date order, not in the order of the texts; 31-Sep-03 is no date
  // (null: first, and it passes no comparison), 29-Aug-03 is too early.
  EXPECT_EQ(Values(), (std::vector<std::string>{"2003-09-19", "2003-09-19 16:00:00", "25.34"}));
  EXPECT_EQ(Rows(), (TRows{{"2003-09-19", "2003-09-19 16:00:00", "25.34"},
                           {"2003-09-29", "", "25.71"},
                           {"2003-10-02", "2003-10-02 09:30:00", "26.01"}}));
  EXPECT_TRUE(Table().FindKey({"29-sep-03"}));
  EXPECT_EQ(Field("Close").GetAsString(), "25.71");
  // The slot holds every text of the pattern, the longest month name too.
  EXPECT_EQ(TLineStoreProbe::SlotSizes(Table())[0], 15);

  Table().Edit();
  Field("Day").SetAsDateTime(EncodeDate(2003, 9, 30));
  Field("At").SetAsDateTime(EncodeDate(2003, 9, 30) + EncodeTime(13, 5, 59, 0));
  Table().Post();
  Table().First();
  Table().Edit();
  // A century the two-digit year cannot say: refused, the text stays.
  EXPECT_EQ(RaisedMessage([&] { Field("Day").SetAsDateTime(EncodeDate(1950, 1, 2)); }),
            "'1950-01-02' is not a valid value for field 'Day'");
  Table().Cancel();
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")),
            "Day\tAt\tClose\r\n"
            "19-Sep-03\t09/19/2003 4:00 PM\t25.34\r\n"
            "2-Oct-03\t10/02/2003 09:30 am\t26.01\r\n"
            "29-Aug-03\t\t24.88\r\n"
            "30-Sep-03\t09/30/2003 01:05 PM\t25.71\r\n"
            "31-Sep-03\t09/31/2003 1:00 PM\t0\r\n");
}

// A pattern that cannot give a date, or one after a type that takes none,
// fails the open quoting the line; a '=' inside a pattern does not end the
// field's name.
TEST_F(LineStoreTypesTest, DatePatternsThatCannotGiveADateFailTheOpen) {
  struct Case {
    const char* types;
    const char* message;
  };
  const Case cases[] = {
      {"Day=Date(%d-%b)\n",
       "FieldTypes line 'Day=Date(%d-%b)': Date pattern '%d-%b': it gives no year (%Y or %y)"},
      {"Day=Date(%F %H)\n",
       "FieldTypes line 'Day=Date(%F %H)': Date pattern '%F %H': a date has no time of day "
       "('%H'); a DateTime field's pattern may have one"},
      {"Day=Integer(%d)\n",
       "FieldTypes line 'Day=Integer(%d)': 'Integer' takes no pattern (Date and DateTime do)"},
      {"Day=Date(%d-%b-%y\n",
       "FieldTypes line 'Day=Date(%d-%b-%y': a pattern stands in parentheses after Date or "
       "DateTime: Date(%d-%b-%y)"},
  };
  const std::string file = WriteLines({"Day\tNote", "19-Sep-03\tx"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types);
    TLineStore table(nullptr);
    table.SetFileName(file);
    TStringList types;
    types.SetText(c.types);
    table.SetFieldTypes(types);
    EXPECT_EQ(RaisedMessage([&] { table.Open(); }), c.message);
    EXPECT_FALSE(table.GetActive());
  }
  SetTypes("Day=Date(%Y=%m=%d)\n");
  OpenLines({"Day", "2003=09=19"});
  EXPECT_EQ(Values(), (std::vector<std::string>{"2003-09-19"}));
}
