// The line encoder and the grid's file saving: each row is built once in a
// reused line buffer and handed to the run-time's buffered text file.
#include "grid/DelimitedWriter.h"

#include "grid/StrGrid.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/TextFile.h"

TDelimitedWriter::TDelimitedWriter(char divider, char quote, bool oem) noexcept
    : FDivider(divider), FQuote(quote), FOem(oem) {
  FClass[static_cast<unsigned char>('\r')] = bcLineBreak;
  FClass[static_cast<unsigned char>('\n')] = bcLineBreak;
  FClass[static_cast<unsigned char>(divider)] = bcDivider;
  if (quote != '\0') FClass[static_cast<unsigned char>(quote)] = bcQuote;
}

void TDelimitedWriter::AddCell(std::string_view cell, bool onlyCell) {
  if (!FFirstCell) FLine.push_back(FDivider);
  FFirstCell = false;

  bool hasDivider = false;
  bool hasBreak = false;
  for (const char c : cell) {
    switch (FClass[static_cast<unsigned char>(c)]) {
      case bcPlain:
        break;
      case bcDivider:
        hasDivider = true;
        break;
      case bcQuote:
        break;
      case bcLineBreak:
        hasBreak = true;
        break;
    }
  }
  const bool quoted = FQuote != '\0' && (hasDivider || (!cell.empty() && cell.front() == FQuote) ||
                                         (cell.empty() && onlyCell));
  if (!quoted && !hasBreak) {
    FLine.append(cell);
    return;
  }
  if (quoted) FLine.push_back(FQuote);
  for (const char c : cell) {
    switch (FClass[static_cast<unsigned char>(c)]) {
      case bcLineBreak:
        FLine.push_back(' ');
        break;
      case bcQuote:
        if (quoted) FLine.push_back(FQuote);
        FLine.push_back(c);
        break;
      default:
        FLine.push_back(c);
        break;
    }
  }
  if (quoted) FLine.push_back(FQuote);
}

std::string_view TDelimitedWriter::EndLine() {
  if (FOem) AnsiToOem(FLine.data(), FLine.size());
  return FLine;
}

void TStrGrid::SaveToFile(const std::string& fileName) const {
  TTextFile file;
  file.Rewrite(fileName);
  TDelimitedWriter writer(FDivChar, FSepChar, !FWinText);
  const bool oneColumn = FColCount == 1;
  for (int r = 0; r < FRowCount; ++r) {
    writer.BeginLine();
    const int first = CellIndex(0, r);
    for (int c = 0; c < FColCount; ++c) writer.AddCell(GetView(first + c), oneColumn);
    file.WriteLn(writer.EndLine());
  }
  file.Close();
}
