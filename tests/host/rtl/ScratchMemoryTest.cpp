// Scratch blocks from the heap (small) and mapped (large, perhaps in huge
// pages): every byte asked for is there, apart from every other block's.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/rtl/ScratchMemory.h"

namespace {

TEST(ScratchMemoryTest, EveryByteAskedForIsTheBlocksOwn) {
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{1000}, std::size_t{9} << 20}) {
    SCOPED_TRACE(bytes);
    TScratchMemory block(bytes);
    TScratchMemory other(bytes);
    ASSERT_GE(block.Size(), bytes);
    const std::size_t words = bytes / sizeof(std::uint64_t);
    std::uint64_t* mine = block.Array<std::uint64_t>(0, words);
    std::uint64_t* theirs = other.Array<std::uint64_t>(0, words);
    for (std::size_t i = 0; i < words; ++i) mine[i] = i;
    for (std::size_t i = 0; i < words; ++i) theirs[i] = ~i;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < words; ++i) wrong += mine[i] != i ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
