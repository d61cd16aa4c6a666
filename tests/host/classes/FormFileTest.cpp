// Form streaming through the text format: round trips of every property
// kind, defined properties and byte strings; what is not written; Loaded and
// event binding after the whole form; damaged input.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/Filer.h"
#include "host/classes/FormFile.h"
#include "host/classes/PropInfo.h"
#include "host/classes/Stream.h"
#include "host/classes/StringList.h"
#include "host/rtl/Exceptions.h"

namespace {

// Both Loaded() overrides append here. SetUp empties it before each FormFileTest test, and
// ExpectReadError empties it again before its read, so the entries it checks come from that read
// alone.
std::vector<std::string> gLoadedLog;  // what each Loaded() saw, in call order

// The order must match the name list given to the Mode property, because an ordinal stands for its
// place in that list. Three names allow 0 to 2, so "Mode = 3" is the first ordinal refused.
enum TMode : std::uint8_t { mdOff, mdOn, mdAuto };

// A component with one published property of each kind and three defined
// properties: the string list's "Strings", "Sizes" (a list of lists of
// integers) and "Ignored" (declared without reader: its value is skipped).
class TFormThing : public TComponent {
 public:
  explicit TFormThing(TComponent* owner) : TComponent(owner) {}
  std::string GetClassName() const override { return "TFormThing"; }
  static const TPropList& PublishedProps() {
    // Built once, on first use, and shared by all instances. It starts as a copy of the TComponent
    // list, so that inherited properties such as Tag are streamed along with the ones added here.
    static const TPropList list = [] {
      TPropList l(TComponent::PublishedProps());
      // Reading goes through SetCount, so its check applies to values from the text as well. The
      // final 0 is the default, which keeps an untouched Count out of the output.
      l.Add(IntegerProp<TFormThing>("Count", &TFormThing::GetCount, &TFormThing::SetCount, 0));
      // No default is given here, so Divider is written even while it still holds its initial ','.
      l.Add(CharProp<TFormThing>(
          "Divider", [](const TFormThing& t) { return t.divider; },
          [](TFormThing& t, char c) { t.divider = c; }));
      l.Add(BooleanProp<TFormThing>(
          "Flag", [](const TFormThing& t) { return t.flag; },
          [](TFormThing& t, bool b) { t.flag = b; }, false));
      l.Add(StringProp<TFormThing>(
          "Caption", [](const TFormThing& t) { return t.caption; },
          [](TFormThing& t, const std::string& s) { t.caption = s; }, ""));
      l.Add(EnumProp<TFormThing>(
          "Mode", [](const TFormThing& t) { return t.mode; },
          [](TFormThing& t, TMode m) { t.mode = m; }, {"mdOff", "mdOn", "mdAuto"}, mdOff));
      // With an empty name list the value has no spelling and is streamed as a plain integer,
      // negative ones included: raw -3 becomes "Raw = -3".
      l.Add(EnumProp<TFormThing>(
          "Raw", [](const TFormThing& t) { return t.raw; }, [](TFormThing& t, int v) { t.raw = v; },
          {}, 0));
      // Hidden has no default; whether it is written depends on the Stored predicate set below.
      // FullForm sets flag together with hidden = 77, otherwise the 77 would be missing from the
      // text and the round trip would fail.
      TPropInfo hiddenProp = IntegerProp<TFormThing>(
          "Hidden", [](const TFormThing& t) { return t.hidden; },
          [](TFormThing& t, int v) { t.hidden = v; });
      // The predicate gets the base type. The downcast holds because this list is only returned by
      // TFormThing's own GetPropList.
      hiddenProp.Stored = [](const TPersistent& p) {
        return static_cast<const TFormThing&>(p).flag;
      };
      l.Add(std::move(hiddenProp));
      // An event is streamed as the name of its handler. The setter merely stores that name;
      // connecting it to something is left to the root's ResolveEvent.
      l.Add(EventProp<TFormThing>(
          "OnOpen", [](const TFormThing& t) { return t.onOpen; },
          [](TFormThing& t, const std::string& s) { t.onOpen = s; }));
      return l;
    }();
    return list;
  }
  const TPropList& GetPropList() const override { return PublishedProps(); }

