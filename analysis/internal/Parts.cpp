// Reading a source in parts, and the text arena.
#include "analysis/internal/Parts.h"

#include <algorithm>
#include <cstring>

#include "host/rtl/Parallelism.h"

namespace lst_analysis_detail {

// Splits a source into contiguous runs of records, each read into its own sink, and stores texts
// in blocks that never move.
unsigned PartsOfRecords(int records) noexcept {
  return PartsFor(static_cast<std::size_t>(std::max(records, 0)), kRecordsPerPart, kMaxParts);
}

void ReadParts(const TRowSource& source, unsigned parts,
               const std::function<TRowSink&(std::size_t)>& sinkOf) {
  const auto records = static_cast<std::size_t>(std::max(source.GetRecordCount(), 0));
  RunParts(parts, [&](std::size_t p) {
    // Each run ends where the next begins, so none is skipped or read twice: 10 records in 4 parts
    // start at 0, 2, 5 and 7.
    const std::size_t first = records * p / parts;
    const std::size_t last = records * (p + 1) / parts;
    if (last > first)
      source.ReadRecords(static_cast<int>(first), static_cast<int>(last - first), sinkOf(p));
  });
}

std::string_view TTextArena::Keep(std::string_view text) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  if (text.empty()) return {};
  if (text.size() > FLeft) {
    // A text longer than a block gets one of its own size. What was left of the previous block
    // goes unused.
    const std::size_t size = std::max(kBlock, text.size());
    FBlocks.push_back(std::make_unique<char[]>(size));
    FFree = FBlocks.back().get();
    FLeft = size;
  }
  char* const at = FFree;
  std::memcpy(at, text.data(), text.size());
  FFree += text.size();
  FLeft -= text.size();
  return {at, text.size()};
}

}  // namespace lst_analysis_detail
