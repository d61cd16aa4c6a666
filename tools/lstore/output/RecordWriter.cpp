// The face of the record writers, and the one place that picks a writer by
// its form (see RecordWriter.h).
#include "tools/lstore/output/RecordWriter.h"

#include <cstring>

#include "tools/lstore/output/CsvWriter.h"
#include "tools/lstore/output/JsonWriter.h"
#include "tools/lstore/output/RawWriter.h"
#include "tools/lstore/output/TableWriter.h"
#include "tools/lstore/output/TsvWriter.h"

// Chooses the writer for a text form, adapts values read from buffers to the views writers take,
// and prints small in-memory tables. Field types are reduced to column kinds for the aligned
// forms, while JSON is handed the types themselves. The base class supplies the fallbacks that let
// a form implement Record alone and still be fed from a cursor or from direct records.
TColumnKind ColumnKindOf(TFieldType type) noexcept {
  switch (type) {
    case ftInteger:
    case ftFloat:
#if LST_HOST_VERSION >= 4
    case ftLargeint:
#endif
      return ckNumber;
    case ftBoolean:
      return ckBoolean;
    case ftDate:
    case ftDateTime:
      return ckTypedText;
    default:
      return ckText;
  }
}

TRecordWriter::~TRecordWriter() = default;

// strnlen stops at Limit, so a value that fills its room without a zero byte still ends there. For
// the five bytes "ab", zero, "xy", a Terminated value gives "ab", any other gives all five.
std::string_view TextOf(const TBufferText& value) noexcept {
  return value.Terminated ? std::string_view(value.Text, ::strnlen(value.Text, value.Limit))
                          : std::string_view(value.Text, value.Limit);
}

// The views point into the caller's buffers, which the cursor overwrites at its next fetch, so
// Record must use or copy the texts before it returns.
void TRecordWriter::RecordFromBuffer(std::span<const TBufferText> values) {
  FViews.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) FViews[i] = TextOf(values[i]);
  Record(std::span<const std::string_view>(FViews));
}

// An override may return false only before it has written anything: on false, TRecordSource::Feed
// hands over the whole span again through Record.
bool TRecordWriter::RecordsAtOnce(const TDirectRecords&, int, int, TProgressSteps*) {
  return false;
}

std::unique_ptr<TRecordWriter> MakeRecordWriter(TTextFormat format, std::ostream& out,
                                                const std::vector<std::string>& names,
                                                const std::vector<TFieldType>& types,
                                                const TRawDialect& raw,
                                                const TTableLayout& layout) {
  switch (format) {
    case tfTsv:
      return std::make_unique<TTsvRecordWriter>(out, names);
    case tfJson:
      return std::make_unique<TJsonWriter>(out, names, types);
    case tfCsv:
      return std::make_unique<TCsvWriter>(out, names);
    case tfRaw:
      return std::make_unique<TRawWriter>(out, raw, names);
    case tfTable:
    case tfMarkdown:
      break;
  }
  std::vector<TColumnKind> kinds;
  kinds.reserve(types.size());
  for (const TFieldType type : types) kinds.push_back(ColumnKindOf(type));
  if (format == tfMarkdown) return std::make_unique<TAlignedTableWriter>(out, names, kinds, true);
  return std::make_unique<TAlignedTableWriter>(out, names, kinds, false, layout);
}

std::unique_ptr<TRecordWriter> MakeRecordWriter(TTextFormat format, std::ostream& out,
                                                const std::vector<std::string>& names,
                                                const std::vector<TColumnKind>& kinds,
                                                const TRawDialect& raw) {
  // JSON and the aligned forms must be dealt with before the last line, which passes no types on
  // and so would lose the kinds.
  if (format == tfJson) return std::make_unique<TJsonWriter>(out, names, kinds);
  if (format == tfTable || format == tfMarkdown)
    return std::make_unique<TAlignedTableWriter>(out, names, kinds, format == tfMarkdown);
  return MakeRecordWriter(format, out, names, std::vector<TFieldType>(), raw);
}

void WriteRows(std::ostream& out, const std::vector<std::string>& names,
               const std::vector<std::vector<std::string>>& rows, TTextFormat format) {
  const std::unique_ptr<TRecordWriter> writer =
      MakeRecordWriter(format, out, names, std::vector<TFieldType>(), {});
  std::vector<std::string_view> views;
  // Each pass replays all the rows, and with no rows BeginPass and Finish still run, so a form's
  // head and tail are written.
  for (int pass = 0; pass < writer->GetPasses(); ++pass) {
    writer->BeginPass(pass);
    for (const std::vector<std::string>& values : rows) {
      views.assign(values.begin(), values.end());
      writer->Record(std::span<const std::string_view>(views));
    }
  }
  writer->Finish();
}
