// Memory for a job's working arrays, which the job fills before it reads
// them: not zeroed by the library, and a large block mapped so that the
// system may give it in huge pages (transparent huge pages, asked for, not
// required). Faulting in tens of megabytes 4 KiB at a time, and giving them
// back, costs about as much as a sort of a million records itself; a few
// 2 MiB pages cost next to nothing.
//
//   TScratchMemory scratch(n * sizeof(TEntry));
//   TEntry* entries = scratch.Array<TEntry>(0, n);
//
// Owns:    the block, for the object's life.
// Threads: the block's bytes from any thread, as the job shares them out.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

class TScratchMemory {
 public:
  // A block of `bytes` (0 allowed). Raises std::bad_alloc when it cannot be
  // had.
  explicit TScratchMemory(std::size_t bytes);
  ~TScratchMemory();
  TScratchMemory(const TScratchMemory&) = delete;
  TScratchMemory& operator=(const TScratchMemory&) = delete;

  // The bytes of the block: at least those asked for.
  [[nodiscard]] std::size_t Size() const noexcept { return FSize; }

  // `count` objects of T (trivial ones, left unset) from byte `offset`,
  // which must be a multiple of T's alignment, within the block.
  template <class T>
  [[nodiscard]] T* Array(std::size_t offset, std::size_t count) noexcept {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                  std::is_trivially_destructible_v<T>);
    T* first = reinterpret_cast<T*>(static_cast<unsigned char*>(FData) + offset);
    std::uninitialized_default_construct_n(first, count);
    return first;
  }

 private:
  void* FData = nullptr;
  std::size_t FSize = 0;
  bool FMapped = false;  // from mmap (else operator new)
};
