// The forms for people: the aligned table and the Markdown table.
//
// Table: the names, a rule of dashes under each, then the records, every
// column padded to its widest entry (a column of numbers on the left, so
// that they stand right-aligned) and columns two blanks apart. As a record
// writer it measures the first TTableLayout::MeasuredRecords records only
// and cuts a wider later value (and any wider than MaxColumnWidth) with an
// ellipsis, so that its first line does not wait for the last record. Entries are
// shown as VisibleText shows them (a TAB as \t, ESC as \e, ...), so that a
// value can neither break the layout nor drive the terminal. Widths are
// terminal cells of that text (DisplayWidth of host/rtl/VisibleText.h: a
// wide character takes two).
//
// Markdown: a pipe table, "| a | b |" lines under a rule of dashes, columns
// padded as in the aligned table; entries are shown as there, with every
// '|' written as \| so that it stays inside its cell.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/rtl/VisibleText.h"
#include "tools/lstore/output/RecordWriter.h"

// The values joined by TAB, each as VisibleText shows it: a record as a
// person reads it on a terminal.
[[nodiscard]] std::string VisibleLine(const std::vector<std::string>& values);

// Two passes over the same rows: Measure each row, then Start (the names
// and the rule) and Row each row again; as a record writer, the first pass
// measures and the second writes. A row holds one value per name.
//
// Owns:    the names as shown, the widths, a line's scratch.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TAlignedTableWriter final : public TRecordWriter {
 public:
  // `kinds`: one per name, or none (all text). `markdown`: the Markdown
  // pipe table, whose values are never cut. Without a `layout` every row
  // given to Measure counts and no column is capped.
  TAlignedTableWriter(std::ostream& out, const std::vector<std::string>& names,
                      std::vector<TColumnKind> kinds = {}, bool markdown = false,
                      std::optional<TTableLayout> layout = std::nullopt);
  void Measure(std::span<const std::string_view> row);
  void Start();
  void Row(std::span<const std::string_view> row);

  [[nodiscard]] int GetPasses() const noexcept override { return 2; }
  [[nodiscard]] std::optional<long long> GetMeasuredRecords() const noexcept override;
  void BeginPass(int pass) override;
  void Record(std::span<const std::string_view> values) override;

 private:
  // Appends `cell` as the table shows it.
  void AppendShown(std::string& out, std::string_view cell) const;
  // The line of `cells` (shown as AppendShown shows them unless `shown`),
  // padded.
  void WriteLine(std::span<const std::string_view> cells, bool shown);

  std::ostream& FOut;
  bool FMarkdown;                       // pipes around the cells, '|' escaped
  std::optional<TTableLayout> FLayout;  // the measuring's limit and the cap; none for Markdown
  std::vector<std::string> FNames;      // as shown
  std::vector<std::size_t> FWidths;     // of each column, at least 1 (a rule of one dash)
  std::vector<bool> FRight;             // of each column: padded on the left
  std::string FLine, FCell;             // scratch, kept from line to line
  bool FWriting = false;                // the second pass: Record writes rows
};
