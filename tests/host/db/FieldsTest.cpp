// Fields and field definitions: AsString of every field type through a
// record buffer, the native stored forms, range and conversion errors,
// FieldByName, binding of persistent fields, DatabaseError and Translate.
#include <gtest/gtest.h>

#include <cstring>

#include "host/db/Dbconsts.h"
#include "host/rtl/Convert.h"
#include "tests/host/db/DbTestUtil.h"

using Names = std::vector<std::string>;

namespace {

// A dataset "Typed" with one column of every type and one empty record,
// being edited.
class TypedTable : public ::testing::Test {
 protected:
  TMemDataSet ds;
  void SetUp() override {
    ds.SetName("Typed");
    ds.AddColumn("S", ftString, 5);
    ds.AddColumn("SI", ftSmallint);
    ds.AddColumn("I", ftInteger);
    ds.AddColumn("W", ftWord);
    ds.AddColumn("B", ftBoolean);
    ds.AddColumn("F", ftFloat);
    ds.AddColumn("C", ftCurrency);
    ds.AddColumn("BCD", ftBCD, 4);
    ds.AddColumn("D", ftDate);
    ds.AddColumn("T", ftTime);
    ds.AddColumn("DT", ftDateTime);
    ds.AddColumn("BY", ftBytes, 4);
    ds.AddColumn("VB", ftVarBytes, 6);
    ds.AddColumn("AI", ftAutoInc);
    ds.Open();
    // One row without values is needed because reads from an empty dataset answer false. Edit then
    // makes the active buffer writable, and every field starts out null.
    ds.AppendRecord({});
    ds.Edit();
  }
  // An unknown name raises EDatabaseError in FieldByName, so a typo in a test ends in an error,
  // not in a null dereference.
  TField& F(const char* name) { return *ds.FieldByName(name); }
};

}  // namespace

// The first pass reads each value back from the edit buffer, the second from the posted row. "S"
// is cut to its 5 declared characters. "BY" has a fixed width, so "ab" comes back padded to 4
// bytes, which is why its expected string is built with an explicit length; "VB" keeps the length
// it was given.
TEST_F(TypedTable, AsStringRoundTripsThroughTheRecord) {
  struct Case {
    const char* field;
    const char* className;
    std::string text;
    std::string expected;
  } cases[] = {
      {"S", "TStringField", "abcdefgh", "abcde"},
      {"SI", "TSmallintField", "-32768", "-32768"},
      {"I", "TIntegerField", "123456789", "123456789"},
      {"W", "TWordField", "65535", "65535"},
      {"B", "TBooleanField", "true", "True"},
      {"F", "TFloatField", "12.5", "12.5"},
      {"C", "TCurrencyField", "3.25", "3.25"},
      {"BCD", "TBCDField", "12.3456", "12.3456"},
      {"D", "TDateField", "2020-02-29", "2020-02-29"},
      {"T", "TTimeField", "13:45:10", "13:45:10"},
      {"DT", "TDateTimeField", "2021-03-04 05:06:07", "2021-03-04 05:06:07"},
      {"BY", "TBytesField", "ab", std::string("ab\0\0", 4)},
      {"VB", "TVarBytesField", "xyz", "xyz"},
      {"AI", "TAutoIncField", "7", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(F(c.field).GetClassName(), c.className);
    F(c.field).SetAsString(c.text);
    EXPECT_FALSE(F(c.field).GetIsNull());
    EXPECT_EQ(F(c.field).GetAsString(), c.expected);
  }
  // Post copies the edit buffer into the row. All columns are filled by now, so the second pass
  // also shows up a column that overwrote its neighbour.
  ds.Post();
  ds.First();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " after post");
    EXPECT_EQ(F(c.field).GetAsString(), c.expected);
  }
}

TEST_F(TypedTable, ValuesAreStoredInTheirNativeForm) {
  F("SI").SetAsString("-2");
  F("B").SetAsString("True");
  F("D").SetAsString("2020-02-29");
  F("T").SetAsString("00:00:01");
  F("DT").SetAsString("0001-01-02 00:00:00");
  F("BCD").SetAsString("1.5");
  // Large enough for the widest value read here, 8 bytes. It is reused without clearing, so each
  // GetData is asserted first: a failed read would leave the previous field's bytes to be
  // compared.
  alignas(8) char buffer[16] = {};
  ASSERT_TRUE(F("SI").GetData(buffer));
  std::int16_t si = 0;
  std::memcpy(&si, buffer, 2);
  EXPECT_EQ(si, -2);
  ASSERT_TRUE(F("B").GetData(buffer));
  std::uint16_t b = 0;
  std::memcpy(&b, buffer, 2);
  // A Boolean takes 16 bits in the record, and true is exactly 1.
  EXPECT_EQ(b, 1);
  ASSERT_TRUE(F("D").GetData(buffer));
  // The stored date is a day count in which 0001-01-01 is day 1; DateDelta shifts the TDateTime
  // day number to that start.
  std::int32_t day = 0;
  std::memcpy(&day, buffer, 4);
  EXPECT_EQ(day, 43890 + DateDelta);  // 2020-02-29 is day 43890 of TDateTime
  ASSERT_TRUE(F("T").GetData(buffer));
  std::int32_t ms = 0;
  std::memcpy(&ms, buffer, 4);
  // Times are milliseconds since midnight, so one second gives 1000.
  EXPECT_EQ(ms, 1000);
  ASSERT_TRUE(F("DT").GetData(buffer));
  double dtms = 0;
  std::memcpy(&dtms, buffer, 8);
  // Date and time together are milliseconds in a double: 0001-01-02 is day 2, so 2 * 86400000 =
  // 172800000, a whole number that a double holds exactly.
  EXPECT_EQ(dtms, 2.0 * MSecsPerDay);
  ASSERT_TRUE(F("BCD").GetData(buffer));
  std::int64_t bcd = 0;
  std::memcpy(&bcd, buffer, 8);
  // The value is an integer scaled by 10000, so 1.5 is stored as 15000.
  EXPECT_EQ(bcd, 15000);
  // The size in the record exceeds the declared one: 5 characters take 6 bytes, and 6 variable
  // bytes take 8.
  EXPECT_EQ(F("S").GetDataSize(), 6);
  EXPECT_EQ(F("VB").GetDataSize(), 8);
}

