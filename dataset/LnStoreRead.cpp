// TLineStore: the texts of records in view for a host that writes many of
// them out, read straight from the cells (ReadRecordTexts), and what their
// lines held beyond the fields (ReadRecordSides). A field's text is its
// cell whole, a zero byte in it too (a string field at most its Size, for a
// persistent field declared narrower than its column): a host writes the
// value as the file holds it, where a field's zero-terminated buffer would
// stop at the zero byte. A typed field's text is its cell too, as written
// (ttWritten): the value is the type's to read (GetFieldData), the text the
// file's to show. Asked for so, a typed field's text is instead what
// GetFieldData would give from a record buffer filled by GetRecord, worked
// out from the cell the slot would have been filled from (the slot holds
// the cell's first slot-size bytes, read up to the first zero byte): the
// value's plain text (ttValue), or the text it was read from (ttCell), none
// for a text that fills its slot or is not of the type's form.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/LnStore.h"
#include "dataset/internal/FileStream.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/RowsInView.h"
#include "grid/StrGrid.h"
#include "host/classes/Consts.h"
#include "host/db/DBErrors.h"
#include "host/db/FieldText.h"
#include "host/db/Fields.h"
#include "host/rtl/Format.h"
#include "host/rtl/ValueText.h"
#include "host/rtl/WordScan.h"

namespace {

// Where a field's text comes from.
struct TFieldSource {
  int Column = -1;       // its grid column; -1: none (the empty text)
  std::size_t Slot = 0;  // its slot's size
  std::size_t Size = 0;  // a string field: its Size
  TFieldType Type = ftString;
  const TDatePattern* Pattern = nullptr;  // a Date or DateTime field's, when it has one
};

// The text of the slot that `cell` fills: its first `slot` bytes up to the
// first zero byte. Searched a word at a time inline: most cells are short,
// and a call per cell would cost more than the search.
std::string_view SlotText(std::string_view cell, std::size_t slot) noexcept {
  const std::size_t n = std::min(cell.size(), slot);
  const char* const p = cell.data();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t zeros = ZeroByteFlags(LoadWord(p + i));
    if (zeros != 0) return {p, i + FirstFlaggedByte(zeros)};
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (i < n) {
      // The last bytes in the low end of a word; the bytes above them are
      // not the cell's.
      const std::uint64_t zeros =
          ZeroByteFlags(LoadShortWord(p + i, n - i)) & ((std::uint64_t{1} << (8 * (n - i))) - 1);
      if (zeros != 0) return {p, i + FirstFlaggedByte(zeros)};
    }
  } else {
    for (; i < n; ++i)
      if (p[i] == '\0') return {p, i};
  }
  return {p, n};
}

}  // namespace

