// ReadRecordTexts: the texts a host reads straight from the cells are the
// ones the fields' slots hold through the cursor and the record buffer, for
// every view (filtered, sorted), kind of field and range, a typed field's as
// the file wrote it; and reading moves nothing. ReadRecordSides: what the
// records' lines held beyond their fields.
#include "LineStoreTestSupport.h"

using testing::ElementsAre;

namespace {

class LineStoreReadTest : public LineStoreTest {
 public:
  void SetUp() override {
    LineStoreTest::SetUp();
    Table().SetName("Table1");
  }
  // The fields' texts of every record in view through the cursor, as a host
  // reads them one by one: a typed field's slot text (GetFieldText); a
  // string field's GetData up to its first zero byte, and when its cell has
  // one, the cell whole (at most the field's Size), which begins so.
  TRows CursorTexts(const std::vector<const TField*>& fields) {
    TRows rows;
    for (Table().First(); !Table().GetEof(); Table().Next()) {
      rows.emplace_back();
      for (const TField* field : fields) {
        std::string text;
        if (field->GetDataType() == ftString) {
          const auto size = static_cast<std::size_t>(FieldSizeOf(*field));
          std::vector<char> bytes(size + 1, '\0');
          if (field->GetData(bytes.data())) text = bytes.data();
          if (const int no = FieldNoOf(*field); no >= 1) {
            std::string cell = TLineStoreProbe::Grid(Table()).GetCells(
                no - 1, TLineStoreProbe::CursorRow(Table()));
            cell.resize(std::min(cell.size(), size));
            if (cell.find('\0') != std::string::npos) {
              EXPECT_EQ(cell.substr(0, cell.find('\0')), text);
              text = cell;
            }
          }
        } else {
          EXPECT_TRUE(Table().GetFieldText(*field, text));
        }
        rows.back().push_back(text);
      }
    }
    return rows;
  }
  // The same records through ReadRecordTexts.
  TRows Direct(int first, int count, const std::vector<const TField*>& fields,
               TLineStore::TTypedText typed = TLineStore::ttWritten) {
    class TCollect final : public TLineStore::TRecordTextSink {
     public:
      TCollect(TRows& rows, std::size_t fields) : FRows(rows), FFields(fields) {}
      void Record(const std::string_view* texts) override {
        FRows.emplace_back(texts, texts + FFields);
      }

     private:
      TRows& FRows;
      std::size_t FFields;
    };
    TRows rows;
    TCollect sink(rows, fields.size());
    Table().ReadRecordTexts(first, count, fields, sink, typed);
    return rows;
  }
  std::vector<const TField*> AllFields() {
    std::vector<const TField*> fields;
    for (int f = 0; f < Table().GetFieldCount(); ++f)
      fields.push_back(Table().GetFields().GetField(f));
    return fields;
  }
};

const std::vector<std::string> kMixed = {
    "A\tN\tF\tD\tB",
    std::string("a\0b\tx", 5) + "\t12\t1.50\t2024-05-17\tyes",
    "back\\slash tab\t\t-0\t\tNo",
    "x\tNA\t1e3\t2024-02-30\ttrue",
    "\t007\tabc\t1999-12-31\t",
    "long value of the column\t2147483647\t-2.5\t0001-01-01\t0",
};

}  // namespace

