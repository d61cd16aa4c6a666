// Values laid into column cells (see CellText.h).
#include "host/ui/CellText.h"

#include "host/rtl/VisibleText.h"

std::string CutText(std::string_view visible, int width) {
  if (width < 1) return {};
  const auto cells = static_cast<std::size_t>(width);
  // FitWidth's result is a length in bytes, not cells, so reaching size() means the whole text
  // fits.
  if (FitWidth(visible, cells) == visible.size()) return std::string(visible);
  // One cell less for the ellipsis.
  std::string cut(visible.substr(0, FitWidth(visible, cells - 1)));
  cut += kEllipsis;
  return cut;
}

std::string CellText(std::string_view value, int width, TAlignment alignment) {
  if (width < 1) return {};
  // Escaping comes before the cut because it widens text: a tab becomes two cells.
  std::string text = IsVisibleAsIs(value) ? std::string(value) : VisibleText(value);
  text = CutText(text, width);
  const std::size_t used = DisplayWidth(text);
  const auto cells = static_cast<std::size_t>(width);
  // The counts are unsigned, so the guard keeps the subtraction from wrapping; "Oslo" in 6 cells
  // gets 2 blanks.
  const std::size_t pad = cells > used ? cells - used : 0;
  if (alignment == taRightJustify) return std::string(pad, ' ') + text;
  text.append(pad, ' ');
  return text;
}
