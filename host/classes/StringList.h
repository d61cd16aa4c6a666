// String lists: TStrings, the abstract list of texts with object slots, and
// TStringList, its compact unsorted implementation.
//
// Every item is a text (8-bit bytes, any value including NUL) and an object
// slot: an opaque pointer-sized value that the list never dereferences, owns
// or frees. New items get a null object unless one is given.
//
// Errors: an index outside 0..Count-1 (Insert: 0..Count) raises
// EStringListError naming the index: "List index out of bounds (12)".
//
// Streaming: DefineProperties declares the property "Strings" (has data when
// Count > 0) whose value is a list of the item texts in order. Objects are not
// streamed. Reading it replaces all items (their objects become null).
//
// Files: LoadFromFile replaces the items with the lines of a text file (CR LF,
// LF and CR end a line); SaveToFile writes one item a line, each ended by CR
// LF. Both raise EInOutError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/Persistent.h"

class TReader;
class TWriter;

// The abstract list. Derived classes implement the item storage (the pure
// virtuals); everything else is written in terms of them and may be
// overridden for speed.
//
// Owns:    what the derived class stores; never the objects in the slots.
// Threads: one thread at a time.
class TStrings : public TPersistent {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;  // a list is copied with Assign
  TStrings& operator=(const TStrings&) = delete;
  ~TStrings() override = default;

  [[nodiscard]] std::string GetClassName() const override { return "TStrings"; }

  // --- item storage (implemented by the derived class) ---
  [[nodiscard]] virtual int GetCount() const = 0;
  [[nodiscard]] virtual std::string Get(int index) const = 0;
  virtual void Put(int index, std::string_view text) = 0;  // keeps the object
  [[nodiscard]] virtual void* GetObject(int index) const = 0;
  virtual void PutObject(int index, void* object) = 0;
  // Inserts in front of `index` (0..Count; Count appends); later items move up.
  virtual void InsertObject(int index, std::string_view text, void* object) = 0;
  virtual void Delete(int index) = 0;  // later items move down
  virtual void Clear() = 0;

  // --- operations built on the storage ---
  virtual void Insert(int index, std::string_view text) { InsertObject(index, text, nullptr); }
  // Appends and returns the new item's index.
  virtual int Add(std::string_view text) { return AddObject(text, nullptr); }
  virtual int AddObject(std::string_view text, void* object);
  // Appends every item of `other` in order, texts and objects. `other` may be
  // this list (its items are then doubled).
  virtual void AddStrings(const TStrings& other);
  // Clear, then AddStrings.
  virtual void Assign(const TStrings& other);

  // First index whose text equals `text` exactly (byte for byte); -1 if none.
  [[nodiscard]] virtual int IndexOf(std::string_view text) const;
  // First index, from 0 upward, whose object equals `object`; -1 if none.
  [[nodiscard]] virtual int IndexOfObject(const void* object) const;

  // All items, each followed by CR LF; SetText splits at CR LF, LF or CR
  // (a last line without a line end is an item too).
  [[nodiscard]] std::string GetText() const;
  void SetText(std::string_view text);

  // A nesting counter around bulk changes. The first BeginUpdate calls
  // SetUpdateState(true), the matching last EndUpdate SetUpdateState(false);
  // an EndUpdate without a BeginUpdate does nothing.
  void BeginUpdate();
  void EndUpdate();
  [[nodiscard]] int GetUpdateCount() const noexcept { return FUpdateCount; }

  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;

  void DefineProperties(TFiler& filer) override;

 protected:
  // Hook for derived classes that want to defer work during updates. Must
  // not throw: it also runs while an exception leaves a bulk change.
  virtual void SetUpdateState(bool /*updating*/) {}

  // Raises EStringListError "List index out of bounds (<index>)".
  [[noreturn]] static void IndexError(int index);

  // The stream reader and writer of the "Strings" property.
  void ReadData(TReader& reader);
  void WriteData(TWriter& writer) const;

 private:
  int FUpdateCount = 0;  // nesting depth of BeginUpdate
};