// Every view of an untyped and of a typed table: the whole of it, and a
// range of some fields in another order.
TEST_F(LineStoreReadTest, TextsAreThoseTheFieldsGiveThroughTheCursor) {
  struct Case {
    const char* name;
    const char* types;
    const char* filter;
    const char* sort;
  };
  const Case cases[] = {
      {"untyped", "", "", ""},
      {"typed", "N=Integer\nF=Float\nD=Date\nB=Boolean", "", ""},
      {"filtered", "N=Integer", "A <> 'x'", ""},
      {"sorted", "F=Float", "", "F DESC"},
      {"filtered and sorted", "", "B <> ''", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringList types;
    types.SetText(c.types);
    Table().SetFieldTypes(types);
    Table().SetFilterText(c.filter);
    Table().SetFiltered(*c.filter != '\0');
    Table().SetIndexFieldNames(c.sort);
    OpenLines(kMixed);
    const std::vector<const TField*> fields = AllFields();
    const TRows expected = CursorTexts(fields);
    const int count = Table().GetRecordCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(Direct(0, count, fields), expected);
    const TRows some = Direct(1, 2, {fields[4], fields[0], fields[4]});
    for (int r = 0; r < 2; ++r) {
      const auto& row = expected[static_cast<std::size_t>(r) + 1];
      EXPECT_EQ(some[static_cast<std::size_t>(r)],
                (std::vector<std::string>{row[4], row[0], row[4]}));
    }
    Table().Close();
  }
}

// ttCell: a typed field gives the text its value is read from, as the cell
// holds it ("No", "007"), and nothing when it has no value; string fields
// as ever.
TEST_F(LineStoreReadTest, CellTextsOfTypedFieldsAreTheCellsOwn) {
  TStringList types;
  types.SetText("N=Integer\nF=Float\nD=Date\nB=Boolean");
  Table().SetFieldTypes(types);
  OpenLines(kMixed);
  const std::vector<const TField*> fields = AllFields();
  const int count = Table().GetRecordCount();
  const TRows values = Direct(0, count, fields, TLineStore::ttValue);
  const TRows cells = Direct(0, count, fields, TLineStore::ttCell);
  const TRows grid = GridRows();
  ASSERT_EQ(cells.size(), values.size());
  for (std::size_t r = 0; r < cells.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(cells[r][0], values[r][0]);  // the string field
    for (std::size_t f = 1; f < fields.size(); ++f)
      EXPECT_EQ(cells[r][f], values[r][f].empty() ? "" : grid[r][f]);
  }
  EXPECT_THAT(cells[1], ElementsAre("back\\slash tab", "", "-0", "", "No"));
  EXPECT_THAT(values[1], ElementsAre("back\\slash tab", "", "-0", "", "false"));
  EXPECT_THAT(cells[3], ElementsAre("", "007", "", "1999-12-31", ""));
}

// Regression: a typed value nobody set was handed out in its canonical
// text (1.50 as 1.5, 007 as 7, yes as true, an unreadable NA as nothing),
// so hosts printed values that nobody changed changed. The text is the
// file's now; the value, for comparing and sorting, is still the type's. A
// value set through the field has its canonical text, in the record buffer
// before the post and in the cell after it.
TEST_F(LineStoreReadTest, TypedValuesNobodySetKeepTheirFileTexts) {
  TStringList types;
  types.SetText("N=Integer\nF=Float\nD=Date\nB=Boolean");
  Table().SetFieldTypes(types);
  OpenLines(kMixed);
  const std::vector<const TField*> fields = AllFields();
  const TRows texts = Direct(0, Table().GetRecordCount(), fields);
  for (std::size_t r = 1; r < kMixed.size(); ++r) {
    SCOPED_TRACE(r);
    std::vector<std::string> expected;
    std::string_view line = kMixed[r];
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;
         line.remove_prefix(tab + 1))
      expected.emplace_back(line.substr(0, tab));
    expected.emplace_back(line);
    expected.resize(fields.size());  // the first record has a field more: no cell
    EXPECT_EQ(texts[r - 1], expected);
  }
  // The first record: N "x" (null), F "12", D "1.50" (null), B "2024-05-17" (null).
  EXPECT_EQ(Table().FieldByName("F")->GetAsFloat(), 12.0);  // the value still the type's
  Table().Edit();
  Table().FieldByName("F")->SetAsFloat(2.5e0);
  std::string text;
  EXPECT_TRUE(Table().GetFieldText(*Table().FieldByName("F"), text));
  EXPECT_EQ(text, "2.5");
  EXPECT_TRUE(Table().GetFieldText(*Table().FieldByName("D"), text));
  EXPECT_EQ(text, "1.50");
  Table().Post();
  EXPECT_THAT(Direct(0, 1, {fields[2], fields[1]}).front(), ElementsAre("2.5", "x"));
  Table().Next();
  EXPECT_TRUE(Table().GetFieldText(*Table().FieldByName("F"), text));
  EXPECT_EQ(text, "-0");
  TStringField calc(nullptr);
  calc.SetFieldName("Calc");
  EXPECT_FALSE(Table().GetFieldText(calc, text));
  Table().Close();
}