void TLineStore::ReadRecordTexts(int first, int count, const std::vector<const TField*>& fields,
                                 TRecordTextSink& sink, TTypedText typed) const {
  if (count <= 0) return;
  const int records = FFieldOffsets ? FView->Count() : 0;
  if (first < 0 || first >= records) throw EListError(Format(SListIndexError, {IntToStr(first)}));
  if (count > records - first) throw EListError(Format(SListIndexError, {IntToStr(records)}));
  std::vector<TFieldSource> sources(fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const TField& field = *fields[f];
    if (field.GetDataSet() != this)
      DatabaseError("Field '" + field.GetFieldName() + "' is not a field of " +
                    (GetName().empty() ? std::string("this table") : GetName()));
    TFieldSource& source = sources[f];
    source.Type = field.GetDataType();
    source.Size = static_cast<std::size_t>(std::max(FieldSizeOf(field), 0));
    const int no = FieldNoOf(field);
    if (no < 1 || no > FieldCount()) continue;
    source.Column = no - 1;
    source.Slot = static_cast<std::size_t>(SlotSize(no - 1));
    source.Pattern = PatternOf(no - 1);
  }
  const auto columns = static_cast<std::size_t>(std::max(FGrid->GetColCount(), 0));
  std::vector<std::string_view> cells(columns);
  std::vector<std::string_view> texts(fields.size());
  std::vector<std::string> values(fields.size());  // the plain texts of typed values
  TStrGrid::TRowReader reader(*FGrid);
  for (int p = first; p < first + count; ++p) {
    reader.Read(FView->Row(p), cells.data());
    for (std::size_t f = 0; f < sources.size(); ++f) {
      const TFieldSource& source = sources[f];
      texts[f] = {};
      if (source.Column < 0 || static_cast<std::size_t>(source.Column) >= columns) continue;
      const std::string_view cell = cells[static_cast<std::size_t>(source.Column)];
      if (source.Type == ftString) {
        texts[f] =
            source.Size >= source.Slot ? cell : cell.substr(0, std::min(cell.size(), source.Size));
        continue;
      }
      if (typed == ttWritten) {  // as the file has it, whatever it holds
        texts[f] = cell;
        continue;
      }
      const std::string_view text = SlotText(cell, source.Slot);
      // A typed field: null for a text that fills its slot (it may have
      // been cut) or is not of the type's form, else the value's plain text
      // (in the field's pattern, when it has one); for a reader of its own,
      // the text it reads as (a field with a pattern: the value's plain
      // text, the form such a reader reads).
      alignas(8) char value[8] = {};
      char plain[kValueTextMax];
      std::size_t n = 0;
      if (text.size() >= source.Slot) continue;
      if (source.Pattern != nullptr) {
        if (!ReadPatternFieldText(source.Type, *source.Pattern, text, value)) continue;
        std::string& out = values[f];
        if (typed == ttCell) {
          if (!WritePlainFieldText(source.Type, value, plain, n)) continue;
          out.assign(plain, std::min(n, kValueTextMax));
        } else {
          out.resize(source.Pattern->GetMaxLength());
          if (!WritePatternFieldText(source.Type, *source.Pattern, value, out.data(), n)) continue;
          out.resize(std::min(n, out.size()));
        }
        texts[f] = out;
        continue;
      }
      if (!ReadPlainFieldText(source.Type, text, value)) continue;
      if (typed == ttCell) {
        texts[f] = text;
      } else if (WritePlainFieldText(source.Type, value, plain, n)) {
        values[f].assign(plain, std::min(n, kValueTextMax));
        texts[f] = values[f];
      }
    }
    sink.Record(texts.data());
  }
}

void TLineStore::ReadRecordSides(int first, int count, TRecordSidesSink& sink) const {
  if (count <= 0) return;
  const int records = FFieldOffsets ? FView->Count() : 0;
  if (first < 0 || first >= records) throw EListError(Format(SListIndexError, {IntToStr(first)}));
  if (count > records - first) throw EListError(Format(SListIndexError, {IntToStr(records)}));
  // A reader of its own: the grid's own reads keep one position for all.
  TStrGrid::TRowReader reader(*FGrid);
  for (int p = first; p < first + count; ++p) {
    const TRowText text = reader.Text(FView->Row(p));
    sink.Record({text.Fields, text.After});
  }
}

TSurplusSummary TLineStore::GetSurplusSummary() const noexcept {
  if (FStream) return lst_dataset_detail::StreamedSurplus(*FStream);
  return FGrid->GetSurplusSummary();
}

bool TLineStore::GetFieldText(const TField& field, std::string& text) const {
  text.clear();
  const int no = FieldNoOf(field);
  if (no < 1 || !FFieldOffsets || no > FieldCount() || IsEmpty()) return false;
  const TRecordBuffer active = ActiveBuffer();
  if (active == nullptr) return false;
  const auto i = static_cast<std::size_t>(no - 1);
  const std::string_view slot =
      lst_dataset_detail::ReadSlot(active + (*FFieldOffsets)[i], SlotSize(no - 1));
  const auto size = static_cast<std::size_t>(std::max(FieldSizeOf(field), 0));
  text.assign(field.GetDataType() == ftString ? slot.substr(0, std::min(slot.size(), size)) : slot);
  return true;
}