  int GetCount() const { return count; }
  // Throws before count changes. The reader turns the exception into an EReadError with position,
  // component and property: "Count = -1" gives "Error reading Thing1.Count: Count must not be
  // negative".
  void SetCount(int v) {
    if (v < 0) throw Exception("Count must not be negative");
    count = v;
  }

  // The inherited call comes first so that TComponent can declare its own entries. The same method
  // serves reading and writing, which is why each entry carries a callback for either direction.
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    items.DefineProperties(filer);
    // The last argument tells whether there is anything to write, so an empty sizes leaves no
    // "Sizes" line at all.
    filer.DefineProperty(
        "Sizes", [this](TReader& r) { ReadSizes(r); }, [this](TWriter& w) { WriteSizes(w); },
        !sizes.empty());
    // Declaring the name is what makes it acceptable in the text; an undeclared one such as Colour
    // ends in "Unknown property".
    filer.DefineProperty("Ignored", nullptr, nullptr, false);
  }

  // The state is sampled before the inherited call, so the log shows the flag as it stood on
  // entry.
  void Loaded() override {
    std::string entry = GetName() + (HasState(csLoading) ? " loading" : " not loading");
    // The whole form is in place: the last component read has its values.
    const TComponent* root = this;
    while (root->GetOwner() != nullptr) root = root->GetOwner();
    // The loop has climbed to the outermost owner, for Inner by way of Thing1 to Form1. The cast
    // gives null when there is no such component or it has another class, and the entry then stays
    // without the suffix.
    if (const auto* last = dynamic_cast<const TFormThing*>(root->FindComponent("Last")))
      entry += ", Last.Count=" + std::to_string(last->count);
    gLoadedLog.push_back(entry);
    TComponent::Loaded();
  }

  int count = 0;
  char divider = ',';
  bool flag = false;
  std::string caption;
  TMode mode = mdOff;
  int raw = 0;
  int hidden = 0;
  std::string onOpen;
  TStringList items;
  std::vector<std::vector<std::int64_t>> sizes;

 private:
  // Replaces the old content. Each list needs its own begin and end call, so the inner pair sits
  // inside the outer loop: "((1 2) ())" gives the rows {1, 2} and {}.
  void ReadSizes(TReader& r) {
    sizes.clear();
    r.ReadListBegin();
    while (!r.EndOfList()) {
      // The row is added before its values are read, so that "()" still yields an empty row
      // instead of vanishing.
      sizes.emplace_back();
      r.ReadListBegin();
      while (!r.EndOfList()) sizes.back().push_back(r.ReadInt64());
      r.ReadListEnd();
    }
    r.ReadListEnd();
  }
  // Mirrors ReadSizes: one outer list, one inner list per row, integers inside. Changing the
  // nesting on one side only would break the round trip.
  void WriteSizes(TWriter& w) const {
    w.WriteListBegin();
    for (const auto& row : sizes) {
      w.WriteListBegin();
      for (std::int64_t v : row) w.WriteInteger(v);
      w.WriteListEnd();
    }
    w.WriteListEnd();
  }
};

// The root: binds handlers whose names start with its own name.
class TTestForm : public TComponent {
 public:
  explicit TTestForm(TComponent* owner) : TComponent(owner) {}
  std::string GetClassName() const override { return "TTestForm"; }
  static const TPropList& PublishedProps() {
    static const TPropList list = [] {
      TPropList l(TComponent::PublishedProps());
      // Unlike the Caption of TFormThing, this one has no default, so an empty string is still
      // written as Caption = "".
      l.Add(StringProp<TTestForm>(
          "Caption", [](const TTestForm& f) { return f.caption; },
          [](TTestForm& f, const std::string& s) { f.caption = s; }));
      return l;
    }();
    return list;
  }
  const TPropList& GetPropList() const override { return PublishedProps(); }

