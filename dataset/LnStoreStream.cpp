// TLineStore: a file read straight through (OpenStream, StreamRecords): the
// table opened over its header alone, so that its fields and its filter are
// an open table's, and then its records read once and handed to a host's
// sink without being held (dataset/internal/FileStream.h).
#include <fcntl.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "dataset/LnStore.h"
#include "dataset/RecordStream.h"
#include "dataset/internal/FileStream.h"
#include "dataset/internal/FilterPlan.h"
#include "filter/FkDBComm.h"
#include "grid/StrGrid.h"
#include "host/db/DBErrors.h"
#include "host/db/Fields.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/UniqueFd.h"

using lst_dataset_detail::TFileStream;
using lst_dataset_detail::TStreamDialect;

void TLineStore::OpenStream() {
  if (GetActive()) throw ELstpkgError("The table is open");
  if (FGridSrc != gsFile) throw ELstpkgError("Only a table read from its file can be streamed");
  if (GetBlankDivider() || GetTrimBlanks() || FColumnNames->GetCount() > 0)
    throw ELstpkgError("BlankDivider, TrimBlanks and ColumnNames are not read by a stream yet");
  if (FInferTypes)
    throw ELstpkgError(
        "InferTypes needs every value of the file: a streamed table cannot infer its types");
  TUniqueFd fd(::open(FTableFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) throw EInOutError::ForFile("Cannot open", FTableFile, errno);
  TStreamDialect dialect;
  dialect.Divider = FGrid->GetDivChar();
  dialect.Quote = FGrid->GetSepChar();
  dialect.Escape = FGrid->GetEscapeChar();
  dialect.Comment = FGrid->GetCommentChar();
  dialect.Oem = !FGrid->GetWinText();
  dialect.HeaderLine = FGrid->GetHeaderLine();
  dialect.QuotedLineBreaks = FGrid->GetQuotedLineBreaks();
  auto stream = std::make_shared<TFileStream>(std::move(fd), FTableFile, dialect);
  const std::vector<std::string> names = stream->ReadHead();
  // The open of a grid as it stands, with the names as the form would give
  // them: the fields are made from the names and FieldTypes as a file's
  // open makes them.
  FGrid->ClearAll(static_cast<int>(names.size()));
  FFieldNames->Clear();
  for (const std::string& name : names) FFieldNames->Add(name);
  FHeaderText.clear();
  struct TRestoreSource {
    TGridSrc& Source;
    ~TRestoreSource() { Source = gsFile; }
  } restore{FGridSrc};
  FGridSrc = gsResource;
  Open();
  FModified = false;
  FStream = std::move(stream);
}

void TLineStore::StreamRecords(const std::vector<const TField*>& fields, TRecordStreamSink& sink) {
  if (!FStream || FStream->Ran)
    throw ELstpkgError("StreamRecords reads a table opened by OpenStream, once");
  std::vector<int> columns;
  std::vector<TFieldType> types;
  columns.reserve(fields.size());
  for (const TField* field : fields) {
    if (field->GetDataSet() != this)
      DatabaseError("Field '" + field->GetFieldName() + "' is not a field of " +
                    (GetName().empty() ? std::string("this table") : GetName()));
    const int no = FieldNoOf(*field);
    columns.push_back(no >= 1 && no <= FieldCount() ? no - 1 : -1);
    types.push_back(field->GetDataType());
  }
  FStream->Ran = true;
  const bool filtered = GetFiltered() && FParser != nullptr;
  const TFilterPlan plan(*this, filtered ? FParser->GetNodes() : nullptr, GetFilterOptions(),
                         FApplyFilterOptions, filtered ? FParser->GetLanguage() : flClassic);
  FStream->Run(plan, columns, types, sink);
}
