// TList, TStringList and TCollection: index errors, object slots, compact
// texts, bulk operations, text and files.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "host/classes/Collection.h"
#include "host/classes/List.h"
#include "host/classes/StringList.h"
#include "host/rtl/Exceptions.h"
#include "tests/RaisedMessage.h"

namespace {

// The tests only compare these pointers and never dereference them, so a small integer is enough
// and no storage stands behind it.
void* Obj(std::intptr_t v) {
  return reinterpret_cast<void*>(v);
}

// Three items "a", "b", "c" with objects 1, 2, 3.
TStringList& Abc(TStringList& list) {
  list.AddObject("a", Obj(1));
  list.AddObject("b", Obj(2));
  list.AddObject("c", Obj(3));
  return list;
}

TEST(TListTest, IndexErrorsNameTheIndex) {
  TList list;
  list.Add(Obj(10));
  list.Add(Obj(20));
  struct Case {
    const char* name;
    std::function<void(TList&)> call;
    const char* message;
  } cases[] = {
      {"Get past end", [](TList& l) { (void)l.Get(2); }, "List index out of bounds (2)"},
      {"Get negative", [](TList& l) { (void)l.Get(-1); }, "List index out of bounds (-1)"},
      {"Put", [](TList& l) { l.Put(7, nullptr); }, "List index out of bounds (7)"},
      {"Delete", [](TList& l) { l.Delete(2); }, "List index out of bounds (2)"},
      {"Insert past Count", [](TList& l) { l.Insert(3, nullptr); }, "List index out of bounds (3)"},
      {"Exchange", [](TList& l) { l.Exchange(0, 5); }, "List index out of bounds (5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage<EListError>([&] { c.call(list); }), c.message);
  }
  EXPECT_EQ(list.GetCount(), 2);  // failed calls change nothing
}

TEST(TListTest, InsertDeleteAndSearch) {
  TList list;
  EXPECT_EQ(list.Add(Obj(1)), 0);
  EXPECT_EQ(list.Add(Obj(3)), 1);
  // The list goes from 1, 3 to 1, 2, 3 here, then to 1, 2, 3, 4, and the last Add makes it 1, 2,
  // 3, 4, 2. The repeated 2 is what lets the searches below prove that the first match wins.
  list.Insert(1, Obj(2));
  list.Insert(3, Obj(4));  // Count appends
  list.Add(Obj(2));
  ASSERT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.Get(1), Obj(2));
  EXPECT_EQ(list.IndexOf(Obj(2)), 1);  // the first one
  EXPECT_EQ(list.IndexOf(Obj(9)), -1);
  list.Delete(0);
  EXPECT_EQ(list.Get(0), Obj(2));
  // Remove returns the position the item had. From 2, 3, 4, 2 it takes out only the first 2, which
  // leaves three items.
  EXPECT_EQ(list.Remove(Obj(2)), 0);
  EXPECT_EQ(list.GetCount(), 3);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(TStringListTest, IndexErrorsNameTheIndex) {
  TStringList list;
  Abc(list);
  struct Case {
    const char* name;
    std::function<void(TStringList&)> call;
    const char* message;
  } cases[] = {
      {"Get", [](TStringList& l) { (void)l.Get(3); }, "List index out of bounds (3)"},
      {"GetView", [](TStringList& l) { (void)l.GetView(12); }, "List index out of bounds (12)"},
      {"Get negative", [](TStringList& l) { (void)l.Get(-1); }, "List index out of bounds (-1)"},
      {"Put", [](TStringList& l) { l.Put(3, "x"); }, "List index out of bounds (3)"},
      {"GetObject", [](TStringList& l) { (void)l.GetObject(4); }, "List index out of bounds (4)"},
      {"PutObject", [](TStringList& l) { l.PutObject(-2, nullptr); },
       "List index out of bounds (-2)"},
      {"Insert past Count", [](TStringList& l) { l.Insert(4, "x"); },
       "List index out of bounds (4)"},
      {"InsertObject negative", [](TStringList& l) { l.InsertObject(-1, "x", nullptr); },
       "List index out of bounds (-1)"},
      {"Delete", [](TStringList& l) { l.Delete(3); }, "List index out of bounds (3)"},
      {"through the base", [](TStringList& l) { (void)static_cast<TStrings&>(l).Get(5); },
       "List index out of bounds (5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage<EStringListError>([&] { c.call(list); }), c.message);
  }
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetText(), "a\r\nb\r\nc\r\n");
}

TEST(TStringListTest, ObjectSlotsTravelWithTheirItems) {
  TStringList list;
  Abc(list);
  // An insertion must shift the objects along with the texts: a/1, b/2, c/3 becomes new, a/1, b/2,
  // c/3, and the next insertion at 2 lands between a and b.
  list.Insert(0, "new");  // a nil object
  list.InsertObject(2, "mid", Obj(9));
  list.Put(1, "A");  // Put keeps the object
  // new/0, A/1, mid/9, b/2, c/3
  const void* expected[] = {nullptr, Obj(1), Obj(9), Obj(2), Obj(3)};
  ASSERT_EQ(list.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetObject(i), expected[i]) << i;
  EXPECT_EQ(list.Get(1), "A");
  list.Delete(0);
  EXPECT_EQ(list.GetObject(0), Obj(1));
  list.PutObject(0, Obj(7));
  EXPECT_EQ(list.Get(0), "A");  // PutObject keeps the text
  EXPECT_EQ(list.GetObject(0), Obj(7));
}

TEST(TStringListTest, IndexOfObjectFindsTheFirstFromTheStart) {
  TStringList list;
  Abc(list);
  list.AddObject("again", Obj(2));
  list.Add("nil");
  // Object 2 sits at positions 1 and 3, and the lower one has to be returned.
  EXPECT_EQ(list.IndexOfObject(Obj(2)), 1);
  EXPECT_EQ(list.IndexOfObject(Obj(3)), 2);
  // A null pointer is an ordinary search value: it matches the item added without an object at
  // position 4 instead of giving -1.
  EXPECT_EQ(list.IndexOfObject(nullptr), 4);
  EXPECT_EQ(list.IndexOfObject(Obj(42)), -1);
  EXPECT_EQ(list.IndexOf("again"), 3);
  EXPECT_EQ(list.IndexOf("A"), -1);  // exact, not case-insensitive
}

TEST(TStringListTest, AddStringsCopiesTextsAndObjectsInOrder) {
  TStringList from;
  Abc(from);
  TStringList to;
  to.AddObject("first", Obj(5));
  to.AddStrings(from);
  ASSERT_EQ(to.GetCount(), 4);
  EXPECT_EQ(to.GetText(), "first\r\na\r\nb\r\nc\r\n");
  EXPECT_EQ(to.GetObject(0), Obj(5));
  EXPECT_EQ(to.GetObject(3), Obj(3));
  EXPECT_EQ(from.GetCount(), 3);  // the source is unchanged

  // The source grows while it is being copied, so the number of items to copy must be fixed at
  // four beforehand; a loop that reread the count would never reach its end. Item 4 is then the
  // copy of item 0 with object 5, and item 7 the copy of "c".
  to.AddStrings(to);  // onto itself: the items are doubled
  ASSERT_EQ(to.GetCount(), 8);
  EXPECT_EQ(to.Get(7), "c");
  EXPECT_EQ(to.GetObject(4), Obj(5));
}

// A TStrings that is not a TStringList, to reach the generic paths.
class TVectorStrings : public TStrings {
 public:
  int GetCount() const override { return static_cast<int>(FTexts.size()); }
  // A negative index becomes a huge std::size_t in the cast, so at() rejects it with
  // std::out_of_range just like one past the end.
  std::string Get(int i) const override { return FTexts.at(static_cast<std::size_t>(i)); }
  void Put(int i, std::string_view s) override { FTexts.at(static_cast<std::size_t>(i)) = s; }
  void* GetObject(int i) const override { return FObjects.at(static_cast<std::size_t>(i)); }
  void PutObject(int i, void* o) override { FObjects.at(static_cast<std::size_t>(i)) = o; }
  void InsertObject(int i, std::string_view s, void* o) override {
    // Both vectors are changed at the same position, which keeps a text and its object under one
    // index. Iterator arithmetic does no range check, so i must lie between 0 and GetCount().
    FTexts.insert(FTexts.begin() + i, std::string(s));
    FObjects.insert(FObjects.begin() + i, o);
  }
  void Delete(int i) override {
    FTexts.erase(FTexts.begin() + i);
    FObjects.erase(FObjects.begin() + i);
  }
  void Clear() override {
    FTexts.clear();
    FObjects.clear();
  }
  int updates = 0;  // SetUpdateState(true) calls

 protected:
  // Only the switch to updating is counted, so one complete BeginUpdate and EndUpdate pair adds
  // one, not two.
  void SetUpdateState(bool updating) override { updates += updating ? 1 : 0; }

 private:
  // The two vectors run in parallel and must have equal length after every change.
  std::vector<std::string> FTexts;
  std::vector<void*> FObjects;
};

TEST(TStringListTest, AddStringsBetweenDifferentListClasses) {
  TVectorStrings other;
  other.AddObject("x", Obj(1));
  other.AddObject("y", Obj(2));
  TStringList list;
  list.AddStrings(other);
  EXPECT_EQ(list.GetText(), "x\r\ny\r\n");
  EXPECT_EQ(list.GetObject(1), Obj(2));
  // The target now holds x, y, x, y, with object 2 at positions 1 and 3.
  other.AddStrings(list);
  EXPECT_EQ(other.GetText(), "x\r\ny\r\nx\r\ny\r\n");
  EXPECT_EQ(other.IndexOfObject(Obj(2)), 1);
  // Two items were copied in but the state was switched on once, so AddStrings must bracket the
  // whole copy. The earlier AddObject calls and the use as a source did not count.
  EXPECT_EQ(other.updates, 1);  // one bulk change
}

TEST(TStringListTest, UpdateCounterNestsAndIgnoresExtraEnds) {
  TVectorStrings list;
  list.EndUpdate();  // below zero: nothing
  EXPECT_EQ(list.GetUpdateCount(), 0);
  list.BeginUpdate();
  list.BeginUpdate();
  // The nested second BeginUpdate raises the counter but must not signal again; only the step from
  // 0 to 1 does.
  EXPECT_EQ(list.updates, 1);
  list.EndUpdate();
  list.EndUpdate();
  list.EndUpdate();
  EXPECT_EQ(list.GetUpdateCount(), 0);
  // If the surplus EndUpdate calls had driven the counter below zero, this call would not take it
  // from 0 to 1 and the second signal would be missing.
  list.BeginUpdate();
  EXPECT_EQ(list.updates, 2);
}

TEST(TStringListTest, TextsOfEveryLengthAndByteSurvive) {
  // Around the inline limit, long ones, and bytes that C strings lose.
  std::string all;
  // The counter is an int because a char cannot reach 256, and the loop would not end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string texts[] = {"",
                               "x",
                               std::string(14, 'a'),
                               std::string(15, 'b'),
                               std::string(16, 'c'),
                               std::string("nul\0in", 6),
                               all,
                               std::string(100000, 'z')};
  TStringList list;
  list.Reserve(20);
  for (const std::string& t : texts) list.Add(t);
  // Inserting at the front reverses the order. With n = 8, positions 0 to 7 hold texts[7] down to
  // texts[0], and positions 8 to 15 hold texts[0] up to texts[7], which gives the two index
  // formulas below.
  for (const std::string& t : texts) list.Insert(0, t);
  const int n = static_cast<int>(std::size(texts));
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.GetView(n + i), texts[i]);
    EXPECT_EQ(list.Get(n - 1 - i), texts[i]);
  }
  // Replace short by long and long by short, and the item by its own text.
  list.Put(0, list.GetView(0));
  list.Put(n, texts[6]);
  list.Put(n + 6, "short");
  EXPECT_EQ(list.Get(0), texts[n - 1]);
  EXPECT_EQ(list.Get(n), all);
  EXPECT_EQ(list.Get(n + 6), "short");
  // Position n + 1 is 9 and holds texts[1], "x", so this swaps a one-character text with the one
  // of 100000 characters.
  list.Exchange(0, n + 1);
  EXPECT_EQ(list.Get(0), "x");
  EXPECT_EQ(list.Get(n + 1), texts[n - 1]);
  // Appending an item's own view while the array must grow.
  TStringList self;
  self.Add("a somewhat longer text");
  self.Add("tiny");
  // Item 2 + i repeats item i % 2. The last round, i = 39, therefore puts "tiny" at 41, and i = 38
  // puts the longer text at 40.
  for (int i = 0; i < 40; ++i) self.Add(self.GetView(i % 2));
  EXPECT_EQ(self.Get(41), "tiny");
  EXPECT_EQ(self.Get(40), "a somewhat longer text");
}

