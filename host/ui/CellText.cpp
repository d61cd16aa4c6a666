// Values laid into column cells (see CellText.h).
#include "host/ui/CellText.h"

#include <algorithm>

#include "host/rtl/VisibleText.h"

std::string CutText(std::string_view visible, int width) {
  if (width < 1) return {};
  const auto cells = static_cast<std::size_t>(width);
  // FitWidth counts bytes, not cells, so reaching the full byte size means the whole text fits and
  // needs no ellipsis.
  if (FitWidth(visible, cells) == visible.size()) return std::string(visible);
  // One cell less for the ellipsis.
  std::string cut(visible.substr(0, FitWidth(visible, cells - 1)));
  cut += kEllipsis;
  return cut;
}

std::string CellText(std::string_view value, int width, TAlignment alignment) {
  if (width < 1) return {};
  // Escapes are made before the cut, so a tab counts as the two cells of \t.
  std::string text = IsVisibleAsIs(value) ? std::string(value) : VisibleText(value);
  text = CutText(text, width);
  const std::size_t used = DisplayWidth(text);
  const auto cells = static_cast<std::size_t>(width);
  // A wide character dropped at the cut can leave a cell free even in cut text; the padding fills
  // it.
  const std::size_t pad = cells > used ? cells - used : 0;
  if (alignment == taRightJustify) return std::string(pad, ' ') + text;
  text.append(pad, ' ');
  return text;
}

std::vector<std::string> WrapText(std::string_view value, int width) {
  const auto cells = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = value.find('\n');
    std::string rest = VisibleText(value.substr(0, end));
    std::string_view left = rest;
    while (DisplayWidth(left) > cells) {
      std::size_t cut = FitWidth(left, cells);
      // A zero cut would loop forever, so this line may run one cell over.
      if (cut == 0) cut = FitWidth(left, cells + 1);  // a wide character in a one-cell line
      const std::size_t blank = left.substr(0, cut).rfind(' ');
      // The blank stays on the line it ends; one at index 0 is ignored, since breaking there would
      // give a line of just that blank.
      if (blank != std::string_view::npos && blank > 0) cut = blank + 1;
      lines.emplace_back(left.substr(0, cut));
      left.remove_prefix(cut);
    }
    // Also runs for an empty rest, so an empty value or a final LF gives an empty line.
    lines.emplace_back(left);
    if (end == std::string_view::npos) return lines;
    value.remove_prefix(end + 1);
  }
}