  // Searching backwards from position 0 can only match at the start, so this is a prefix test:
  // with the root named "Form1", "Form1Open" is taken and "end" is refused. An unnamed root would
  // accept any handler, because the empty string is a prefix of everything.
  bool ResolveEvent(TComponent& sender, const std::string& eventName,
                    const std::string& handlerName) override {
    if (handlerName.rfind(GetName(), 0) != 0) return false;
    // The suffix records whether the form was still loading at the moment of binding, which the
    // round trip test checks.
    bound[sender.GetName() + "." + eventName] =
        handlerName + (HasState(csLoading) ? " (loading)" : "");
    return true;
  }
  void Loaded() override {
    gLoadedLog.push_back(GetName() + (HasState(csLoading) ? " loading" : " not loading"));
    TComponent::Loaded();
  }

  std::string caption;
  std::map<std::string, std::string> bound;  // "Thing.Event" -> handler
};

// These objects are constructed during static initialization, before the tests run. The strings
// must equal what GetClassName returns, since the reader looks up the class named in the object
// header.
const TClassRegistration gFormReg("TTestForm", ComponentFactory<TTestForm>());
const TClassRegistration gThingReg("TFormThing", ComponentFactory<TFormThing>());

// The counter is an int because a char could not reach 256 and the loop would not end. The result
// starts with a NUL, which std::string holds like any other byte.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// A form with every kind set away from its default, and byte strings.
std::unique_ptr<TTestForm> FullForm() {
  // The caller owns the form, and the form owns its children through MakeComponent, so the
  // references below stay valid as long as the form lives.
  auto form = std::make_unique<TTestForm>(nullptr);
  form->SetName("Form1");
  form->caption = "caption \"quoted\" \\ and 'single'";
  form->SetTag(-5);
  TFormThing& t = MakeComponent<TFormThing>(*form);
  t.SetName("Thing1");
  // The largest 32-bit int, to exercise the upper end of the range.
  t.SetTag(2147483647);
  t.count = 12;
  t.divider = '\0';
  t.flag = true;
  t.hidden = 77;
  t.caption = AllBytes();
  t.mode = mdAuto;
  t.raw = -3;
  t.onOpen = "Form1Open";
  // One item for each byte value, then one item with all of them, then an empty one: 258 items.
  // The empty item comes last so that the text check can look for "" directly before the closing
  // parenthesis.
  for (int b = 0; b < 256; ++b) t.items.Add(std::string(1, static_cast<char>(b)));
  t.items.Add(AllBytes());
  t.items.Add("");
  // Covers an ordinary row, an empty row and both ends of the 64-bit range.
  t.sizes = {{1, 2}, {}, {INT64_MIN, INT64_MAX}};
  TFormThing& inner = MakeComponent<TFormThing>(t);  // nested one level deeper
  inner.SetName("Inner");
  inner.divider = '\'';
  inner.onOpen = "end";  // reserved word as a handler name; not bound by Form1
  // Created after Thing1, so it is also read after it. A Loaded() of Thing1 or Inner that sees
  // Last.Count=3 therefore proves that the rest of the form was already in place.
  TFormThing& last = MakeComponent<TFormThing>(*form);
  last.SetName("Last");
  last.count = 3;
  return form;
}

// Compares the whole subtree by recursion. The casts require that all components below the given
// one are TFormThing, as they are in FullForm.
void ExpectSameThing(const TFormThing& a, const TFormThing& b) {
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetTag(), b.GetTag());
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.divider, b.divider);
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.hidden, b.hidden);
  EXPECT_EQ(a.caption, b.caption);
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.raw, b.raw);
  EXPECT_EQ(a.onOpen, b.onOpen);
  EXPECT_EQ(a.items.GetText(), b.items.GetText());
  // The joined text alone cannot show where items end: one item "a\r\nb" and two items "a" and "b"
  // both give "a\r\nb\r\n". The count tells them apart.
  EXPECT_EQ(a.items.GetCount(), b.items.GetCount());
  EXPECT_EQ(a.sizes, b.sizes);
  // An ASSERT, because the loop below would otherwise ask b for children it does not have. It
  // leaves only this call of the function; the calling test goes on.
  ASSERT_EQ(a.GetComponentCount(), b.GetComponentCount());
  for (int i = 0; i < a.GetComponentCount(); ++i)
    ExpectSameThing(static_cast<const TFormThing&>(*a.GetComponent(i)),
                    static_cast<const TFormThing&>(*b.GetComponent(i)));
}