// The unsorted string list.
//
// Item layout (24 bytes on a 64-bit host, so that millions of cells stay
// small): a 16-byte text followed by the 8-byte object slot.
//   - A text of at most 15 bytes is stored inline: bytes 0..14 hold the text,
//     byte 15 holds its length (0..15).
//   - A longer text lives in one heap block of exactly its length owned by the
//     item: bytes 0..7 hold the block's address, bytes 8..11 its length
//     (uint32, in host byte order) and byte 15 holds the marker 0xFF.
// Invariants: byte 15 is either <= 15 (inline) or 0xFF (heap); a heap block
// belongs to exactly one item and is freed when the item is freed or its text
// replaced; a text longer than 4 GiB - 1 bytes is refused with
// EStringListError. Adding a text allocates nothing beyond that one block
// (none for short texts) once Reserve has made room.
//
// Owns:    the item array and the heap blocks of long texts.
// Borrows: nothing; objects in the slots are opaque values.
// Threads: one thread at a time.
class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override = default;

  [[nodiscard]] std::string GetClassName() const override { return "TStringList"; }

  [[nodiscard]] int GetCount() const override { return static_cast<int>(FItems.size()); }
  [[nodiscard]] std::string Get(int index) const override { return std::string(GetView(index)); }
  void Put(int index, std::string_view text) override;
  [[nodiscard]] void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  void InsertObject(int index, std::string_view text, void* object) override;
  void Delete(int index) override;
  void Clear() override;

  int Add(std::string_view text) override { return AddObject(text, nullptr); }
  int AddObject(std::string_view text, void* object) override;
  void AddStrings(const TStrings& other) override;
  [[nodiscard]] int IndexOf(std::string_view text) const override;
  [[nodiscard]] int IndexOfObject(const void* object) const override;

  // The text of item `index` without a copy. The view is valid until the
  // list changes next (any Put, Insert, Add, Delete, Clear, Reserve or
  // streaming read: short texts live inside the item array, which moves).
  // Raises EStringListError for a bad index. Virtual so that a derived list
  // that keeps its items elsewhere answers for them.
  [[nodiscard]] virtual std::string_view GetView(int index) const {
    if (index < 0 || index >= static_cast<int>(FItems.size())) IndexError(index);
    return FItems[static_cast<std::size_t>(index)].Text.View();
  }

  // Makes room for `count` items in all without reallocation.
  virtual void Reserve(int count);
  [[nodiscard]] int GetCapacity() const noexcept { return static_cast<int>(FItems.capacity()); }

  // Swaps the texts and objects of two items (no text is copied).
  virtual void Exchange(int index1, int index2);

 private:
  // A compact text: see the item layout above.
  class TItemText {
   public:
    TItemText() noexcept { FBytes[kTagByte] = 0; }
    explicit TItemText(std::string_view text) { Init(text); }
    TItemText(const TItemText& other) { Init(other.View()); }
    TItemText(TItemText&& other) noexcept {
      std::memcpy(FBytes, other.FBytes, sizeof FBytes);
      other.FBytes[kTagByte] = 0;
    }
    TItemText& operator=(TItemText other) noexcept {
      Swap(other);
      return *this;
    }
    ~TItemText() { Free(); }

    void Swap(TItemText& other) noexcept {
      unsigned char tmp[sizeof FBytes];
      std::memcpy(tmp, FBytes, sizeof FBytes);
      std::memcpy(FBytes, other.FBytes, sizeof FBytes);
      std::memcpy(other.FBytes, tmp, sizeof FBytes);
    }

    [[nodiscard]] std::string_view View() const noexcept {
      const unsigned char tag = FBytes[kTagByte];
      if (tag != kHeapTag) return {reinterpret_cast<const char*>(FBytes), tag};
      const char* block;
      std::uint32_t length;
      std::memcpy(&block, FBytes, sizeof block);
      std::memcpy(&length, FBytes + kLengthOffset, sizeof length);
      return {block, length};
    }

   private:
    static constexpr std::size_t kInlineMax = 15;
    static constexpr std::size_t kTagByte = 15;
    static constexpr std::size_t kLengthOffset = 8;
    static constexpr unsigned char kHeapTag = 0xFF;

    void Init(std::string_view text);  // REQUIRES: nothing owned yet
    void Free() noexcept;

    unsigned char FBytes[16];  // inline text or block address + length; tag in byte 15
  };
  static_assert(sizeof(void*) > 8 || sizeof(TItemText) == 16, "a compact text is 16 bytes");

  struct TItem {
    TItemText Text;          // the item's text
    void* Object = nullptr;  // opaque object slot, never owned
  };

  static_assert(sizeof(void*) != 8 || sizeof(TItem) == 24, "an item is 24 bytes");

  std::vector<TItem> FItems;  // the items in order
};
