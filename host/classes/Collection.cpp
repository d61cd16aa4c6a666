// TCollection and TCollectionItem: owned, ordered members.
#include "host/classes/Collection.h"

#include <string>

#include "host/classes/Consts.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"

int TCollectionItem::GetIndex() const noexcept {
  return FCollection == nullptr ? -1 : FCollection->IndexOf(*this);
}

TCollection::~TCollection() {
  BeginUpdate();  // no Update calls while the collection goes
  while (!FItems.empty()) FItems.pop_back();
}

TCollectionItem& TCollection::GetItem(int index) const {
  if (index < 0 || index >= GetCount())
    throw EListError(Format(SListIndexError, {IntToStr(index)}));
  return *FItems[static_cast<std::size_t>(index)];
}

TCollectionItem& TCollection::Add() {
  if (!FItemFactory) throw EListError("Collection has no item class");
  return Adopt(FItemFactory());
}

TCollectionItem& TCollection::Adopt(std::unique_ptr<TCollectionItem> item) {
  if (!item) throw EListError("Collection item is null");
  TCollectionItem& ref = *item;
  // The item joins the list before Changed runs, so an Update override already finds it counted
  // and its GetIndex answers Count - 1.
  FItems.push_back(std::move(item));
  ref.FCollection = this;
  Changed(&ref);
  return ref;
}

void TCollection::Delete(int index) {
  if (index < 0 || index >= GetCount())
    throw EListError(Format(SListIndexError, {IntToStr(index)}));
  // Erasing destroys the item, so the notification that follows can only pass null.
  FItems.erase(FItems.begin() + index);
  Changed(nullptr);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  while (!FItems.empty()) FItems.pop_back();
  Changed(nullptr);
}

void TCollection::EndUpdate() {
  // A surplus EndUpdate is ignored, which keeps the counter from going negative. With two
  // BeginUpdate calls open, the first EndUpdate leaves 1 and stays silent; the second reaches 0
  // and reports once, even if nothing changed in between.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) Changed(nullptr);
}

int TCollection::IndexOf(const TCollectionItem& item) const noexcept {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == &item) return static_cast<int>(i);
  return -1;
}

void TCollection::Changed(TCollectionItem* item) {
  // Changes made while the counter is above 0 are dropped here, not queued; the null call from the
  // last EndUpdate stands for them.
  if (FUpdateCount == 0) Update(item);
}