class FormFileTest : public ::testing::Test {
 protected:
  void SetUp() override { gLoadedLog.clear(); }

  // Reads `text` expecting EReadError with exactly `message`; no Loaded().
  static void ExpectReadError(const std::string& text, const std::string& message) {
    gLoadedLog.clear();
    try {
      (void)ReadFormText(text);
      ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const EReadError& e) {
      // The full text is compared, so the line and column are part of what is tested.
      EXPECT_EQ(e.GetMessage(), message);
    }
    // Loaded() must wait for a complete form. Even components that were read in full before the
    // damage must not have been notified.
    EXPECT_TRUE(gLoadedLog.empty());
  }
};

TEST_F(FormFileTest, DefaultsAreNotWritten) {
  TTestForm form(nullptr);
  form.SetName("Form1");
  MakeComponent<TFormThing>(form).SetName("Thing1");
  // Only what has no default (Caption, Divider) is there; an unnamed form
  // has a header without name.
  EXPECT_EQ(WriteFormText(form),
            "object Form1: TTestForm\r\n"
            "  Caption = \"\"\r\n"
            "  object Thing1: TFormThing\r\n"
            "    Divider = ','\r\n"
            "  end\r\n"
            "end\r\n");
  TTestForm unnamed(nullptr);
  EXPECT_EQ(WriteFormText(unnamed), "object TTestForm\r\n  Caption = \"\"\r\nend\r\n");
}

TEST_F(FormFileTest, EveryKindListsAndByteStringsRoundTrip) {
  const auto form = FullForm();
  const std::string text = WriteFormText(*form);
  // Spot checks of the encoding.
  for (const char* piece :
       {"  Tag = -5\r\n", "    Divider = '\\x00'\r\n", "    Flag = true\r\n", "    Hidden = 77\r\n",
        "    Mode = mdAuto\r\n", "    Raw = -3\r\n", "    OnOpen = Form1Open\r\n",
        "      OnOpen = &end\r\n", "      Divider = '\\''\r\n", "      \"\\t\"\r\n",
        "      \"\\\\\"\r\n", "      \"\\xFF\"\r\n", "      \"\"\r\n    )\r\n",
        "    Sizes = (\r\n      (\r\n        1\r\n        2\r\n      )\r\n      ()\r\n",
        "        -9223372036854775808\r\n        9223372036854775807\r\n"}) {
    // The leading spaces in the pieces matter, as each level adds two: properties of the form have
    // two, those of Thing1 four, those of Inner six, and so do the items of a list in Thing1.
    EXPECT_NE(text.find(piece), std::string::npos) << "missing: " << piece << "\nin:\n" << text;
  }
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative, so the range test needs the unsigned
    // value. Since the form holds all 256 byte values, this shows that everything but printable
    // ASCII and line ends was escaped.
    const auto u = static_cast<unsigned char>(c);
    ASSERT_TRUE((u >= 0x20 && u < 0x7F) || c == '\r' || c == '\n') << int(u);
  }

  std::unique_ptr<TComponent> read = ReadFormText(text);
  // A borrowed pointer; read keeps ownership. The cast gives null if the reader built another
  // class, and the ASSERT stops the test before it is used.
  auto* back = dynamic_cast<TTestForm*>(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetName(), "Form1");
  EXPECT_EQ(back->caption, form->caption);
  EXPECT_EQ(back->GetTag(), -5);
  ASSERT_EQ(back->GetComponentCount(), 2);
  for (int i = 0; i < 2; ++i)
    ExpectSameThing(static_cast<const TFormThing&>(*form->GetComponent(i)),
                    static_cast<const TFormThing&>(*back->GetComponent(i)));
  EXPECT_EQ(back->GetComponent(0)->GetComponent(0)->GetOwner(), back->GetComponent(0));
  EXPECT_EQ(WriteFormText(*back), text);  // writing again gives the same text

  // Events: the root binds its own handlers while the form is still loading;
  // the others keep their names only.
  EXPECT_EQ(back->bound,
            (std::map<std::string, std::string>{{"Thing1.OnOpen", "Form1Open (loading)"}}));
}

