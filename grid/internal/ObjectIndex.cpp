// The object index: a direct array for small values, and linear probing over
// a power-of-two slot array kept at most three quarters full for the rest.
#include "grid/internal/ObjectIndex.h"

namespace {

// Row ids are small consecutive integers; a full mix spreads them over the
// table instead of filling one run of slots.
std::size_t Mix(const void* object) noexcept {
  auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

}  // namespace

TCellBlock** TObjectIndex::DirectOf(const void* object) const noexcept {
  const auto value = reinterpret_cast<std::uintptr_t>(object);
  return value < FDirectSize ? &FDirect[value] : nullptr;
}

std::size_t TObjectIndex::SlotOf(const void* object) const noexcept {
  std::size_t slot = Mix(object) & FMask;
  while (FSlots[slot].Key != nullptr && FSlots[slot].Key != object) slot = (slot + 1) & FMask;
  return slot;
}

TCellBlock* TObjectIndex::Find(const void* object) const noexcept {
  if (TCellBlock** direct = DirectOf(object)) return *direct;
  if (FMask == 0) return nullptr;
  const TSlot& slot = FSlots[SlotOf(object)];
  return slot.Key != nullptr ? slot.Block : nullptr;
}

void TObjectIndex::Reserve(std::size_t count) {
  // Only an empty index changes its direct range: the entries already
  // hashed would otherwise have to move.
  if (FDirectSize == 0 && FUsed == 0 && count > 0) {
    FDirect = std::make_unique<TCellBlock*[]>(count + 1);
    FDirectSize = count + 1;
    return;
  }
  ReserveSlots(count);
}

void TObjectIndex::ReserveSlots(std::size_t count) {
  std::size_t capacity = 16;
  while (capacity / 4 * 3 < count) capacity *= 2;
  if (capacity <= FMask + 1 && FMask != 0) return;
  std::unique_ptr<TSlot[]> old = std::move(FSlots);
  const std::size_t oldCapacity = FMask == 0 ? 0 : FMask + 1;
  FSlots = std::make_unique<TSlot[]>(capacity);
  FMask = capacity - 1;
  for (std::size_t i = 0; i < oldCapacity; ++i)
    if (old[i].Key != nullptr) FSlots[SlotOf(old[i].Key)] = old[i];
}

void TObjectIndex::Grow() {
  ReserveSlots(FUsed + 1);
}

void TObjectIndex::Set(const void* object, TCellBlock* block) {
  if (TCellBlock** direct = DirectOf(object)) {
    *direct = block;
    return;
  }
  if (block == nullptr) {
    if (FMask == 0) return;
    const std::size_t slot = SlotOf(object);
    if (FSlots[slot].Key != nullptr) EraseAt(slot);
    return;
  }
  Grow();
  const std::size_t slot = SlotOf(object);
  if (FSlots[slot].Key == nullptr) {
    FSlots[slot].Key = object;
    ++FUsed;
  }
  FSlots[slot].Block = block;
}

void TObjectIndex::Add(const void* object, TCellBlock* block) {
  if (TCellBlock** direct = DirectOf(object)) {
    *direct = *direct == nullptr ? block : kMany;
    return;
  }
  Grow();
  TSlot& slot = FSlots[SlotOf(object)];
  if (slot.Key == nullptr) {
    slot.Key = object;
    slot.Block = block;
    ++FUsed;
  } else {
    slot.Block = kMany;
  }
}

void TObjectIndex::Remove(const void* object, const TCellBlock* block) {
  // A kMany entry stays: the next lookup recounts it.
  if (TCellBlock** direct = DirectOf(object)) {
    if (*direct == block) *direct = nullptr;
    return;
  }
  if (FMask == 0) return;
  const std::size_t slot = SlotOf(object);
  if (FSlots[slot].Key != nullptr && FSlots[slot].Block == block) EraseAt(slot);
}

void TObjectIndex::Move(const void* object, const TCellBlock* from, TCellBlock* to) {
  if (TCellBlock** direct = DirectOf(object)) {
    if (*direct == from) *direct = to;
    return;
  }
  if (FMask == 0) return;
  TSlot& slot = FSlots[SlotOf(object)];
  if (slot.Key != nullptr && slot.Block == from) slot.Block = to;
}

void TObjectIndex::EraseAt(std::size_t slot) noexcept {
  // Backward shift: pull later members of the probe run into the hole so
  // that no lookup stops early at it.
  std::size_t hole = slot;
  std::size_t next = (hole + 1) & FMask;
  while (FSlots[next].Key != nullptr) {
    const std::size_t home = Mix(FSlots[next].Key) & FMask;
    // Move `next` into the hole unless its home lies cyclically in (hole, next].
    const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (!stays) {
      FSlots[hole] = FSlots[next];
      hole = next;
    }
    next = (next + 1) & FMask;
  }
  FSlots[hole] = TSlot{};
  --FUsed;
}
