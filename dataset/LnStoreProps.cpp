// TLineStore: the published properties and their accessors, the one check
// they make (FileName cannot change while the table is open), and the form
// data that lets a table carry its records inside the form: the field names
// ("FldNames") and the grid's own defined properties.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataset/LnStore.h"
#include "grid/StrGrid.h"
#include "host/classes/Filer.h"
#include "host/classes/PropInfo.h"

namespace {

// The dataset's properties and events that TLineStore publishes after its
// own (ApplyFilterOptions and ExtendedFilters stand after Filter), in this
// order.
constexpr const char* kInheritedFilter[] = {"Filtered", "Filter"};
constexpr const char* kInheritedPublished[] = {
    "Active",        "BeforeOpen",   "AfterOpen",   "BeforeClose",  "AfterClose",  "BeforeInsert",
    "AfterInsert",   "BeforeEdit",   "AfterEdit",   "BeforePost",   "AfterPost",   "BeforeCancel",
    "AfterCancel",   "BeforeDelete", "AfterDelete", "BeforeScroll", "AfterScroll", "OnCalcFields",
    "OnDeleteError", "OnEditError",  "OnNewRecord", "OnPostError",
};

// Hands the table's declarations on to the filer in use, each reader
// running `check` before it reads anything.
class TCheckedFiler final : public TFiler {
 public:
  TCheckedFiler(TFiler& filer, std::function<void()> check)
      : FFiler(filer), FCheck(std::move(check)) {
    FRoot = filer.GetRoot();
  }
  void DefineProperty(const std::string& name, std::function<void(TReader&)> reader,
                      std::function<void(TWriter&)> writer, bool hasData) override {
    if (reader) {
      reader = [check = FCheck, read = std::move(reader)](TReader& r) {
        check();
        read(r);
      };
    }
    FFiler.DefineProperty(name, std::move(reader), std::move(writer), hasData);
  }

 private:
  TFiler& FFiler;
  std::function<void()> FCheck;
};

// BeginUpdate now, EndUpdate however the scope is left.
class TUpdating {
 public:
  explicit TUpdating(TStrings& list) : FList(list) { FList.BeginUpdate(); }
  ~TUpdating() { FList.EndUpdate(); }
  TUpdating(const TUpdating&) = delete;
  TUpdating& operator=(const TUpdating&) = delete;

 private:
  TStrings& FList;
};

}  // namespace

// ---- the property table --------------------------------------------------------

const TPropList& TLineStore::PublishedProps() {
  static const TPropList list = [] {
    TPropList l(TComponent::PublishedProps());  // Name, Tag
    // A form read does not set the format or KeepData of an open table.
    const auto checked = [](auto set) {
      return [set](TLineStore& t, auto value) {
        t.CheckFormReadable();
        (t.*set)(value);
      };
    };
    // No defaults: always written.
    l.Add(CharProp<TLineStore>("DivChar", &TLineStore::GetDChar, checked(&TLineStore::SetDChar)));
    l.Add(CharProp<TLineStore>("SepChar", &TLineStore::GetSChar, checked(&TLineStore::SetSChar)));
    l.Add(BooleanProp<TLineStore>("WinText", &TLineStore::GetWT, checked(&TLineStore::SetWT)));
    // Later additions to the format: written only when they differ from the
    // default, which reads and writes as the format always has.
    l.Add(BooleanProp<TLineStore>("HeaderLine", &TLineStore::GetHeaderLine,
                                  checked(&TLineStore::SetHeaderLine), true));
    l.Add(EnumProp<TLineStore>("LineEnd", &TLineStore::GetLineEnd, checked(&TLineStore::SetLineEnd),
                               {"leCRLF", "leLF", "leAsRead"}, leCRLF));
    l.Add(CharProp<TLineStore>("CommentChar", &TLineStore::GetCommentChar,
                               checked(&TLineStore::SetCommentChar), '\0'));
    l.Add(CharProp<TLineStore>("EscapeChar", &TLineStore::GetEscapeChar,
                               checked(&TLineStore::SetEscapeChar), '\0'));
    l.Add(BooleanProp<TLineStore>("PreserveText", &TLineStore::GetPreserveText,
                                  checked(&TLineStore::SetPreserveText), false));
    l.Add(BooleanProp<TLineStore>("QuotedLineBreaks", &TLineStore::GetQuotedLineBreaks,
                                  checked(&TLineStore::SetQuotedLineBreaks), false));
    l.Add(BooleanProp<TLineStore>("BlankDivider", &TLineStore::GetBlankDivider,
                                  checked(&TLineStore::SetBlankDivider), false));
    l.Add(BooleanProp<TLineStore>("TrimBlanks", &TLineStore::GetTrimBlanks,
                                  checked(&TLineStore::SetTrimBlanks), false));
    // Before FileName, so that a form that holds both reads back with KeepData
    // off: the file is then the table's source.
    l.Add(BooleanProp<TLineStore>("KeepData", &TLineStore::GetKeepData,
                                  checked(&TLineStore::SetKeepDataInMem)));
    l.Add(
        StringProp<TLineStore>("FileName", &TLineStore::GetFileName, &TLineStore::SetFileName, ""));
    // Written only when not empty, so forms of untyped tables (and of
    // numbered fields) stay as they were.
    l.Add(StringsProp<TLineStore>("ColumnNames", &TLineStore::GetColumnNames,
                                  &TLineStore::SetColumnNames));
    l.Add(StringsProp<TLineStore>("FieldTypes", &TLineStore::GetFieldTypes,
                                  &TLineStore::SetFieldTypes));
    l.Add(BooleanProp<TLineStore>("InferTypes", &TLineStore::GetInferTypes,
                                  &TLineStore::SetInferTypes, false));
    // The dataset's entries call its virtual setters, so Filtered and Filter
    // reach the overrides of this class.
    const TPropList& inherited = TDataSet::PublishedProps();
    for (const char* name : kInheritedFilter) l.AddFrom(inherited, name);
    l.Add(BooleanProp<TLineStore>("ApplyFilterOptions", &TLineStore::GetApplyFilterOptions,
                                  &TLineStore::SetApplyFilterOptions, false));
    // Written only when true, so forms of the classic language stay as they were.
    l.Add(BooleanProp<TLineStore>("ExtendedFilters", &TLineStore::GetExtendedFilters,
                                  &TLineStore::SetExtendedFilters, false));
    // After the filter, whose records it sorts, and before Active, which
    // opens the table with both.
    l.Add(StringProp<TLineStore>("IndexFieldNames", &TLineStore::GetIndexFieldNames,
                                 &TLineStore::SetIndexFieldNames, ""));
    // The index's text orders: written only when true, so forms of
    // byte-ordered indexes stay as they were.
    l.Add(BooleanProp<TLineStore>("IndexCaseInsensitive", &TLineStore::GetIndexCaseInsensitive,
                                  &TLineStore::SetIndexCaseInsensitive, false));
    l.Add(BooleanProp<TLineStore>("IndexNaturalOrder", &TLineStore::GetIndexNaturalOrder,
                                  &TLineStore::SetIndexNaturalOrder, false));
    for (const char* name : kInheritedPublished) l.AddFrom(inherited, name);
    return l;
  }();
  return list;
}

