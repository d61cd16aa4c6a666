// The sink of lstore's text for people (see VisibleOut.h).
#include "tools/lstore/output/VisibleOut.h"

#include <string>

#include "host/rtl/VisibleText.h"

// The writing methods below all end here, with text already made visible or with layout characters
// of their own. The constructors set just one of FStream and FFile, so a null FStream means the C
// stream.
void TVisibleOut::Put(std::string_view shown) {
  if (FStream != nullptr) {
    FStream->write(shown.data(), static_cast<std::streamsize>(shown.size()));
  } else {
    std::fwrite(shown.data(), 1, shown.size(), FFile);
  }
}

TVisibleOut& TVisibleOut::Text(std::string_view data) {
  // Text that shows unchanged goes out without a copy being built. The backslash needs its own
  // test because VisibleText doubles it.
  if (IsVisibleAsIs(data) && data.find('\\') == std::string_view::npos) {
    Put(data);
  } else {
    Put(VisibleText(data));
  }
  return *this;
}

TVisibleOut& TVisibleOut::Message(std::string_view text) {
  Put(VisibleMessage(text));
  return *this;
}

TVisibleOut& TVisibleOut::Lines(std::string_view text) {
  Put(VisibleLines(text));
  return *this;
}

TVisibleOut& TVisibleOut::Padded(std::string_view data, std::size_t cells) {
  const std::string shown = VisibleText(data);
  Put(shown);
  // The width is that of the shown form, not of the data: a lone backslash shows as two cells, so
  // with `cells` 5 three blanks follow.
  const std::size_t width = DisplayWidth(shown);
  if (width < cells) Blanks(cells - width);
  return *this;
}

TVisibleOut& TVisibleOut::EndLine() {
  Put("\n");
  return *this;
}

TVisibleOut& TVisibleOut::StartOver() {
  Put("\r");
  return *this;
}

TVisibleOut& TVisibleOut::Blanks(std::size_t count) {
  const std::string blanks(count, ' ');
  Put(blanks);
  return *this;
}

void TVisibleOut::Flush() {
  if (FStream != nullptr) {
    FStream->flush();
  } else {
    std::fflush(FFile);
  }
}

std::size_t TVisibleOut::TextWidth(std::string_view data) {
  return DisplayWidth(VisibleText(data));
}

std::size_t TVisibleOut::MessageWidth(std::string_view text) {
  return DisplayWidth(VisibleMessage(text));
}