TEST_F(FormFileTest, LoadedRunsAfterTheWholeFormRootFirst) {
  const std::string text = WriteFormText(*FullForm());
  std::unique_ptr<TComponent> read = ReadFormText(text);
  // An owner comes before its children, and siblings follow in text order. Last is notified at the
  // end, yet its count already shows in the entries of Thing1 and Inner.
  const std::vector<std::string> expected = {"Form1 loading", "Thing1 loading, Last.Count=3",
                                             "Inner loading, Last.Count=3",
                                             "Last loading, Last.Count=3"};
  EXPECT_EQ(gLoadedLog, expected);
  // The log shows csLoading still set inside Loaded(), so an empty state here means that it was
  // cleared before ReadFormText returned.
  EXPECT_EQ(read->GetComponentState(), 0);
  EXPECT_EQ(read->GetComponent(1)->GetComponentState(), 0);
}

TEST_F(FormFileTest, ReadingIntoAnExistingRootReusesComponentsByName) {
  TTestForm root(nullptr);
  TFormThing& existing = MakeComponent<TFormThing>(root);
  existing.SetName("Thing1");
  existing.items.Add("to be replaced");
  // The text mixes "\n", a lone "\r" and "\r\n" as line ends and stops right after the last "end";
  // the reader has to accept all of these. The value of Ignored mixes kinds and nests a list, so
  // skipping it must consume it as a whole.
  ReadFormText(
      "object Form2: TTestForm\n"
      "  Caption = \"c\"\n"
      "  object Thing1: TFormThing\n"
      "    Count = 4\n"
      "    Strings = (\"a\" \"b\")\n"
      "    Ignored = (1 (2 \"x\") 'c' true id)\n"
      "  end\n"
      "  object Thing2: TFormThing\r"
      "  end\r\n"
      "end",
      root);
  EXPECT_EQ(root.GetName(), "Form2");
  ASSERT_EQ(root.GetComponentCount(), 2);
  // Same address, so Thing1 was filled in place rather than created anew; pointers held by other
  // code stay valid.
  EXPECT_EQ(root.GetComponent(0), &existing);
  EXPECT_EQ(existing.count, 4);
  // The item added before reading is gone: a list in the text replaces the old items and is not
  // appended to them.
  EXPECT_EQ(existing.items.GetText(), "a\r\nb\r\n");
  EXPECT_EQ(root.GetComponent(1)->GetName(), "Thing2");
  // One entry each for Form2, Thing1 and Thing2; the reused component is notified as well.
  EXPECT_EQ(gLoadedLog.size(), 3u);

  // The header class must match the root passed in. "object Form1: " takes 14 characters, so the
  // reported column 15 is the start of the class name.
  TFormThing other(nullptr);
  try {
    ReadFormText("object Form1: TTestForm\nend\n", other);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.GetMessage(), "line 1, column 15: Form class TTestForm does not match TFormThing");
  }
}

