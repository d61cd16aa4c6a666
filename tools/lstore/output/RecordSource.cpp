// The record source of the writers (see RecordSource.h).
#include "tools/lstore/output/RecordSource.h"

#include <algorithm>

#include "tools/lstore/output/FieldReading.h"
#include "tools/lstore/output/TsvWriter.h"

// The current record's values, read into buffers that are reused from
// record to record, so that a scan of a large table allocates nothing per
// value: a string field's slot with GetData (its text up to the first zero
// byte: TBufferText's Terminated), any other value as a text of its own (a
// typed field's text as written, through the package's GetFieldText when
// there is one).
class TRecordSource::TBufferValues {
 public:
  TBufferValues(const std::vector<TField*>& fields, TLstGetFieldTextProc fieldText)
      : FFieldText(fieldText) {
    FSources.reserve(fields.size());
    for (TField* field : fields) FSources.push_back(TSource{field, ReadingOf(*field), {}, {}});
    FValues.resize(FSources.size());
  }

  // The values, in the order of the fields; valid until the next Fetch.
  [[nodiscard]] std::span<const TBufferText> Fetch() {
    // Read in place of a value GetData does not give.
    static constexpr char kNothing[TTsvText::kTerminatedSlack] = {};
    for (std::size_t i = 0; i < FSources.size(); ++i) {
      TSource& source = FSources[i];
      if (source.Kind == rkTyped) {
        if (FFieldText != nullptr) {
          FFieldText(source.Field->GetDataSet(), source.Field, &source.Text);
        } else {
          ReadTypedText(*source.Field, source.Text);
        }
        FValues[i] = {source.Text.data(), source.Text.size(), false};
        continue;
      }
      if (source.Kind == rkAsString) {
        source.Text = source.Field->GetAsString();
        FValues[i] = {source.Text.data(), source.Text.size(), false};
        continue;
      }
      // The size may change while the reader lives (a field resized while
      // the dataset is closed and open again). The field is exactly a
      // TStringField: its size without the dispatch.
      const auto size = static_cast<std::size_t>(
          static_cast<const TStringField*>(source.Field)->TStringField::GetDataSize());
      const std::size_t room = size + 1 + TTsvText::kTerminatedSlack;
      if (source.Bytes.size() < room) source.Bytes.assign(room, '\0');
      // Size characters and a terminating zero, as AsString reads them.
      if (source.Field->GetData(source.Bytes.data())) {
        FValues[i] = {source.Bytes.data(), size > 0 ? size - 1 : 0, true};
      } else {
        FValues[i] = {kNothing, 0, true};
      }
    }
    return FValues;
  }

 private:
  struct TSource {
    TField* Field;  // borrowed
    TReadingKind Kind;
    std::vector<char> Bytes;  // GetData's buffer and the slack (rkText)
    std::string Text;         // the value's text (rkTyped, rkAsString)
  };
  TLstGetFieldTextProc FFieldText;  // null: typed values in their canonical text
  std::vector<TSource> FSources;
  std::vector<TBufferText> FValues;
};

namespace {

// The records the range holds of the table's `count`.
long long RangeCount(const TRecordRange& range, long long count) {
  count = std::max<long long>(count - std::max(range.Offset, 0), 0);
  return range.Limit ? std::min<long long>(count, *range.Limit) : count;
}

// Moves to the first record of the range: past the last record when the
// offset passes them all. A record number goes straight there (the table
// reads no record in between).
void GoToFirst(TDataSet& dataSet, const TRecordRange& range) {
  dataSet.First();
  if (range.Offset <= 0) return;
  if (range.Offset >= dataSet.GetRecordCount()) {
    dataSet.Last();
    dataSet.Next();
  } else {
    dataSet.SetRecNo(range.Offset + 1);
  }
}

// The records of `range` among those in view, once the dataset is on its
// first record: where they start and how many there are.
struct TSpan {
  int First;
  int Count;
};
TSpan SpanOf(TDataSet& dataSet, const TRecordRange& range) {
  const int records = dataSet.GetRecordCount();
  const int first = std::clamp(range.Offset, 0, records);
  int count = records - first;
  if (range.Limit) count = std::min(count, std::max(*range.Limit, 0));
  return {first, count};
}

// Leaves the dataset where a walk with Next over the records before `end`
// leaves it: on record `end` (0-based), or past the last one at the end.
void LeaveAt(TDataSet& dataSet, int end) {
  const int records = dataSet.GetRecordCount();
  if (end >= records) {
    if (records > 0) {
      dataSet.Last();
      dataSet.Next();
    }
  } else if (end > 0) {
    dataSet.SetRecNo(end + 1);
  }
}

}  // namespace

TRecordSource::TRecordSource(TDataSet& dataSet, std::vector<TField*> fields,
                             const TRecordRange& range, const TTableReaders& readers)
    : FDataSet(dataSet),
      FFields(std::move(fields)),
      FRange(range),
      FSides(readers.Sides),
      FCount(RangeCount(range, dataSet.GetActive() ? dataSet.GetRecordCount() : 0)),
      FDirect(TDirectRecords::For(readers.Texts, dataSet, FFields, readers.Sides)) {
  if (FDirect) return;
  FValues = std::make_unique<TBufferValues>(FFields, readers.FieldText);
  if (FSides.Any()) FSidedRow = std::make_unique<TSidedRow>(FSides);
}

void TRecordSource::FeedCurrent(TRecordWriter& writer) {
  const std::span<const TBufferText> values = FValues->Fetch();
  if (!FSides.Any()) {
    writer.RecordFromBuffer(values);
    return;
  }
  FViews.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) FViews[i] = TextOf(values[i]);
  FSides.ReadSides(FDataSet, FDataSet.GetRecNo() - 1, 1, FRecordSides);
  const TRowSides sides = FRecordSides.empty() ? TRowSides{} : FRecordSides.front();
  const std::span<const std::string_view> row =
      FSides.Extras > 0 ? FSidedRow->Of(FViews, sides) : std::span<const std::string_view>(FViews);
  if (FSides.Sides) {
    writer.RecordWithSides(row, sides);
  } else {
    writer.Record(row);
  }
}

TRecordSource::~TRecordSource() = default;

void TRecordSource::Feed(TRecordWriter& writer, TProgressSteps* progress, long long done) {
  if (!FDataSet.GetActive()) return;
  if (FDirect) {
    // Straight from the cells. First posts a pending edit, as the walk with
    // the cursor does.
    FDataSet.First();
    const TSpan span = SpanOf(FDataSet, FRange);
    if (!writer.RecordsAtOnce(*FDirect, span.First, span.Count, progress)) {
      // Runs of records, so that the progress moves as they are written.
      constexpr int kRun = 4096;
      const bool sides = FSides.Any() && FSides.Sides;
      for (int n = 0; n < span.Count; n += kRun) {
        FDirect->Read(span.First + n, std::min(kRun, span.Count - n),
                      [&](std::span<const std::string_view> row, const TRowSides& these) {
                        if (sides) {
                          writer.RecordWithSides(row, these);
                        } else {
                          writer.Record(row);
                        }
                      });
        if (progress != nullptr) progress->Step(done + std::min(n + kRun, span.Count));
      }
    }
    LeaveAt(FDataSet, span.First + span.Count);
    return;
  }
  const std::optional<int>& limit = FRange.Limit;
  GoToFirst(FDataSet, FRange);
  for (int n = 0; !FDataSet.GetEof() && (!limit || n < *limit); ++n) {
    FeedCurrent(writer);
    FDataSet.Next();
    if (progress != nullptr) progress->Step(done + n + 1);
  }
}