TEST(TStringListTest, SetTextSplitsAtEveryLineEnd) {
  // CR, LF and the pair CR LF each end one line, and an end at the very end of the input opens no
  // further item. In "a\r\r\n" the first CR ends "a" and the following pair ends an empty line,
  // hence "a|".
  struct Case {
    const char* input;
    const char* joined;  // items joined by '|'
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\r\nb\r\n", "a|b"},
      {"a\nb\rc", "a|b|c"},
      {"a\r\n\r\nb", "a||b"},
      {"\n", ""},
      {"\n\n", "|"},
      {"a\r\r\n", "a|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TStringList list;
    // The old item must be gone afterwards, since SetText replaces the contents rather than
    // appending.
    list.Add("old");
    list.SetText(c.input);
    std::string joined;
    for (int i = 0; i < list.GetCount(); ++i) joined += (i ? "|" : "") + list.Get(i);
    EXPECT_EQ(joined, c.joined);
  }
}

TEST(TStringListTest, FilesHoldOneItemALine) {
  // mkstemp overwrites the six X characters in place, so the path has to be a writable array. It
  // also creates and opens the file; the descriptor is closed at once because the list works by
  // file name.
  char path[] = "/tmp/lst_strings_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  TStringList list;
  list.Add("first");
  list.Add("");
  list.Add(std::string(70000, 'q'));
  list.SaveToFile(path);
  TStringList back;
  // The object on this item shows that loading replaces the slots too, not just the texts.
  back.AddObject("replaced", Obj(1));
  back.LoadFromFile(path);
  EXPECT_EQ(back.GetText(), list.GetText());
  EXPECT_EQ(back.GetObject(0), nullptr);
  std::remove(path);

  try {
    back.LoadFromFile("/nonexistent-dir/x.txt");
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    // Only the presence of the path is checked, which leaves the rest of the message free.
    EXPECT_NE(e.GetMessage().find("/nonexistent-dir/x.txt"), std::string::npos) << e.what();
  }
  EXPECT_EQ(back.GetText(), list.GetText());  // a failed load changes nothing
}

class TNamedItem : public TCollectionItem {
 public:
  explicit TNamedItem(std::string name = "") : Name(std::move(name)) {}
  std::string Name;
};

TEST(TCollectionTest, OwnsItemsAndKnowsTheirPositions) {
  TCollection items([] { return std::make_unique<TNamedItem>("made"); });
  TCollectionItem& first = items.Add();
  TNamedItem& second = items.AddItem<TNamedItem>("typed");
  TCollectionItem& third = items.Adopt(std::make_unique<TNamedItem>("adopted"));
  ASSERT_EQ(items.GetCount(), 3);
  EXPECT_EQ(static_cast<TNamedItem&>(first).Name, "made");
  EXPECT_EQ(second.GetIndex(), 1);
  EXPECT_EQ(third.GetCollection(), &items);
  items.Delete(0);
  EXPECT_EQ(second.GetIndex(), 0);
  EXPECT_EQ(&items.GetItem(1), &third);
  EXPECT_EQ(RaisedMessage<EListError>([&] { (void)items.GetItem(2); }),
            "List index out of bounds (2)");
  EXPECT_EQ(RaisedMessage<EListError>([&] { items.Delete(-1); }), "List index out of bounds (-1)");
  items.Clear();
  EXPECT_EQ(items.GetCount(), 0);

  TCollection plain;
  EXPECT_EQ(RaisedMessage<EListError>([&] { plain.Add(); }), "Collection has no item class");
  TNamedItem loose;
  EXPECT_EQ(loose.GetIndex(), -1);
}

}  // namespace