TEST_F(FormFileTest, DamagedInputIsReportedWhereItIs) {
  const std::string head = "object Form1: TTestForm\n  object Thing1: TFormThing\n";
  const std::string tail = "  end\nend\n";
  std::string deepObjects;
  for (int i = 0; i < 70; ++i) deepObjects += "object T" + std::to_string(i) + ": TFormThing\n";
  // The text is a std::string because some cases are concatenated and one holds a NUL. That one
  // passes its length, 24 bytes for the first line plus 5 for the second, since a plain literal
  // would be cut at the NUL.
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"empty", "", "line 1, column 1: 'object' expected but end of input found"},
      {"truncated object", "object Form1: TTestForm\n  Caption = \"x\"\n",
       "line 3, column 1: 'end' expected but end of input found"},
      {"truncated header",
       "object Form1:", "line 1, column 14: class name expected but end of input found"},
      {"truncated string", "object Form1: TTestForm\n  Caption = \"abc",
       "line 2, column 13: unterminated string"},
      {"string cut by line end", "object Form1: TTestForm\n  Caption = \"abc\nend\n",
       "line 2, column 13: unterminated string"},
      {"truncated escape", "object Form1: TTestForm\n  Caption = \"abc\\",
       "line 2, column 13: unterminated string"},
      {"bad escape", "object Form1: TTestForm\n  Caption = \"a\\qb\"\nend\n",
       "line 2, column 15: bad escape \\q"},
      {"short hex escape", "object Form1: TTestForm\n  Caption = \"\\x4\"\nend\n",
       "line 2, column 14: bad escape: \\x needs two hex digits"},
      {"hex escape at the end", "object Form1: TTestForm\n  Caption = \"\\x",
       "line 2, column 14: bad escape: \\x needs two hex digits"},
      {"raw control byte", "object Form1: TTestForm\n  Caption = \"a\x01\"\nend\n",
       "line 2, column 15: unescaped byte \\x01 in a string"},
      {"raw high byte", "object Form1: TTestForm\n  Caption = \"\xE9\"\nend\n",
       "line 2, column 14: unescaped byte \\xE9 in a string"},
      {"unknown class", "object Form1: TTestForm\n  object T1: TNoSuch\n  end\nend\n",
       "line 2, column 14: Class TNoSuch not found"},
      {"unknown root class", "\n\nobject F: TNoSuch\nend\n",
       "line 3, column 11: Class TNoSuch not found"},
      {"unknown property", "object Form1: TTestForm\n  Colour = 1\nend\n",
       "line 2, column 3: Unknown property Colour in Form1 (TTestForm)"},
      {"unknown property of a child", head + "    Colour = 1\n" + tail,
       "line 3, column 5: Unknown property Colour in Thing1 (TFormThing)"},
      {"unterminated list", head + "    Strings = (\n      \"a\"\n  end\nend\n",
       "line 5, column 3: value or ')' expected but 'end' found"},
      {"list cut by the end", head + "    Sizes = ((1 2)",
       "line 3, column 19: value or ')' expected but end of input found"},
      {"wrong type in a list", head + "    Strings = (\"a\" 1)\n" + tail,
       "line 3, column 20: string expected but integer found"},
      {"deep objects", "object Form1: TTestForm\n" + deepObjects,
       "line 65, column 1: nested deeper than 64 levels"},
      {"deep lists", head + "    Ignored = " + std::string(70, '(') + "\n",
       "line 3, column 77: nested deeper than 64 levels"},
      {"wrong type", head + "    Count = \"5\"\n" + tail,
       "line 3, column 13: integer expected but string found"},
      {"out of range", head + "    Count = 2147483648\n" + tail,
       "line 3, column 13: Value 2147483648 out of range for property Count"},
      {"beyond 64 bits", head + "    Count = 99999999999999999999\n" + tail,
       "line 3, column 13: integer out of range"},
      {"setter refuses", head + "    Count = -1\n" + tail,
       "line 3, column 5: Error reading Thing1.Count: Count must not be negative"},
      {"bad name", "object 9x: TTestForm\nend\n", "line 1, column 9: unexpected 'x' in a number"},
      {"missing equals", head + "    Count 5\n" + tail,
       "line 3, column 11: '=' expected but integer found"},
      {"missing value", head + "    Count =\n" + tail,
       "line 3, column 12: value expected but end of line found"},
      {"two values", head + "    Count = 5 6\n" + tail,
       "line 3, column 15: end of line expected but integer found"},
      {"unknown enum name", head + "    Mode = mdMaybe\n" + tail,
       "line 3, column 12: Invalid value mdMaybe for property Mode"},
      {"enum ordinal out of range", head + "    Mode = 3\n" + tail,
       "line 3, column 12: Value 3 out of range for property Mode"},
      {"stray character", head + "    Count = 5;\n" + tail, "line 3, column 14: unexpected ';'"},
      {"two-byte char", head + "    Divider = 'ab'\n" + tail,
       "line 3, column 15: char holds more than one byte"},
      {"empty char", head + "    Divider = ''\n" + tail, "line 3, column 15: empty char"},
      {"boolean spelled otherwise", head + "    Flag = True\n" + tail,
       "line 3, column 12: boolean expected but identifier True found"},
      {"event that is no identifier", head + "    OnOpen = \"x\"\n" + tail,
       "line 3, column 14: identifier expected but string found"},
      {"lone ampersand", head + "    OnOpen = & \n" + tail,
       "line 3, column 14: identifier expected after '&'"},
      {"text after the end", "object Form1: TTestForm\nend\nxyz\n",
       "line 3, column 1: end of input expected but identifier xyz found"},
      {"header without line end", "object Form1: TTestForm Caption = \"\"\nend\n",
       "line 1, column 25: end of line expected but identifier Caption found"},
      {"property after a child", head + "  end\n  Caption = \"x\"\nend\n",
       "line 4, column 3: 'end' expected but identifier Caption found"},
      {"NUL byte outside a string", std::string("object Form1: TTestForm\n\0end\n", 29),
       "line 2, column 1: unexpected byte \\x00"},
  };
  for (const Case& c : cases) {
    // All cases fail at the same source line, so the trace is what names the case in a failure
    // report.
    SCOPED_TRACE(c.name);
    ExpectReadError(c.text, c.message);
  }
}

