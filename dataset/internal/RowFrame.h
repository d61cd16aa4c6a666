// TRowFrame: where the records of a list of rows in view stand in the grid,
// named by entries that the grid's inserts and deletes do not change. Part of
// TRowList (RowList.h). Do not include outside dataset/.
//
// An insert or a delete in the grid moves the row number of every later row
// by one. A list that kept row numbers would have to walk its entries at
// every edit; so an entry names its record in a frame that does not move:
//   - a coordinate (>= 0) names a row the grid had at the last Reset, or one
//     appended at its end since (Extend): the row it had then. Its row now
//     is the coordinate, less the coordinates deleted in front of it, plus
//     the records inserted in front of it since;
//   - ~handle (< 0) names a record inserted since. The inserted records are
//     kept in grid order, each with its gap: the coordinate it stands in
//     front of (the coordinate count for one at the end). Its row now is
//     its gap, less the coordinates deleted in front of the gap, plus the
//     inserted records in front of it.
// Every grid row is an alive coordinate or an inserted record, in view or
// not, so a row also has its entry (Encode).
//
//   TRowFrame frame;
//   frame.Reset(5);                 // rows 0..4 are coordinates 0..4
//   TEntry e = frame.Insert(2);     // a record in front of row 2: now row 2
//   frame.Decode(2);                // 3
//   frame.Remove(0);                // row 0 deleted
//   frame.Decode(e);                // 1
//
// Invariants: the gaps ascend in the order of the inserted records;
// GridRows() is the grid's row count while every row inserted, deleted or
// appended in the grid goes through Insert, Remove and Extend.
//
// Costs (C coordinates, m inserted records): Decode O(1) while Plain(),
// else O(log C + log m); Insert, and Remove of an inserted record,
// O(log m + kBlock + m / kBlock); Remove of a coordinate O(log C); Encode
// O(log m log m + log C log C); DecodeAll O(C + m + n).
// Memory: C / 8 + C / 8 bytes for the deleted coordinates (made at the
// Reset, so that a delete never needs memory), about 24 bytes an inserted
// record.
// Owns:    its bits and blocks. Borrows: nothing.
// Threads: const members from several threads at once while none changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dataset/internal/CountTree.h"

namespace lst_dataset_detail {

class TRowFrame {
 public:
  using TEntry = std::int32_t;
  // No record: Insert's place at the grid's end.
  static constexpr TEntry kNone = INT32_MIN;
  // The inserted records are kept in blocks of up to twice this many.
  static constexpr std::size_t kBlock = 256;

  // A frame of `rows` grid rows, coordinates 0..rows - 1, none deleted or
  // inserted. On failure (std::bad_alloc) the frame is as it was.
  void Reset(int rows);
  void Clear() noexcept;

  // No record inserted or deleted since the Reset: every entry is its row.
  [[nodiscard]] bool Plain() const noexcept { return FDeleted == 0 && FInserted.Count() == 0; }
  [[nodiscard]] int GridRows() const noexcept {
    return FCoordinates - FDeleted + FInserted.Count();
  }

  // The grid row of the record `entry` names. REQUIRES: the record lives.
  [[nodiscard]] int Decode(TEntry entry) const noexcept {
    if (entry >= 0) {
      if (Plain()) return entry;
      return entry - DeletedBefore(entry) + FInserted.CountGapsAtMost(entry);
    }
    const auto handle = static_cast<std::uint32_t>(~entry);
    const TEntry gap = FInserted.Gap(handle);
    return gap - DeletedBefore(gap) + FInserted.Rank(handle);
  }
  // The grid rows of `entries`, in place, in one pass over the frame (or
  // entry by entry, when they are few beside it).
  void DecodeAll(std::span<TEntry> entries) const;
  // The entry of grid row `row`. REQUIRES: 0 <= row < GridRows().
  [[nodiscard]] TEntry Encode(int row) const;

  // A record was inserted into the grid in front of the record `next`
  // names (kNone: at the grid's end), so at the row Decode(next) gave (or
  // GridRows()); its entry. On failure (std::bad_alloc) nothing changed.
  [[nodiscard]] TEntry Insert(TEntry next);
  // The record `entry` names was deleted from the grid.
  void Remove(TEntry entry) noexcept;
  // `count` rows were appended at the grid's end; the coordinate of the
  // first (the others follow it). On failure nothing changed.
  [[nodiscard]] TEntry Extend(int count);

  // The entries and counts that inserts and removes have moved or rewritten
  // since the Reset: what their cost is made of (tests bound it).
  [[nodiscard]] std::size_t Touched() const noexcept { return FInserted.Touched(); }

