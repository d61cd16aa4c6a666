// TStrings (operations built on the item storage, text, files, streaming) and
// TStringList (the compact item storage).
#include "host/classes/StringList.h"

#include <limits>
#include <memory>
#include <string>

#include "host/classes/Consts.h"
#include "host/classes/Filer.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"
#include "host/rtl/TextFile.h"

namespace {

// BeginUpdate for a scope, so that EndUpdate runs however the scope ends.
class TUpdateScope {
 public:
  explicit TUpdateScope(TStrings& strings) : FStrings(strings) { FStrings.BeginUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;
  ~TUpdateScope() { FStrings.EndUpdate(); }

 private:
  // A reference, so the list must outlive the scope.
  TStrings& FStrings;
};

}  // namespace

// ---------------------------------------------------------------------------
// TStrings

void TStrings::IndexError(int index) {
  throw EStringListError(Format(SListIndexError, {IntToStr(index)}));
}

int TStrings::AddObject(std::string_view text, void* object) {
  // The count before the insertion is the index the new item gets, and inserting at that index
  // appends.
  const int index = GetCount();
  InsertObject(index, text, object);
  return index;
}

void TStrings::AddStrings(const TStrings& other) {
  TUpdateScope update(*this);
  // Count fixed first: `other` may be this list.
  const int count = other.GetCount();
  // Get answers a string of its own, which lives until AddObject returns, so the text stays valid
  // even when this list grows while being its own source.
  for (int i = 0; i < count; ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::Assign(const TStrings& other) {
  // Without this test, assigning a list to itself would clear the source before it is copied.
  if (&other == this) return;
  // AddStrings opens a scope of its own inside this one. The depth goes 1, 2, 1, 0, so
  // SetUpdateState runs once with true and once with false for the whole replacement.
  TUpdateScope update(*this);
  Clear();
  AddStrings(other);
}

int TStrings::IndexOf(std::string_view text) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (Get(i) == text) return i;
  return -1;
}

int TStrings::IndexOfObject(const void* object) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::GetText() const {
  std::string text;
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    text += Get(i);
    // The last item gets a line end too, so "a" and "b" give "a\r\nb\r\n" and an empty list gives
    // an empty text. An item that itself contains CR or LF comes back from SetText as several
    // items.
    text += "\r\n";
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  TUpdateScope update(*this);
  Clear();
  std::size_t pos = 0;
  // Each pass takes one line and its line end: "a\r\n\nb" yields "a", an empty item and "b". A
  // line end that closes the text adds no further item, so "a\n" is one item, and an empty text
  // gives an empty list.
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    Add(text.substr(pos, end - pos));
    if (end < text.size()) {
      // CR LF is one line end; a lone CR or LF is one too.
      if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
      ++end;
    }
    pos = end;
  }
}

void TStrings::BeginUpdate() {
  // The counter is raised before the hook runs, so SetUpdateState(true) already sees a count of 1;
  // nested calls only count.
  if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  // The counter is back at 0 when SetUpdateState(false) runs, so the hook sees the list as no
  // longer updating.
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TTextFile file;
  // Opening comes before Clear, so a file that cannot be opened leaves the items as they were. An
  // exception later, while lines are read, leaves the list with the lines added so far.
  file.OpenRead(fileName);
  TUpdateScope update(*this);
  Clear();
  std::string_view line;
  while (file.ReadLine(line)) Add(line);
  file.Close();
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TTextFile file;
  file.Rewrite(fileName);
  const int count = GetCount();
  for (int i = 0; i < count; ++i) {
    file.Write(Get(i));
    file.WriteLn();
  }
  file.Close();
}

void TStrings::DefineProperties(TFiler& filer) {
  // The callbacks capture this list by pointer and are tied to its lifetime. The last argument
  // tells the filer whether there is anything to write.
  filer.DefineProperty(
      "Strings", [this](TReader& reader) { ReadData(reader); },
      [this](TWriter& writer) { WriteData(writer); }, GetCount() > 0);
}

void TStrings::ReadData(TReader& reader) {
  // The list start is consumed before Clear, so if that step raises, the old items survive.
  // ReadListEnd must follow the loop to take the end marker that EndOfList only tests for.
  reader.ReadListBegin();
  TUpdateScope update(*this);
  Clear();
  while (!reader.EndOfList()) Add(reader.ReadString());
  reader.ReadListEnd();
}

void TStrings::WriteData(TWriter& writer) const {
  writer.WriteListBegin();
  const int count = GetCount();
  for (int i = 0; i < count; ++i) writer.WriteString(Get(i));
  writer.WriteListEnd();
}

// ---------------------------------------------------------------------------
// TStringList::TItemText

void TStringList::TItemText::Init(std::string_view text) {
  // The limit is inclusive: 15 bytes fill bytes 0 to 14 and byte 15 becomes 15, while a text of 16
  // bytes already goes to the heap.
  if (text.size() <= kInlineMax) {
    // An empty view may carry a null pointer, which memcpy must not see.
    if (!text.empty()) std::memcpy(FBytes, text.data(), text.size());
    FBytes[kTagByte] = static_cast<unsigned char>(text.size());
    return;
  }
  // The stored length has 32 bits; a longer text would be cut by the cast below, and Free would
  // then hand back a wrong size.
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw EStringListError("String too long for a string list (" + std::to_string(text.size()) +
                           " bytes)");
  std::allocator<char> alloc;
  char* block = alloc.allocate(text.size());
  std::memcpy(block, text.data(), text.size());
  const auto length = static_cast<std::uint32_t>(text.size());
  // The address and length are copied bytewise because FBytes is a plain byte array with no
  // alignment promise. For 20 bytes, the address goes to the front, 20 to offset 8 and 0xFF to
  // byte 15. An exception from allocate comes before this, so no half-built item claims a block.
  std::memcpy(FBytes, &block, sizeof block);
  std::memcpy(FBytes + kLengthOffset, &length, sizeof length);
  FBytes[kTagByte] = kHeapTag;
}

void TStringList::TItemText::Free() noexcept {
  if (FBytes[kTagByte] != kHeapTag) return;
  char* block;
  std::uint32_t length;
  std::memcpy(&block, FBytes, sizeof block);
  std::memcpy(&length, FBytes + kLengthOffset, sizeof length);
  // deallocate requires the size given to allocate, which is why the block is exactly as long as
  // the text and the length is kept beside it.
  std::allocator<char>().deallocate(block, length);
  // Tag 0 makes this an empty inline text, so a further Free does nothing.
  FBytes[kTagByte] = 0;
}

// ---------------------------------------------------------------------------
// TStringList

void TStringList::Put(int index, std::string_view text) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  // Build first: `text` may view this very item.
  TItemText replacement(text);
  // The assignment swaps the new text in, and the old one is freed with the operator's parameter.
  // The object slot is left alone.
  FItems[static_cast<std::size_t>(index)].Text = std::move(replacement);
}