// Whatever the damage, reading ends in a form or in EReadError: never in
// another exception, a crash or a read past the input (the sanitizer build
// checks the latter).
TEST_F(FormFileTest, EveryTruncationAndByteReplacementIsHandled) {
  const std::string text = WriteFormText(*FullForm());
  // Tries each proper prefix, from empty up to one byte short. Not all of them are errors: without
  // the final line end the text still closes with "end" and reads as a form. That is why the catch
  // block counts nothing.
  for (std::size_t n = 0; n < text.size(); ++n) {
    try {
      (void)ReadFormText(std::string_view(text.data(), n));
    } catch (const EReadError&) {
    }
  }
  // A small form, because the loop below reads the whole text again twelve times per byte and the
  // cost grows with the square of its length. It still contains an escape, a nested list and a
  // bound event.
  TTestForm small(nullptr);
  small.SetName("F");
  TFormThing& t = MakeComponent<TFormThing>(small);
  t.SetName("T");
  t.items.Add("a\x01");
  t.sizes = {{1}};
  t.onOpen = "FOpen";
  const std::string smallText = WriteFormText(small);
  int failures = 0;
  for (std::size_t i = 0; i < smallText.size(); ++i) {
    // Mostly bytes with a meaning in the format: quotes, parentheses, escape characters, line end,
    // '&' and '='. A replacement may equal the byte already there or leave a readable form, so no
    // exact number of failures can be expected.
    for (char b : {'\0', '\n', '"', '\'', '(', ')', '\\', 'x', '9', '&', ' ', '='}) {
      std::string damaged = smallText;
      damaged[i] = b;
      try {
        (void)ReadFormText(damaged);
      } catch (const EReadError&) {
        ++failures;
      }
    }
  }
  // Guards against a loop that proves nothing because no damage was ever noticed.
  EXPECT_GT(failures, 0);
}

TEST_F(FormFileTest, StreamsAndFiles) {
  const auto form = FullForm();
  TMemoryStream stream;
  WriteForm(stream, *form);
  EXPECT_EQ(stream.GetView(), WriteFormText(*form));
  // Writing leaves the position at the end, where nothing is left to read.
  stream.SetPosition(0);
  std::unique_ptr<TComponent> back = ReadForm(stream);
  EXPECT_EQ(WriteFormText(*back), stream.GetView());

  // A writable array, since mkstemp puts the chosen name in place of the X characters. Only the
  // name is needed, so the descriptor is closed at once and the form functions open the file
  // themselves.
  char path[] = "/tmp/lst_form_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  WriteFormFile(path, *form);
  TTestForm into(nullptr);
  ReadFormFile(path, into);
  EXPECT_EQ(WriteFormText(into), WriteFormText(*form));
  std::remove(path);
  // A file that cannot be opened is EInOutError; EReadError is for content that cannot be read as
  // a form.
  EXPECT_THROW((void)ReadFormFile("/nonexistent-dir/form.txt"), EInOutError);

  // A damaged file is named in the error: its position alone says not which.
  {
    // The path was removed above, so this creates the file again. The inner block closes the
    // stream, which puts the text on disk before it is read below.
    std::ofstream damaged(path);
    damaged << "object Form1: TTestForm\n  Tag = 99999999999\nend\n";
  }
  try {
    (void)ReadFormFile(path);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    // A prefix test: rfind limited to position 0 returns 0 only if the message starts with this
    // text. The column and the reason after it are left open.
    EXPECT_EQ(
        e.GetMessage().rfind("Cannot read form '" + std::string(path) + "': line 2, column ", 0),
        0u)
        << e.GetMessage();
  }
  std::remove(path);
}

