// Loading the package, making tables, and calling the package's entry points
// (see PackageSession.h).
#include "tools/lstore/session/PackageSession.h"

#include <dlfcn.h>

#include "host/app/Application.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/PropInfo.h"

TPackageSession::TPackageSession(const std::string& packageFile)
    : FPackage(LoadPackage(packageFile)) {
  // The loader keeps its handle to itself; asking the dynamic loader for the
  // module already loaded (RTLD_NOLOAD) gives another reference to it.
  FHandle = ::dlopen(FPackage->GetFileName().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (FHandle == nullptr) throw Exception("Cannot find the loaded package " + FPackage->GetName());
  try {
    const auto get =
        reinterpret_cast<TLstGetEntryPointsProc>(::dlsym(FHandle, "LstGetEntryPoints"));
    FEntries = ResolveEntryPoints(get != nullptr ? get() : nullptr, FPackage->GetName());
    FForm = std::make_unique<TLstoreForm>(nullptr);
    FForm->SetName("Form1");
  } catch (...) {
    ::dlclose(FHandle);
    throw;
  }
}

TPackageSession::~TPackageSession() {
  // A table still open here is one whose close failed and was reported, or
  // one a failed command left behind. Its destructor would try the
  // write-back once more, unseen: the reported outcome would be false (a
  // paste that said it failed would have written its rows). So every table
  // is closed without writing.
  for (int i = 0; i < FForm->GetComponentCount(); ++i) {
    auto* table = dynamic_cast<TDataSet*>(FForm->GetComponent(i));
    if (table == nullptr || table->GetClassName() != "TLineStore" || !table->GetActive()) continue;
    try {
      CancelChanges(*table);
    } catch (...) {
      // Then its destructor's attempt goes to the quiet handler below.
    }
  }
  {
    TApplication::TExceptionHandler quiet = [](const std::exception_ptr&, TComponent*) {};
    Application().SetExceptionHandler(std::move(quiet));
    FForm.reset();
    Application().SetExceptionHandler(nullptr);
  }
  // An exception that ends the session may be of a class the package
  // defines (its virtual table and type lie in the package's code), and it
  // is reported after the session is gone: this reference then stays, so
  // the module stays mapped until the process ends. (Only where a library
  // can be unmapped: GCC's unique symbols keep this package loaded anyway,
  // clang's build does not.)
  if (std::uncaught_exceptions() > FUncaught) return;
  ::dlclose(FHandle);
  // FPackage unloads last, when its member goes.
}

TDataSet& TPackageSession::NewTable(const TTableSettings& settings) {
  std::unique_ptr<TComponent> component = FindClass("TLineStore")(FForm.get());
  auto* table = dynamic_cast<TDataSet*>(component.get());
  if (table == nullptr) throw Exception("Class TLineStore of the package is not a dataset");
  FForm->InsertComponent(std::move(component));
  // lstore's own defaults: a table written back keeps its file's line ends,
  // and the records nobody changed keep their text (PreserveText); a CSV
  // file's quoted fields may hold line breaks (QuotedLineBreaks).
  SetPropText(*table, "LineEnd", "leAsRead");
  SetBoolProp(*table, "PreserveText", true);
  ApplySettings(*table, settings);
  return *table;
}

void TPackageSession::ApplySettings(TDataSet& table, const TTableSettings& settings) {
  if (settings.From) {
    // lstore's tsv: TAB, no quoting, backslash escapes; raw: no escapes.
    const bool tsv = *settings.From == rfTsv;
    if (tsv) SetCharProp(table, "DivChar", '\t');
    if (tsv) SetCharProp(table, "SepChar", '\0');
    SetCharProp(table, "EscapeChar", tsv ? '\\' : '\0');
  }
  if (settings.Divider) SetCharProp(table, "DivChar", *settings.Divider);
  if (settings.Quote) SetCharProp(table, "SepChar", *settings.Quote);
  if (settings.BlankDivider) SetBoolProp(table, "BlankDivider", true);
  if (settings.Trim) SetBoolProp(table, "TrimBlanks", true);
  if (settings.Oem) SetBoolProp(table, "WinText", false);
  if (settings.FieldTypes) SetPropText(table, "FieldTypes", *settings.FieldTypes);
  if (settings.InferTypes) SetBoolProp(table, "InferTypes", true);
  if (settings.NoHeader) SetBoolProp(table, "HeaderLine", false);
  if (settings.ColumnNames) SetPropText(table, "ColumnNames", *settings.ColumnNames);
  if (settings.Comment) SetCharProp(table, "CommentChar", *settings.Comment);
  if (settings.LineEnd) SetPropText(table, "LineEnd", *settings.LineEnd);
  if (settings.Reformat) SetBoolProp(table, "PreserveText", false);
  if (settings.Divider) SetBoolProp(table, "QuotedLineBreaks", *settings.Divider == ',');
}

TDataSet* TPackageSession::FindTable() const {
  for (int i = 0; i < FForm->GetComponentCount(); ++i) {
    TComponent* c = FForm->GetComponent(i);
    if (c->GetClassName() == "TLineStore") return dynamic_cast<TDataSet*>(c);
  }
  return nullptr;
}

bool TPackageSession::FindKey(TDataSet& table, const std::vector<std::string>& keys) const {
  std::vector<const char*> texts;
  std::vector<size_t> lengths;
  for (const std::string& key : keys) {
    texts.push_back(key.data());
    lengths.push_back(key.size());
  }
  return FEntries.LstFindKeys(&table, texts.data(), lengths.data(), keys.size());
}

std::vector<std::string> TPackageSession::InferFieldTypes(TDataSet& table, int sampleRows,
                                                          bool missingMarks) const {
  std::vector<std::string> lines;
  FEntries.LstInferFieldTypes(
      &table, sampleRows, missingMarks,
      [](void* context, const char* line, size_t length) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(line, length);
      },
      &lines);
  return lines;
}

void TPackageSession::CreateTable(TDataSet& table,
                                  const std::vector<std::string>& fieldNames) const {
  std::vector<const char*> texts;
  std::vector<size_t> lengths;
  for (const std::string& name : fieldNames) {
    texts.push_back(name.data());
    lengths.push_back(name.size());
  }
  FEntries.LstCreateTable(&table, texts.data(), lengths.data(), fieldNames.size());
}

std::vector<int> TPackageSession::ReadRowIds(TDataSet& table) const {
  std::vector<int> ids(static_cast<std::size_t>(FEntries.LstReadRowIds(&table, 0, 0, nullptr)));
  if (!ids.empty())
    ids.resize(static_cast<std::size_t>(
        FEntries.LstReadRowIds(&table, 0, static_cast<int>(ids.size()), ids.data())));
  return ids;
}