void* TStringList::GetObject(int index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return FItems[static_cast<std::size_t>(index)].Object;
}

void TStringList::PutObject(int index, void* object) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  FItems[static_cast<std::size_t>(index)].Object = object;
}

void TStringList::InsertObject(int index, std::string_view text, void* object) {
  // Unlike in the other methods, index equal to the count is valid here and appends.
  if (index < 0 || index > GetCount()) IndexError(index);
  TItem item{TItemText(text), object};  // before the array moves: `text` may view into it
  FItems.insert(FItems.begin() + index, std::move(item));
}

int TStringList::AddObject(std::string_view text, void* object) {
  // In both branches the item holds its own copy of the text before push_back runs. When the array
  // grows, items are moved and not copied, since TItemText's move cannot throw; heap blocks just
  // change hands.
  if (FItems.size() < FItems.capacity()) {
    FItems.push_back(TItem{TItemText(text), object});
  } else {
    TItem item{TItemText(text), object};  // `text` may view into the array
    FItems.push_back(std::move(item));
  }
  return GetCount() - 1;
}

void TStringList::AddStrings(const TStrings& other) {
  // Taken before anything is appended, so a list added to itself is doubled and the loop ends.
  const int count = other.GetCount();
  TUpdateScope update(*this);
  // The direct copy only when `other` keeps its items in FItems: a derived
  // list that stores them elsewhere leaves FItems empty.
  const auto* list = dynamic_cast<const TStringList*>(&other);
  if (list != nullptr && static_cast<int>(list->FItems.size()) == count) {
    Reserve(GetCount() + count);
    // Index-based: `other` may be this list, whose array no longer moves.
    for (int i = 0; i < count; ++i) {
      const TItem& from = list->FItems[static_cast<std::size_t>(i)];
      // Copying Text gives the new item a heap block of its own for a long text; sharing the block
      // would free it twice.
      FItems.push_back(TItem{from.Text, from.Object});
    }
  } else {
    for (int i = 0; i < count; ++i) AddObject(other.Get(i), other.GetObject(i));
  }
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  FItems.erase(FItems.begin() + index);
}

void TStringList::Clear() {
  FItems.clear();
  // Asks for the array's memory back as well, so room made by an earlier Reserve must not be
  // counted on after Clear.
  FItems.shrink_to_fit();
}

// Compares views in place, where the inherited version would build a string for every item through
// Get.
int TStringList::IndexOf(std::string_view text) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (FItems[static_cast<std::size_t>(i)].Text.View() == text) return i;
  return -1;
}

int TStringList::IndexOfObject(const void* object) const {
  const int count = GetCount();
  for (int i = 0; i < count; ++i)
    if (FItems[static_cast<std::size_t>(i)].Object == object) return i;
  return -1;
}

void TStringList::Reserve(int count) {
  // The count is a total, not an addition, and a smaller one never shrinks the array. Negative
  // values are dropped here because the cast would turn them into a huge size.
  if (count > 0) FItems.reserve(static_cast<std::size_t>(count));
}

void TStringList::Exchange(int index1, int index2) {
  // Both indexes are checked before anything changes, so a bad one leaves the list intact.
  if (index1 < 0 || index1 >= GetCount()) IndexError(index1);
  if (index2 < 0 || index2 >= GetCount()) IndexError(index2);
  TItem& a = FItems[static_cast<std::size_t>(index1)];
  TItem& b = FItems[static_cast<std::size_t>(index2)];
  // Swaps the 16 raw bytes, so a long text's block passes to the other item and nothing is
  // allocated or freed.
  a.Text.Swap(b.Text);
  std::swap(a.Object, b.Object);
}