TEST(TextValueWriterTest, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*write)(TTextValueWriter&);
    const char* message;
  } cases[] = {
      {"bad identifier",
       [](TTextValueWriter& w) {
         w.BeginObject("TX", "");
         w.BeginProperty("P");
         w.WriteIdent("not ident");
       },
       "Invalid identifier 'not ident'"},
      {"empty identifier",
       [](TTextValueWriter& w) {
         w.BeginObject("TX", "");
         w.BeginProperty("P");
         w.WriteIdent("");
       },
       "Invalid identifier ''"},
      {"property without value",
       [](TTextValueWriter& w) {
         w.BeginObject("TX", "");
         w.BeginProperty("P");
         w.EndObject();
       },
       "Property P has no complete value"},
      {"open list",
       [](TTextValueWriter& w) {
         w.BeginObject("TX", "");
         w.BeginProperty("P");
         w.WriteListBegin();
         w.BeginProperty("Q");
       },
       "Property P has no complete value"},
      {"value outside a property",
       [](TTextValueWriter& w) {
         w.BeginObject("TX", "");
         w.WriteInteger(1);
       },
       "Value written outside a property"},
      {"unfinished object",
       [](TTextValueWriter& w) {
         w.BeginObject("TX", "");
         w.Finish();
       },
       "Form ends inside an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new writer, as the previous one was left in the middle of an object by its
    // exception.
    TTextValueWriter w;
    try {
      c.write(w);
      ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
    }
  }
}

TEST(StreamTest, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream s;
  s.WriteBuffer("hello world");
  EXPECT_EQ(s.GetSize(), 11);
  // Offsets from the end are negative: 11 - 5 = 6, the position of the 'w'.
  s.Seek(-5, soEnd);
  char buf[5];
  s.ReadBuffer(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  // At the end, Read reports 0 bytes, while ReadBuffer insists on the full amount and throws.
  EXPECT_EQ(s.Read(buf, 5), 0u);
  try {
    s.ReadBuffer(buf, 1);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.GetMessage(), "Stream read error");
  }
  s.SetPosition(14);  // past the end: a write fills the gap with zeros
  s.WriteBuffer("!");
  // The old size is 11, so bytes 11 to 13 are the zeros and '!' lands at 14, for 15 bytes in all.
  // The explicit length keeps the literal from ending at its first zero.
  EXPECT_EQ(s.GetView(), std::string("hello world\0\0\0!", 15));
  EXPECT_THROW(s.Seek(-1, soBeginning), EReadError);
  // Shrinking pulls the position back from beyond the new end to 5. ReadAll starts at the current
  // position, so it returns nothing until the stream is rewound.
  s.SetSize(5);
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(s.ReadAll(), "");
  s.SetPosition(0);
  EXPECT_EQ(s.ReadAll(), "hello");
}

TEST(StreamTest, FileStreamNamesTheFileInErrors) {
  try {
    TFileStream f("/nonexistent-dir/x.bin", fmOpenRead);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.GetMessage(),
              "Cannot open file '/nonexistent-dir/x.bin': No such file or directory");
  }
  try {
    // The missing directory makes creating fail too; the message then says "create" instead of
    // "open".
    TFileStream f("/nonexistent-dir/x.bin", fmCreate);
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.GetMessage(),
              "Cannot create file '/nonexistent-dir/x.bin': No such file or directory");
  }
  char path[] = "/tmp/lst_stream_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("abcdef");
    EXPECT_EQ(f.GetSize(), 6);
    // CopyFrom starts at the source's current position, so 3 bytes from offset 2 of "abcdef" are
    // "cde". The inner block also closes the file before LoadFromFile opens it again.
    f.SetPosition(2);
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(f, 3), 3);
    EXPECT_EQ(copy.GetView(), "cde");
  }
  TMemoryStream loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.GetView(), "abcdef");
  std::remove(path);
}

}  // namespace
