// Loading the package, making tables, and calling the package's entry points
// (see PackageSession.h).
#include "tools/lstore/PackageSession.h"

#include <dlfcn.h>

#include "host/app/Application.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/PropInfo.h"

namespace {

template <class Proc>
Proc Lookup(void* handle, const TPackage& package, const char* name) {
  void* address = ::dlsym(handle, name);
  if (address == nullptr)
    throw Exception("Package " + package.GetName() + " does not export " + name);
  return reinterpret_cast<Proc>(address);
}

}  // namespace

void SetCharProp(TComponent& component, const char* name, char value) {
  SetPropText(component, name, "#" + std::to_string(static_cast<unsigned char>(value)));
}

void SetBoolProp(TComponent& component, const char* name, bool value) {
  SetPropText(component, name, value ? "True" : "False");
}

TPackageSession::TPackageSession(const std::string& packageFile)
    : FPackage(LoadPackage(packageFile)) {
  // The loader keeps its handle to itself; asking the dynamic loader for the
  // module already loaded (RTLD_NOLOAD) gives another reference to it.
  FHandle = ::dlopen(FPackage->GetFileName().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (FHandle == nullptr) throw Exception("Cannot find the loaded package " + FPackage->GetName());
  try {
    FFindKey = Lookup<TLstFindKeyProc>(FHandle, *FPackage, "LstFindKey");
    FPaste = Lookup<TLstTableProc>(FHandle, *FPackage, "LstPasteFromClipboard");
    FCreate = Lookup<TLstTableProc>(FHandle, *FPackage, "LstCreateFromClipboard");
    FGetModified = Lookup<TLstTableQuery>(FHandle, *FPackage, "LstGetModified");
    FCancelChanges = Lookup<TLstTableProc>(FHandle, *FPackage, "LstCancelChanges");
    FForm = std::make_unique<TLstoreForm>(nullptr);
    FForm->SetName("Form1");
  } catch (...) {
    ::dlclose(FHandle);
    throw;
  }
}

TPackageSession::~TPackageSession() {
  // A table still open here is one whose close already failed and was
  // reported; its destructor tries once more and hands the same error to
  // the application object, which would report it twice.
  {
    TApplication::TExceptionHandler quiet = [](const std::exception_ptr&, TComponent*) {};
    Application().SetExceptionHandler(std::move(quiet));
    FForm.reset();
    Application().SetExceptionHandler(nullptr);
  }
  ::dlclose(FHandle);
  // FPackage unloads last, when its member goes.
}

TDataSet& TPackageSession::NewTable(const TTableSettings& settings) {
  std::unique_ptr<TComponent> component = FindClass("TLineStore")(FForm.get());
  auto* table = dynamic_cast<TDataSet*>(component.get());
  if (table == nullptr) throw Exception("Class TLineStore of the package is not a dataset");
  FForm->InsertComponent(std::move(component));
  ApplySettings(*table, settings);
  return *table;
}

void TPackageSession::ApplySettings(TDataSet& table, const TTableSettings& settings) {
  if (settings.Divider) SetCharProp(table, "DivChar", *settings.Divider);
  if (settings.Quote) SetCharProp(table, "SepChar", *settings.Quote);
  if (settings.Oem) SetBoolProp(table, "WinText", false);
}

TDataSet* TPackageSession::FindTable() const {
  for (int i = 0; i < FForm->GetComponentCount(); ++i) {
    TComponent* c = FForm->GetComponent(i);
    if (c->GetClassName() == "TLineStore") return dynamic_cast<TDataSet*>(c);
  }
  return nullptr;
}

bool TPackageSession::FindKey(TDataSet& table, const std::string& key) const {
  return FFindKey(&table, key.data(), key.size());
}

void TPackageSession::PasteFromClipboard(TDataSet& table) const {
  FPaste(&table);
}

void TPackageSession::CreateFromClipboard(TDataSet& table) const {
  FCreate(&table);
}

bool TPackageSession::GetModified(TDataSet& table) const {
  return FGetModified(&table);
}

void TPackageSession::CancelChanges(TDataSet& table) const {
  FCancelChanges(&table);
}
