// Collections: an ordered list of items that the collection owns.
//
// TCollection holds TCollectionItem objects (usually of one derived class)
// in std::unique_ptr; deleting an item from the collection destroys it. An
// item knows its collection and its position.
//
// Adding items, three ways:
//   TMyItems items([] { return std::make_unique<TMyItem>(); });  // a factory
//   TCollectionItem& a = items.Add();                          // via the factory
//   TMyItem& b = items.AddItem<TMyItem>(arg1, arg2);            // typed, any constructor
//   items.Adopt(std::make_unique<TMyItem>(...));                // hand over one made elsewhere
// An item class may take its collection in its constructor (to read its
// settings); it still becomes a member only when it is added.
//
// Errors: an index outside 0..Count-1 raises EListError
// "List index out of bounds (5)"; Add() without a factory raises EListError
// "Collection has no item class".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/classes/Persistent.h"

class TCollection;

// One member of a collection.
//
// Owns:    nothing of its collection.
// Borrows: its collection (set while it is a member; null otherwise).
class TCollectionItem : public TPersistent {
 public:
  TCollectionItem() = default;
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  ~TCollectionItem() override = default;

  [[nodiscard]] std::string GetClassName() const override { return "TCollectionItem"; }

  // The collection that owns the item; null while it is no member.
  [[nodiscard]] TCollection* GetCollection() const noexcept { return FCollection; }
  // Position in the collection; -1 while it is no member. Linear in Count.
  [[nodiscard]] int GetIndex() const noexcept;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;  // set by the collection that adopts the item
};

// Owns:    its items (destroyed with it, last first).
// Threads: one thread at a time.
class TCollection : public TPersistent {
 public:
  using TItemFactory = std::function<std::unique_ptr<TCollectionItem>()>;

  explicit TCollection(TItemFactory itemFactory = {}) : FItemFactory(std::move(itemFactory)) {}
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  ~TCollection() override;

  [[nodiscard]] std::string GetClassName() const override { return "TCollection"; }

  [[nodiscard]] int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  // REQUIRES nothing: raises EListError for a bad index.
  [[nodiscard]] TCollectionItem& GetItem(int index) const;

  // Appends a new item made by the factory given at construction.
  TCollectionItem& Add();
  // Appends a new item of class T built from `args`.
  template <class T, class... A>
  T& AddItem(A&&... args) {
    auto item = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *item;
    Adopt(std::move(item));
    return ref;
  }
  // Appends an item made elsewhere; the collection takes ownership.
  TCollectionItem& Adopt(std::unique_ptr<TCollectionItem> item);

  // Destroys the item at `index`; later items move down.
  void Delete(int index);
  // Destroys all items, last first.
  void Clear();

  // A nesting counter; Update(nullptr) runs when the last EndUpdate closes.
  void BeginUpdate() noexcept { ++FUpdateCount; }
  void EndUpdate();
  [[nodiscard]] int GetUpdateCount() const noexcept { return FUpdateCount; }

  // Position of `item`; -1 if it is not a member. Linear in Count.
  [[nodiscard]] int IndexOf(const TCollectionItem& item) const noexcept;

 protected:
  // Called after each change outside BeginUpdate/EndUpdate: with the item
  // that was added, or null after a delete or a clear.
  virtual void Update(TCollectionItem* /*item*/) {}

 private:
  void Changed(TCollectionItem* item);

  TItemFactory FItemFactory;                             // makes items for Add(); may be empty
  std::vector<std::unique_ptr<TCollectionItem>> FItems;  // the members in order
  int FUpdateCount = 0;                                  // nesting depth of BeginUpdate
};