// Short records and surplus fields: what a host needs to write records as the
// write-back does, and to show the fields beyond the header.
TEST_F(LineStoreReadTest, SidesOfTheRecordsInView) {
  class TCollect final : public TLineStore::TRecordSidesSink {
   public:
    void Record(const TLineStore::TRecordSides& sides) override {
      Rows.emplace_back(std::to_string(sides.OwnFields), std::string(sides.After));
    }
    std::vector<std::pair<std::string, std::string>> Rows;
  };
  Table().SetFilterText("A <> 'skip'");
  Table().SetFiltered(true);
  OpenLines({"A\tB\tC", "1", "skip\t2\t3\t4", "x\ty\tz\tmore\t\"q\tq\"", "5\t6"});
  TCollect sides;
  Table().ReadRecordSides(0, 3, sides);
  EXPECT_EQ(sides.Rows, (std::vector<std::pair<std::string, std::string>>{
                            {"1", ""}, {"0", "\tmore\t\"q\tq\""}, {"2", ""}}));
  const TSurplusSummary summary = Table().GetSurplusSummary();  // the file's, not the view's
  EXPECT_EQ(summary.Records, 2);
  EXPECT_EQ(summary.FirstLine, 3);
  EXPECT_EQ(summary.MostFields, 2);
  EXPECT_EQ(RaisedMessage([&] { Table().ReadRecordSides(2, 2, sides); }),
            "List index out of bounds (3)");
  Table().Close();
}

// Persistent fields: a Size shorter than the text cuts it as the field does,
// a calculated field (no column) reads empty, and each field reads its own
// column wherever it stands in the field list.
TEST_F(LineStoreReadTest, PersistentFieldsReadAsTheyDoThroughTheCursor) {
  TStringField calc(nullptr);
  calc.SetFieldName("Calc");
  calc.SetFieldKind(fkCalculated);
  calc.SetSize(5);
  calc.SetDataSet(&Table());
  TStringField n(nullptr);
  n.SetFieldName("N");
  n.SetSize(3);
  n.SetDataSet(&Table());
  TStringField a(nullptr);
  a.SetFieldName("A");
  a.SetSize(40);
  a.SetDataSet(&Table());
  OpenLines(kMixed);
  const std::vector<const TField*> fields = {&a, &calc, &n};
  EXPECT_EQ(Direct(0, Table().GetRecordCount(), fields), CursorTexts(fields));
  EXPECT_THAT(Direct(4, 1, fields).front(), ElementsAre("long value of the column", "", "214"));
  Table().Close();
}

// A host printed a value only up to a zero byte in it, and only its first
// 65,535 bytes: the texts are the cells whole.
TEST_F(LineStoreReadTest, ZeroByteAndLongValuesReachTheHostWhole) {
  const std::string nul("x\0y", 3);
  const std::string longValue = std::string(70000, 'v') + "tail";
  OpenLines({"A\tB", nul + "\t" + longValue});
  EXPECT_THAT(Direct(0, 1, AllFields()).front(), ElementsAre(nul, longValue));
  Table().Close();
}

// A range outside the records in view and another table's field are
// errors; reading leaves the cursor where it was.
TEST_F(LineStoreReadTest, ErrorsAndTheCursorStayingWhereItWas) {
  OpenLines(kMixed);
  Table().SetRecNo(3);
  const std::vector<const TField*> fields = AllFields();
  EXPECT_EQ(Direct(0, 5, fields).size(), 5u);
  EXPECT_TRUE(Direct(7, 0, fields).empty());
  EXPECT_EQ(Table().GetRecNo(), 3);
  EXPECT_EQ(RaisedMessage([&] { Direct(-1, 1, fields); }), "List index out of bounds (-1)");
  EXPECT_EQ(RaisedMessage([&] { Direct(5, 1, fields); }), "List index out of bounds (5)");
  EXPECT_EQ(RaisedMessage([&] { Direct(3, 3, fields); }), "List index out of bounds (5)");
  TLineStore other(nullptr);
  other.SetFileName(WriteLines({"Q", "1"}, "other.txt"));
  other.Open();
  EXPECT_EQ(RaisedMessage([&] { Direct(0, 1, {other.GetFields().GetField(0)}); }),
            "Field 'Q' is not a field of Table1");
  Table().Close();
  EXPECT_EQ(RaisedMessage([&] { Direct(0, 1, {}); }), "List index out of bounds (0)");
}