TEST_F(TypedTable, EmptyTextClearsAndBadValuesAreRefused) {
  // A value goes in first, so that the null below comes from the empty text and not from the
  // untouched record.
  F("I").SetAsString("5");
  F("I").SetAsString("");
  EXPECT_TRUE(F("I").GetIsNull());
  EXPECT_EQ(F("I").GetAsString(), "");
  EXPECT_TRUE(VarIsNull(F("I").GetAsVariant()));
  struct Case {
    const char* field;
    const char* text;
    std::string message;
  } cases[] = {
      {"SI", "40000",
       "Typed: 40000 is not a valid value for field 'SI': the range is -32768 to 32767"},
      {"W", "-1", "Typed: -1 is not a valid value for field 'W': the range is 0 to 65535"},
      {"B", "maybe", "Typed: 'maybe' is not a valid value for field 'B'"},
  };
  // None of these fields has held a value yet, so null afterwards proves that the refused value
  // was not written. Stored unchecked in 16 bits, 40000 would read back as -25536 and -1 as 65535.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    try {
      F(c.field).SetAsString(c.text);
      FAIL() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
    }
    EXPECT_TRUE(F(c.field).GetIsNull());
  }
  // Text that is no number at all fails in the conversion, with a different exception class from
  // the range errors above.
  EXPECT_THROW(F("I").SetAsString("abc"), EConvertError);
  F("SI").SetAsVariant(Variant(12));
  EXPECT_EQ(F("SI").GetAsInteger(), 12);
  F("F").SetAsFloat(0.25);
  EXPECT_EQ(F("F").GetAsString(), "0.25");
}

TEST_F(TypedTable, LocateComparesByValueForTypedFields) {
  F("I").SetAsInteger(42);
  F("D").SetAsString("2001-02-03");
  ds.Post();
  EXPECT_TRUE(ds.Locate("I", Variant(42), 0));
  // The text "42" matches the stored integer 42, since the comparison is by value and not by
  // variant type.
  EXPECT_TRUE(ds.Locate("I", Variant("42"), 0));
  EXPECT_FALSE(ds.Locate("I", Variant(41), 0));
  EXPECT_TRUE(ds.Locate("D", Variant::FromDate(StrToDate("2001-02-03")), 0));
  EXPECT_TRUE(ds.Locate("SI", Variant::Null(), 0));  // a field without value
}

