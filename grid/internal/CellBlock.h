// Internal to grid/: do not include from other layers.
//
// One block of the grid's cell sequence: a run of consecutive cells whose
// texts are 8-byte references, either into a shared immutable piece of
// loaded file text or into the block's own arena of texts put since. Object
// values are kept sparsely: most cells carry none, and a table carries at
// most one per row (the row id), so a dense slot per cell would cost 8 bytes
// a cell for nothing.
//
// Cell reference layout (64 bits): bits 0..31 the text's offset, bits
// 32..62 its length, bit 63 set when the offset is into Own rather than Base.
// An empty text is the reference 0 (offset 0 into Base, which is never null).
//
// Owns:    Own, Cells, ObjAt/Objs; a share of Piece.
// Borrows: nothing (Base points into Piece or at a static empty string).
// Threads: one thread at a time; a block built by a loader thread is handed
//          over whole.
//
// Invariants: ObjAt is strictly increasing, every entry < Cells.size(), and
// Objs[j] (never null) is the object of cell ObjAt[j]; OwnDead counts the
// bytes of Own that no reference points at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A piece of loaded file text. Written only by the loader before any block
// refers to it; immutable afterwards.
struct TTextPiece {
  std::unique_ptr<char[]> Bytes;  // the text, with slack after Size for wide loads
  std::size_t Size = 0;           // bytes of text
};

struct TCellBlock {
  static constexpr std::uint64_t kOwnBit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kMaxLength = 0x7FFFFFFF;

  TCellBlock() = default;
  TCellBlock(const TCellBlock&) = default;
  TCellBlock& operator=(const TCellBlock&) = delete;

  [[nodiscard]] static std::uint64_t Ref(std::uint64_t offset, std::uint64_t length,
                                         bool own) noexcept {
    return offset | (length << 32) | (own ? kOwnBit : 0);
  }
  [[nodiscard]] static std::size_t LengthOf(std::uint64_t ref) noexcept {
    return static_cast<std::size_t>((ref >> 32) & kMaxLength);
  }
  [[nodiscard]] std::string_view View(std::size_t k) const noexcept {
    const std::uint64_t ref = Cells[k];
    const char* const base = (ref & kOwnBit) != 0 ? Own.data() : Base;
    return {base + static_cast<std::uint32_t>(ref), LengthOf(ref)};
  }
  [[nodiscard]] std::size_t Size() const noexcept { return Cells.size(); }

  std::shared_ptr<const TTextPiece> Piece;  // loaded text the Base references point into
  const char* Base = "";                    // Piece's bytes, or "" when there is none
  std::string Own;                          // texts put after the load
  std::size_t OwnDead = 0;                  // bytes of Own no cell refers to any more
  std::vector<std::uint64_t> Cells;         // one reference per cell
  std::vector<std::uint32_t> ObjAt;         // positions of the cells that carry an object
  std::vector<void*> Objs;                  // their objects, beside ObjAt
  int Index = 0;                            // position among the store's blocks
};
