// TList: a vector of opaque pointer-sized items with checked indices.
#include "host/classes/List.h"

#include <algorithm>
#include <string>
#include <utility>

#include "host/classes/Consts.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"

// Keeps opaque pointers in order in a vector, with CheckIndex run before an index given by the
// caller is used. Its limit is exclusive: Insert passes the count plus one so that it can append,
// the others the count itself. Remove and IndexOf compare the pointer values, not what they point
// to.
void TList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) throw EListError(Format(SListIndexError, {IntToStr(index)}));
}

void* TList::Get(int index) const {
  CheckIndex(index, GetCount());
  return FItems[static_cast<std::size_t>(index)];
}

void TList::Put(int index, void* item) {
  CheckIndex(index, GetCount());
  FItems[static_cast<std::size_t>(index)] = item;
}

int TList::Add(void* item) {
  FItems.push_back(item);
  return GetCount() - 1;
}

void TList::Insert(int index, void* item) {
  CheckIndex(index, GetCount() + 1);
  FItems.insert(FItems.begin() + index, item);
}

void TList::Delete(int index) {
  CheckIndex(index, GetCount());
  FItems.erase(FItems.begin() + index);
}

int TList::Remove(const void* item) {
  const int index = IndexOf(item);
  if (index >= 0) FItems.erase(FItems.begin() + index);
  return index;
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1, GetCount());
  CheckIndex(index2, GetCount());
  std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
}

int TList::IndexOf(const void* item) const noexcept {
  const auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Clear() noexcept {
  FItems.clear();
  // Clearing a vector leaves its capacity allocated, hence the separate request to release it.
  FItems.shrink_to_fit();
}

void TList::SetCapacity(int capacity) {
  // A negative capacity fails this test and so never reaches the cast, which would turn it into a
  // huge size.
  if (capacity > GetCount()) FItems.reserve(static_cast<std::size_t>(capacity));
}
