// The grid's cell addressing, row operations and streaming.
#include "grid/StrGrid.h"

#include <climits>

#include "host/classes/Filer.h"

int TStrGrid::CellIndex(int col, int row) const noexcept {
  const long long index = static_cast<long long>(col) + static_cast<long long>(row) * FColCount;
  if (index > INT_MAX) return INT_MAX;
  if (index < INT_MIN) return INT_MIN;
  return static_cast<int>(index);
}

void TStrGrid::InsertRow(int row, std::string_view text, void* object) {
  const int first = CellIndex(0, row);
  InsertObject(first, text, object);
  // The first insert has checked the index, so the others cannot fail on it.
  for (int k = 1; k < FColCount; ++k) InsertObject(first + k, kEmptyCell, nullptr);
  ++FRowCount;
}

void TStrGrid::DeleteRow(int row) {
  const int first = CellIndex(0, row);
  Delete(first);
  for (int k = 1; k < FColCount; ++k) Delete(first);
  --FRowCount;
}

int TStrGrid::IndexOfObject(const void* object) const {
  const int index = TStringList::IndexOfObject(object);
  if (index < 0) return -1;
  // Streaming can leave cells with a column count of 0; never divide by it.
  return FColCount > 0 ? index / FColCount : index;
}

void TStrGrid::AddGrid(const TStrGrid& other) {
  if (FColCount != other.FColCount) return;
  const int rows = other.FRowCount;  // read first: `other` may be this grid
  AddStrings(other);
  FRowCount += rows;
}

void TStrGrid::ClearAll() {
  Clear();
  FRowCount = 0;
  FColCount = 0;
}

void TStrGrid::TrimToCounts() noexcept {
  const long long keep = static_cast<long long>(FRowCount) * FColCount;
  while (GetCount() > keep) Delete(GetCount() - 1);
}

void TStrGrid::DefineProperties(TFiler& filer) {
  TStringList::DefineProperties(filer);
  const bool hasData = GetCount() > 0;
  filer.DefineProperty(
      "RowCount", [this](TReader& reader) { ReadRow(reader); },
      [this](TWriter& writer) { WriteRow(writer); }, hasData);
  filer.DefineProperty(
      "ColCount", [this](TReader& reader) { ReadCol(reader); },
      [this](TWriter& writer) { WriteCol(writer); }, hasData);
}

void TStrGrid::ReadRow(TReader& reader) {
  FRowCount = reader.ReadInteger();
}
void TStrGrid::ReadCol(TReader& reader) {
  FColCount = reader.ReadInteger();
}
void TStrGrid::WriteRow(TWriter& writer) const {
  writer.WriteInteger(FRowCount);
}
void TStrGrid::WriteCol(TWriter& writer) const {
  writer.WriteInteger(FColCount);
}