const TPropList& TLineStore::GetPropList() const {
  return PublishedProps();
}

// ---- accessors -----------------------------------------------------------------

void TLineStore::SetFileName(const std::string& value) {
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  if (value == FTableFile) return;
  FTableFile = value;
  if (!value.empty()) SetKeepDataInMem(false);
}

void TLineStore::SetKeepDataInMem(bool value) noexcept {
  if (value == FKeepInForm) return;
  FKeepInForm = value;
  FGridSrc = value ? gsResource : gsFile;
}

char TLineStore::GetDChar() const noexcept {
  return FGrid ? FGrid->GetDivChar() : kDefaultDivChar;
}
void TLineStore::SetDChar(char value) noexcept {
  if (FGrid) FGrid->SetDivChar(value);
}
char TLineStore::GetSChar() const noexcept {
  return FGrid ? FGrid->GetSepChar() : kDefaultSepChar;
}
void TLineStore::SetSChar(char value) noexcept {
  if (FGrid) FGrid->SetSepChar(value);
}
bool TLineStore::GetWT() const noexcept {
  return FGrid ? FGrid->GetWinText() : true;
}
void TLineStore::SetWT(bool value) noexcept {
  if (FGrid) FGrid->SetWinText(value);
}

bool TLineStore::GetHeaderLine() const noexcept {
  return FGrid->GetHeaderLine();
}
void TLineStore::SetHeaderLine(bool value) {
  // The open took the names by it, and the write-back would not match them.
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetHeaderLine(value);
}
void TLineStore::SetColumnNames(const TStrings& value) {
  // The open took the names by it.
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  if (&value == FColumnNames.get()) return;
  FColumnNames->Assign(value);
  // The objects are not ours to keep.
  for (int i = 0; i < FColumnNames->GetCount(); ++i) FColumnNames->PutObject(i, nullptr);
}
char TLineStore::GetCommentChar() const noexcept {
  return FGrid->GetCommentChar();
}
void TLineStore::SetCommentChar(char value) {
  // The open read its comments by it.
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetCommentChar(value);
}
char TLineStore::GetEscapeChar() const noexcept {
  return FGrid->GetEscapeChar();
}
void TLineStore::SetEscapeChar(char value) {
  // The open read its cells by it, and the write-back must write them so.
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetEscapeChar(value);
}
bool TLineStore::GetBlankDivider() const noexcept {
  return FGrid->GetBlankDivider();
}
void TLineStore::SetBlankDivider(bool value) {
  // The open cut its fields by it, and the write-back must write them so.
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetBlankDivider(value);
}
bool TLineStore::GetTrimBlanks() const noexcept {
  return FGrid->GetTrimBlanks();
}
void TLineStore::SetTrimBlanks(bool value) {
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetTrimBlanks(value);
}
TLineEnd TLineStore::GetLineEnd() const noexcept {
  return FGrid->GetLineEnd();
}
void TLineStore::SetLineEnd(TLineEnd value) {
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetLineEnd(value);
}
std::string_view TLineStore::GetLineBreak() const noexcept {
  return FGrid->GetLineBreak();
}
bool TLineStore::GetPreserveText() const noexcept {
  return FGrid->GetPreserveText();
}
void TLineStore::SetPreserveText(bool value) {
  // The open kept the text by it, and the write-back would not match it.
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetPreserveText(value);
}
bool TLineStore::GetQuotedLineBreaks() const noexcept {
  return FGrid->GetQuotedLineBreaks();
}
void TLineStore::SetQuotedLineBreaks(bool value) {
  // The open read its records by it.
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FGrid->SetQuotedLineBreaks(value);
}

