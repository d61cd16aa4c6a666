// The sort that builds the sorted view: the rows in view in the index order
// (SortedView.h states the order), by least-significant-digit radix passes
// over keys made of their cells' bytes, on the helper threads for a large
// view. Do not include outside dataset/.
//
//   const unsigned parts = SortParts(rows.size());
//   std::vector<std::int32_t> sorted = SortRows(grid, fields, rows, parts);
//
// How: every record in view is a 16-byte entry (a 64-bit key, a short key of
// the bytes after it, its rank among the rows given). A string field's key
// is its next seven bytes and how many remain, the short key the three
// after; a typed field's key is its value's order (OrderKey), the nulls set
// apart first. Radix passes skip a byte every entry shares; then each run of
// equal keys goes on with the next bytes of its texts (the short key first,
// so that scattered texts are read every other step, and asked for ahead) or
// with the next field. Runs are a work list, not recursion, so a column of
// long equal prefixes costs passes, never stack; runs of up to 64 entries
// are sorted by comparisons. The cells are read through views of the grid,
// never copied; a field that orders by an order text (its upper case, or
// natural: SortedView.h) has that text made once a record when its run
// reaches the field, kept in an arena of the part that made it until the
// sort ends.
//
// On helper threads (a view of 32,768 records or more, host/rtl's
// Parallelism.h): the first field's keys are made in parts, each thread
// reading the grid through a TStrGrid::TRowReader of its own (the grid's own
// reads keep one position for everyone); the entries are split, stably, into
// at most 1,024 buckets by the leading bits of the keys' spread (the nulls a
// bucket of their own), and the buckets sorted as runs as above, each thread
// taking the largest run left from a shared heap, to which a thread gives
// back every run of 4,096 entries or more that it makes, so that a few large
// buckets (a column of seven words) still keep every thread at work. While
// every key of the view is one (a prefix all texts share, a column of one
// value), the split moves past the shared bytes or on to the next field
// before it cuts. The order is the one-thread order exactly.
//
// Memory: the entries, their other half for the radix passes and the cell
// views, 48 bytes a record for the sort's moment (and the order texts made,
// about the size of the field's cells), in one TScratchMemory block
// (host/rtl/ScratchMemory.h) that the system may give in huge pages:
// faulting in and giving back that much in 4 KiB pages cost as much as the
// rest of the sort, and varied from run to run.
//
// Errors: std::bad_alloc only.
// Threads: the calling thread, and for parts > 1 the helper threads, which
// read the grid through readers of their own; SortRows returns when they
// are done. The grid must not change meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dataset/internal/SortedView.h"

class TStrGrid;

namespace lst_dataset_detail {

// The parts a sort of `rows` records in view is shared out in (1: on the
// calling thread alone).
[[nodiscard]] unsigned SortParts(std::size_t rows) noexcept;

// `rows` (grid rows, each at most once) in the order of `fields`; rows equal
// in every field keep the order given, which callers make ascending.
[[nodiscard]] std::vector<std::int32_t> SortRows(const TStrGrid& grid,
                                                 const std::vector<TIndexField>& fields,
                                                 const std::vector<std::int32_t>& rows,
                                                 unsigned parts);

// The sort key of `text` from byte `depth` on: its next seven bytes, in the
// order of the bytes as unsigned values, and in the lowest byte how many
// remain (one more than it holds: "more than fit"), so that a text that ends
// sorts before a longer one that begins with it, also when the longer one
// goes on with zero bytes. The order of two keys never contradicts that of
// their texts.
[[nodiscard]] std::uint64_t TextKey(std::string_view text, std::size_t depth) noexcept;

}  // namespace lst_dataset_detail
