// The aligned table and the Markdown table (see TableWriter.h).
#include "tools/lstore/output/TableWriter.h"

#include <algorithm>
#include <utility>

#include "host/ui/CellText.h"

// Lays out rows as aligned columns in two passes, apart from VisibleLine, which joins one record
// by tabs without any widths. Measuring widens each column to its widest entry as shown; Start
// then caps the widths and writes the names and the rule, and every line is padded to those
// widths. Start has to come after the measuring and before the rows, because the rule and the rows
// must share the same widths.
std::string VisibleLine(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += '\t';
    AppendVisible(line, values[i]);
  }
  return line;
}

TAlignedTableWriter::TAlignedTableWriter(std::ostream& out, const std::vector<std::string>& names,
                                         std::vector<TColumnKind> kinds, bool markdown,
                                         std::optional<TTableLayout> layout)
    // A Markdown rule wants three dashes in some readers.
    : FOut(out),
      FMarkdown(markdown),
      FLayout(markdown ? std::nullopt : layout),
      FWidths(names.size(), markdown ? 3 : 1),
      FRight(names.size(), false) {
  // Columns without a kind stay left-aligned.
  for (std::size_t i = 0; i < kinds.size() && i < FRight.size(); ++i)
    FRight[i] = kinds[i] == ckNumber;
  FNames.reserve(names.size());
  for (const std::string& name : names) {
    std::string shown;
    AppendShown(shown, name);
    FNames.push_back(std::move(shown));
  }
  for (std::size_t i = 0; i < FNames.size(); ++i)
    FWidths[i] = std::max(FWidths[i], DisplayWidth(FNames[i]));
}

void TAlignedTableWriter::AppendShown(std::string& out, std::string_view cell) const {
  const std::size_t start = out.size();
  AppendVisible(out, cell);
  // The search begins at `start` because `out` may be a line already holding the separators of
  // earlier cells, which must not be escaped.
  if (!FMarkdown || out.find('|', start) == std::string::npos) return;
  const std::string shown = out.substr(start);
  out.resize(start);
  for (const char c : shown) {
    if (c == '|') out += '\\';
    out += c;
  }
}

void TAlignedTableWriter::Measure(std::span<const std::string_view> row) {
  for (std::size_t i = 0; i < FWidths.size() && i < row.size(); ++i) {
    std::size_t width;
    if (IsVisibleAsIs(row[i]) && (!FMarkdown || row[i].find('|') == std::string_view::npos)) {
      width = DisplayWidth(row[i]);  // the common case, without a copy
    } else {
      FCell.clear();
      AppendShown(FCell, row[i]);
      width = DisplayWidth(FCell);
    }
    FWidths[i] = std::max(FWidths[i], width);
  }
}

void TAlignedTableWriter::WriteLine(std::span<const std::string_view> cells, bool shown) {
  FLine.assign(FMarkdown ? "| " : "");
  std::size_t contentEnd = 0;  // the end of the last cell that is not empty
  const std::size_t columns = FWidths.size();
  for (std::size_t i = 0; i < columns; ++i) {
    if (i > 0) FLine += FMarkdown ? " | " : "  ";
    const std::size_t start = FLine.size();
    const std::string_view cell = i < cells.size() ? cells[i] : std::string_view();
    if (shown) {
      FLine += cell;
    } else {
      AppendShown(FLine, cell);
    }
    const bool content = FLine.size() > start;
    std::size_t width = DisplayWidth(std::string_view(FLine).substr(start));
    // Only a layout lets a cell exceed its column here by design, as later records go unmeasured.
    // The cut text is measured again, since the padding has to fill whatever it leaves free.
    if (FLayout && width > FWidths[i]) {
      // Wider than what the measured records (or the cap) made the column.
      const std::string cut =
          CutText(std::string_view(FLine).substr(start), static_cast<int>(FWidths[i]));
      FLine.replace(start, std::string::npos, cut);
      width = DisplayWidth(cut);
    }
    // The comparison keeps the unsigned subtraction from wrapping: a cell of width 5 in a column
    // of 3 gets no padding instead of a huge count.
    const std::size_t pad = width < FWidths[i] ? FWidths[i] - width : 0;
    if (FRight[i]) {
      // Numbers stand right-aligned: the padding goes in front of them.
      FLine.insert(start, pad, ' ');
      // Taken after the insertion, which moves the end of the cell.
      if (content) contentEnd = FLine.size();
    } else {
      // Taken before the padding, so that trailing blanks can be dropped: with widths 3 and 2 and
      // the cells "ab" and "", the line grows to 7 characters and is cut back to 2.
      if (content) contentEnd = FLine.size();
      FLine.append(pad, ' ');
    }
  }
  if (FMarkdown) {
    FLine += " |";
  } else {
    // No line ends in blanks: not the last column's padding, nor what stands
    // after the last value when the last ones are empty.
    FLine.resize(contentEnd);
  }
  FLine += '\n';
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}

std::optional<long long> TAlignedTableWriter::GetMeasuredRecords() const noexcept {
  // No limit, so every record counts; Markdown ends up here too, as the constructor drops its
  // layout.
  if (!FLayout) return std::nullopt;
  return FLayout->MeasuredRecords;
}

void TAlignedTableWriter::Start() {
  // Capped before the first line is written, so that long names are cut like values. A cap of 0
  // leaves the widths as measured.
  if (FLayout && FLayout->MaxColumnWidth > 0) {
    for (std::size_t& width : FWidths) width = std::min(width, FLayout->MaxColumnWidth);
  }
  const std::vector<std::string_view> names(FNames.begin(), FNames.end());
  // The constructor has already made the names visible; passing them as shown keeps a Markdown '|'
  // from being escaped twice.
  WriteLine(names, true);
  std::vector<std::string> rules;
  for (std::size_t i = 0; i < FWidths.size(); ++i) {
    rules.emplace_back(FWidths[i], '-');
    // Markdown aligns a column by its rule.
    if (FMarkdown && FRight[i]) rules.back().back() = ':';
  }
  const std::vector<std::string_view> rule(rules.begin(), rules.end());
  WriteLine(rule, true);
}

void TAlignedTableWriter::Row(std::span<const std::string_view> row) {
  WriteLine(row, false);
}

void TAlignedTableWriter::BeginPass(int pass) {
  FWriting = pass > 0;
  if (FWriting) Start();
}

void TAlignedTableWriter::Record(std::span<const std::string_view> values) {
  if (FWriting) {
    Row(values);
  } else {
    Measure(values);
  }
}