 private:
  // The records inserted since the Reset, in grid order, in blocks, each
  // found from its handle through the block and slot it stands in.
  class TInserted {
   public:
    [[nodiscard]] int Count() const noexcept { return FCounts.Total(); }
    [[nodiscard]] TEntry Gap(std::uint32_t handle) const noexcept {
      const THandle& h = FHandles[handle];
      return h.Block->Items[h.Slot].Gap;
    }
    // How many inserted records stand in front of the record of `handle`.
    [[nodiscard]] int Rank(std::uint32_t handle) const noexcept {
      const THandle& h = FHandles[handle];
      return FCounts.Prefix(h.Block->Index) + static_cast<int>(h.Slot);
    }
    // The gap and the handle of the record with `rank` records in front of
    // it. REQUIRES: 0 <= rank < Count().
    [[nodiscard]] TEntry GapAt(int rank) const noexcept { return ItemAt(rank).Gap; }
    [[nodiscard]] std::uint32_t HandleAt(int rank) const noexcept { return ItemAt(rank).Handle; }
    // How many inserted records have a gap of at most `coordinate`: those in
    // front of that coordinate's row.
    [[nodiscard]] int CountGapsAtMost(TEntry coordinate) const noexcept;
    // The handles of the records by rank: out[rank] = handle.
    void Handles(std::vector<std::uint32_t>& out) const;
    [[nodiscard]] std::size_t HandleCount() const noexcept { return FHandles.size(); }

    // A new record with `rank` records in front of it and gap `gap` (which
    // must keep the gaps ascending); its handle. On failure nothing changed.
    [[nodiscard]] std::uint32_t Insert(int rank, TEntry gap);
    void Erase(std::uint32_t handle) noexcept;
    void Clear() noexcept;
    [[nodiscard]] std::size_t Touched() const noexcept { return FTouched; }

   private:
    struct TItem {
      TEntry Gap;
      std::uint32_t Handle;
    };
    struct TBlock {
      std::vector<TItem> Items;  // never empty while the block is listed
      int Index = 0;             // its place in FBlocks
    };
    struct THandle {
      TBlock* Block = nullptr;  // null: the handle is free
      std::uint32_t Slot = 0;
    };
    [[nodiscard]] const TItem& ItemAt(int rank) const noexcept {
      const int block = FCounts.Find(rank);
      return FBlocks[static_cast<std::size_t>(block)]->Items[static_cast<std::size_t>(rank)];
    }
    // Makes room for one more record at `rank` (a first block, or a full
    // block split in two); the block it goes into, and its slot there.
    TBlock& RoomFor(int rank, std::size_t& slot);
    // The slots of the items of `block` from `from` on are theirs again.
    void Renumber(TBlock& block, std::size_t from) noexcept;

    std::vector<std::unique_ptr<TBlock>> FBlocks;  // in grid order
    TCountTree FCounts;                            // records a block
    std::vector<THandle> FHandles;                 // by handle
    std::vector<std::uint32_t> FFree;              // free handles; room for all of them
    std::size_t FTouched = 0;                      // see TRowFrame::Touched
  };

  // How many coordinates in front of `coordinate` are deleted.
  [[nodiscard]] int DeletedBefore(TEntry coordinate) const noexcept {
    if (FDeleted == 0) return 0;
    const auto word = static_cast<std::size_t>(coordinate) / 64;
    if (word >= FDead.size()) return FDeleted;
    const std::uint64_t below = (std::uint64_t{1} << (static_cast<unsigned>(coordinate) % 64)) - 1;
    return FDeadCounts.Prefix(static_cast<int>(word)) + std::popcount(FDead[word] & below);
  }
  [[nodiscard]] bool IsDeleted(TEntry coordinate) const noexcept {
    const auto c = static_cast<std::size_t>(coordinate);
    return ((FDead[c / 64] >> (c % 64)) & 1) != 0;
  }
  // The grid row of the inserted record with `rank` records in front of it.
  [[nodiscard]] int RowOfRank(int rank) const noexcept {
    const TEntry gap = FInserted.GapAt(rank);
    return gap - DeletedBefore(gap) + rank;
  }

  int FCoordinates = 0;              // coordinates made: rows at the Reset and appended since
  std::vector<std::uint64_t> FDead;  // bit c: coordinate c deleted
  TCountTree FDeadCounts;            // deleted coordinates in each word of FDead
  int FDeleted = 0;                  // deleted coordinates
  TInserted FInserted;
};

}  // namespace lst_dataset_detail