TEST_F(MemTable, FieldByNameIgnoresCaseAndNamesTheDatasetWhenMissing) {
  ds->AddColumn("name", ftString, 3);  // a second field of the same name
  OpenWith({"A"});
  // Both "Name" and "name" match when case is ignored; the field with the lowest index wins.
  EXPECT_EQ(ds->FieldByName("NAME")->GetIndex(), 0);
  EXPECT_EQ(ds->FindField("city"), ds->GetFields().GetField(1));
  EXPECT_EQ(ds->FindField("Nope"), nullptr);
  EXPECT_EQ(ds->GetFieldCount(), 3);
  struct Case {
    const char* dataSetName;
    std::string message;
  } cases[] = {{"Mem1", "Mem1: Field 'Nope' not found"},
               {"", "TMemDataSet: Field 'Nope' not found"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Without a name, the message falls back to the class name of the dataset.
    ds->SetName(c.dataSetName);
    try {
      (void)ds->FieldByName("Nope");
      FAIL() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
    }
  }
}

TEST_F(MemTable, DisplayNameIsTheLabelWhileOneIsSet) {
  OpenWith({"A"});
  TField& field = *ds->FieldByName("Name");
  EXPECT_EQ(field.GetDisplayLabel(), "");
  EXPECT_EQ(field.GetDisplayName(), "Name");
  field.SetDisplayLabel("Full name");
  EXPECT_EQ(field.GetDisplayName(), "Full name");
  field.SetDisplayLabel("Given name");
  EXPECT_EQ(field.GetDisplayLabel(), "Given name");
  field.SetDisplayLabel("");  // none again: the field name shows
  EXPECT_EQ(field.GetDisplayName(), "Name");
}

TEST_F(MemTable, DefaultFieldsAreNumberedFromTheirDefinitions) {
  OpenWith({"A"});
  EXPECT_EQ(ds->GetFieldDefs().GetCount(), 2);
  EXPECT_EQ(ds->GetFieldDefs().Find("city").GetFieldNo(), 2);
  EXPECT_EQ(ds->GetFieldDefs().IndexOf("Nope"), -1);
  // This reference is valid only until the Close below, which destroys the default fields.
  const TField& city = *ds->FieldByName("City");
  // Field numbers count from 1, while indexes count from 0; number 0 is left to mean that a field
  // has no column.
  EXPECT_EQ(FieldNoOf(city), 2);
  EXPECT_EQ(city.GetDataType(), ftString);
  EXPECT_EQ(city.GetDataSet(), ds.get());
#if LST_HOST_VERSION >= 4
  EXPECT_EQ(city.GetSize(), 10);
#else
  EXPECT_EQ(city.Size, 10);
#endif
  ds->Close();
  EXPECT_EQ(ds->GetFieldCount(), 0);  // the default fields went with the close
}

TEST_F(MemTable, PersistentFieldsBindByNameAndKind) {
  TField& name = ds->AddField("name", ftString, 10, fkData);
  TField& calc = ds->AddField("Calc", ftString, 10, fkCalculated);
  TField& look = ds->AddField("Look", ftInteger, 0, fkLookup);
  OpenWith({"A"});
  EXPECT_EQ(ds->GetFieldCount(), 3);  // no default fields beside persistent ones
  EXPECT_EQ(FieldNoOf(name), 1);
  // Calculated and lookup fields have no column behind them and keep number 0, which makes the
  // dataset's record reads and writes skip them.
  EXPECT_EQ(FieldNoOf(calc), 0);
  EXPECT_EQ(FieldNoOf(look), 0);
  EXPECT_EQ(calc.GetIndex(), 1);
  EXPECT_EQ(calc.GetFieldKind(), fkCalculated);
  EXPECT_EQ(Cur(), "A");
  EXPECT_THROW(calc.SetFieldKind(fkData), EDatabaseError);  // not while open
  ds->Close();
  // Closing unbinds the field but does not destroy it, because the dataset owns its persistent
  // fields beyond the close.
  EXPECT_EQ(FieldNoOf(name), 0);
  EXPECT_EQ(ds->GetFieldCount(), 3);
}

TEST_F(MemTable, PersistentFieldOfTheWrongTypeFailsTheOpen) {
  // Both fields are wrong, but the open stops at the first: "Name" has another type than its
  // column, and "Other" has no column.
  ds->AddField("Name", ftInteger, 0, fkData);
  ds->AddField("Other", ftString, 4, fkData);
  Fill({"A"});
  try {
    ds->Open();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(),
              "Mem1: Type mismatch for field 'Name': the field is Integer, its definition String");
  }
  EXPECT_FALSE(ds->GetActive());
  // The failed open must leave no record buffer allocated.
  EXPECT_EQ(*ds->LiveBuffers, 0);
  // Detaching the field lets the next open get as far as "Other". The dataset's own list still
  // owns the object, so nothing is freed here.
  ds->FieldByName("Name")->SetDataSet(nullptr);
  try {
    ds->Open();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), "Mem1: Field 'Other' not found");
  }
}

TEST(DatabaseErrorTest, RaisesWithTheComponentNameInFront) {
  TMemDataSet named;
  named.SetName("Table1");
  struct Case {
    std::function<void()> raise;
    std::string message;
  } cases[] = {
    {[] { DatabaseError("No Records"); }, "No Records"},
    {[] { DatabaseErrorFmt("Field '%s' is odd", {"X"}); }, "Field 'X' is odd"},
#if LST_HOST_VERSION >= 4
    {[&] { DatabaseError("No Records", &named); }, "Table1: No Records"},
    {[&] {
       DatabaseErrorFmt("%s and %s", {"a", "b"}, &named);
     },
     "Table1: a and b"},
    {[] { DatabaseError("plain", nullptr); }, "plain"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      // The calls are wrapped in lambdas so that each one raises inside this try block.
      c.raise();
      FAIL() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
    }
  }
}

TEST(TranslateTest, CopiesTheTextAndAnswersItsLength) {
  TMemDataSet ds;
  // The filler shows whether the terminating zero is written: without it the result would read
  // "abczzzz".
  char out[8] = "zzzzzzz";
  EXPECT_EQ(ds.Translate("abc", out, true), 3);
  EXPECT_STREQ(out, "abc");
  char same[] = "\xE9t\xE9";
  // Source and destination are the same buffer here, and the bytes above 0x7F must come through
  // unchanged. The returned length leaves out the terminator.
  EXPECT_EQ(ds.Translate(same, same, false), 3);
  EXPECT_STREQ(same, "\xE9t\xE9");
}
