// TScratchMemory (host/rtl/ScratchMemory.h).
#include "host/rtl/ScratchMemory.h"

#include <sys/mman.h>

#include <new>

namespace {

// Below this a block comes from the heap: a mapping of its own costs more
// than its faults.
constexpr std::size_t kMapFrom = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

TScratchMemory::TScratchMemory(std::size_t bytes) : FSize(bytes) {
  if (bytes < kMapFrom) {
    FData = ::operator new(bytes == 0 ? 1 : bytes);
    return;
  }
  // Whole huge pages, so that the last one is not left to small ones.
  const std::size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* data = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  // Advice: a system without transparent huge pages ignores it.
  (void)::madvise(data, mapped, MADV_HUGEPAGE);
  FData = data;
  FSize = mapped;
  FMapped = true;
}

TScratchMemory::~TScratchMemory() {
  if (FMapped) {
    ::munmap(FData, FSize);
  } else {
    ::operator delete(FData);
  }
}
