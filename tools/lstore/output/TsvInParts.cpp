// TSV formatted in parts on helper threads (see TsvInParts.h).
#include "tools/lstore/output/TsvInParts.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "host/rtl/OrderedParts.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/Progress.h"
#include "tools/lstore/output/DirectRecords.h"
#include "tools/lstore/output/TsvWriter.h"

namespace {

// A part of the output is a run of records of about this many values: large
// enough that handing it over costs little, small enough that a wide table's
// part stays small and many parts are in flight.
constexpr std::size_t kValuesPerPart = std::size_t{1} << 14;
// Helper threads pay off from this many values on. Eight of them format
// faster than a pipe or a disk takes the text (several GB/s); more only
// compete with the writer for the memory.
constexpr std::size_t kValuesPerThread = std::size_t{1} << 17;
constexpr unsigned kMaxThreads = 8;

}  // namespace

namespace {

// The TSV of records [first, first + count) into `text`.
void FormatTsv(const TDirectRecords& records, int first, int count, TTsvText& text) {
  text.Clear();
  records.Read(first, count, [&](std::span<const std::string_view> row, const TRowSides&) {
    for (const std::string_view value : row) text.Value(value);
    text.EndLine();
  });
}

void Hand(std::ostream& out, const TTsvText& text) {
  const std::string_view bytes = text.Text();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void WriteTsvInParts(std::ostream& out, const TDirectRecords& records, int first, int count,
                     TProgressSteps* progress) {
  if (count <= 0) return;
  const std::size_t fields = std::max<std::size_t>(records.FieldCount(), 1);
  const int perPart =
      static_cast<int>(std::clamp<std::size_t>(kValuesPerPart / fields, 1, INT_MAX));
  const std::size_t values = static_cast<std::size_t>(count) * fields;
  const int parts = (count + perPart - 1) / perPart;
  const unsigned threads = std::min<unsigned>(PartsFor(values, kValuesPerThread, kMaxThreads),
                                              static_cast<unsigned>(parts));
  std::atomic<std::size_t> largest = 0;  // bytes of the largest part so far
  RunPartsInOrder<TTsvText>(
      {static_cast<std::size_t>(parts), threads, 2 * std::size_t{threads}},
      [&](std::size_t part, TTsvText& text) {
        // Room for a part like the largest so far at once: growing a buffer
        // part by part copies it, and fresh memory costs its first touch.
        const std::size_t expected = largest.load(std::memory_order_relaxed);
        text.Reserve(expected + expected / 4);
        const int from = first + static_cast<int>(part) * perPart;
        FormatTsv(records, from, std::min(perPart, first + count - from), text);
        for (std::size_t seen = expected, size = text.Text().size();
             size > seen && !largest.compare_exchange_weak(seen, size);) {
        }
        return false;
      },
      [&](std::size_t part, const TTsvText& text) {
        Hand(out, text);
        if (progress != nullptr)
          progress->Step(std::min(static_cast<int>(part + 1) * perPart, count));
      });
}
