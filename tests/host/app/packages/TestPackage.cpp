// A small package for the loader's tests: units TestPkg, Alpha and Beta;
// Beta registers TTestWidget on the page "Tests" and TTestGadget on "Other".
// Variants, chosen by a compile definition, fail in one step of loading:
//   TESTPKG_FAIL_INIT      Beta's initialization raises "Beta failed"
//   TESTPKG_FAIL_REGISTER  Beta registers TTestWidget twice
//   TESTPKG_NO_FINALIZE    the entry point Finalize is missing
#include <string>

#include "host/app/ModuleList.h"
#include "host/app/PackageFrame.h"
#include "host/app/PackageLoader.h"
#include "host/app/Palette.h"
#include "host/classes/Component.h"

namespace {

class TTestWidget : public TComponent {
 public:
  using TComponent::TComponent;
  [[nodiscard]] std::string GetClassName() const override { return "TTestWidget"; }
};

class TTestGadget : public TComponent {
 public:
  using TComponent::TComponent;
  [[nodiscard]] std::string GetClassName() const override { return "TTestGadget"; }
};

void NoWork() {}

void BetaInit() {
#ifdef TESTPKG_FAIL_INIT
  throw Exception("Beta failed");
#endif
}

void BetaRegister() {
  RegisterComponents("Tests", {ComponentClassOf<TTestWidget>("TTestWidget")});
#ifdef TESTPKG_FAIL_REGISTER
  RegisterComponents("Tests", {ComponentClassOf<TTestWidget>("TTestWidget")});
#endif
  RegisterComponents("Other", {ComponentClassOf<TTestGadget>("TTestGadget")});
}

const TPackageUnitInfo kUnits[] = {
    {"TestPkg", nullptr, nullptr, nullptr},
    {"Alpha", NoWork, NoWork, nullptr},
    {"Beta", BetaInit, NoWork, BetaRegister},
};
const TPackageInfoTable kTable{3, kUnits};

// Module attach and detach, as every package does them.
std::string OwnFileName() {
  return ModuleFileNameOf(reinterpret_cast<const void*>(&NoWork));
}

}  // namespace

extern "C" {
const TPackageInfoTable* GetPackageInfoTable(void) {
  return &kTable;
}
void Initialize(void) {
  RegisterModule(OwnFileName());
  try {
    InitializePackage(&kTable);
  } catch (...) {
    UnregisterModule(OwnFileName());
    throw;
  }
}
#ifndef TESTPKG_NO_FINALIZE
void Finalize(void) {
  FinalizePackage(&kTable);
  UnregisterModule(OwnFileName());
}
#endif
}