// ---- form data -----------------------------------------------------------------

void TLineStore::DefineProperties(TFiler& filer) {
  TDataSet::DefineProperties(filer);
  // The names, cells and counts replace the table's data: never under an
  // open table.
  TCheckedFiler checked(filer, [this] { CheckFormReadable(); });
  checked.DefineProperty(
      "FldNames", [this](TReader& reader) { ReadFld(reader); },
      [this](TWriter& writer) { WriteFld(writer); }, FFieldNames->GetCount() > 0);
  // The comment lines before the header, which the grid does not hold.
  checked.DefineProperty(
      "HeaderText",
      [this](TReader& reader) {
        std::string text = reader.ReadString();
        // Written back in front of the header: anything but comment lines
        // would be records (or a header) of its own.
        if (std::string fault = HeaderTextFault(text); !fault.empty()) throw EFilerError(fault);
        FHeaderText = std::move(text);
      },
      [this](TWriter& writer) { writer.WriteString(FHeaderText); }, !FHeaderText.empty());
  // The header line as read, which must be the names read before it.
  checked.DefineProperty(
      "HeaderAsRead",
      [this](TReader& reader) {
        std::string text = reader.ReadString();
        std::vector<std::string_view> names;
        for (int i = 0; i < FFieldNames->GetCount(); ++i) names.push_back(FFieldNames->GetView(i));
        if (!FGrid->ReadsAs(text, names, {}))
          reader.Error("HeaderAsRead: the text is not the field names as a line of the file");
        FHeaderAsRead = std::move(text);
      },
      [this](TWriter& writer) { writer.WriteString(*FHeaderAsRead); }, FHeaderAsRead.has_value());
  // The grid's cells and counts are stored as properties of the table.
  FGrid->DefineProperties(checked);
}

std::string TLineStore::HeaderTextFault(std::string_view text) const {
  std::string fault = FGrid->SideTextFault(TStrGrid::tkLines, text);
  return fault.empty() ? fault : "the text before the header " + fault;
}

void TLineStore::Loaded() {
  // Each side text was checked as it was read, against the format read so
  // far; a form that sets DivChar or CommentChar after them (not in the
  // order this component writes) must not slip one through: all of them
  // again, against the format that will write them. The form's data is
  // refused whole, before a streamed Active can open it.
  std::string fault = HeaderTextFault(FHeaderText);
  if (fault.empty()) fault = FGrid->SideTextsFault();
  if (!fault.empty()) {
    FGrid->ClearAll();
    FFieldNames->Clear();
    FHeaderText.clear();
    TComponent::Loaded();
    throw EReadError("Error reading " + (GetName().empty() ? GetClassName() : GetName()) +
                     " form data: " + fault);
  }
  TDataSet::Loaded();
}

void TLineStore::CheckFormReadable() const {
  if (!HasState(csReading) || !GetActive()) return;
  throw ELstpkgError("Cannot read form data into " +
                     (GetName().empty() ? GetClassName() : GetName()) + " while it is open");
}

void TLineStore::ReadFld(TReader& reader) {
  reader.ReadListBegin();
  {
    const TUpdating updating(*FFieldNames);
    // The slot sizes are not stored: the next open computes them again.
    FFieldNames->Clear();
    FHeaderAsRead.reset();  // the names' own line, when one follows
    while (!reader.EndOfList()) FFieldNames->Add(reader.ReadString());
  }
  reader.ReadListEnd();
}

void TLineStore::WriteFld(TWriter& writer) const {
  writer.WriteListBegin();
  for (int i = 0; i < FFieldNames->GetCount(); ++i) writer.WriteString(FFieldNames->GetView(i));
  writer.WriteListEnd();
}
