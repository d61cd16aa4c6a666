// The package unit Lstpkg: the frame through which a host loads the package.
//
// It exports, with C linkage, the entry points of host/app/PackageFrame.h:
// Initialize and Finalize (also as PackageLoad and PackageUnload) hand the
// unit table to the host's InitializePackage and FinalizePackage, which run
// the units' initialization in table order and their finalization in reverse;
// GetPackageInfoTable gives the table, GetPackageResourceTable the resources.
//
// Module attach and detach happen in Initialize and Finalize (the work of
// SysInit): on attach the module registers its own file name, found with
// dladdr on its own code, with the host's module list, which also opens a
// language resource module for it; on detach it unregisters, which frees that
// resource module. They are not the shared library's constructor and
// destructor because dlclose cannot be relied on to unmap the package: the
// C++ code in it has unique (STB_GNU_UNIQUE) symbols, which make the dynamic
// loader keep it mapped, so a destructor would not run at unload.
#include <string>

#include "host/app/ModuleList.h"
#include "host/app/PackageFrame.h"
#include "host/app/PackageLoader.h"
#include "package/Register.h"
#include "package/Resources.h"

namespace {

// No unit of the package has initialization or finalization work of its own;
// the host still runs (and can observe) each entry in order.
void NoWork() {}

const TPackageUnitInfo kUnits[] = {
    {"Lstpkg", NoWork, NoWork, nullptr},
    {"FkDBComm", NoWork, NoWork, nullptr},
    {"SysInit", NoWork, NoWork, nullptr},
    {"LnStore", NoWork, NoWork, lstpkg::Register},
};

const TPackageInfoTable kInfoTable{static_cast<int>(sizeof kUnits / sizeof kUnits[0]), kUnits};

// This module's file name as the dynamic loader knows it.
std::string OwnFileName() {
  return ModuleFileNameOf(reinterpret_cast<const void*>(&NoWork));
}

}  // namespace

extern "C" {

const TPackageInfoTable* GetPackageInfoTable(void) {
  return &kInfoTable;
}
const TPackageResourceTable* GetPackageResourceTable(void) {
  return &LstpkgResources();
}

void Initialize(void) {
  const std::string name = OwnFileName();
  RegisterModule(name);
  try {
    InitializePackage(&kInfoTable);
  } catch (...) {
    UnregisterModule(name);
    throw;
  }
}

void Finalize(void) {
  const std::string name = OwnFileName();
  try {
    FinalizePackage(&kInfoTable);
  } catch (...) {
    UnregisterModule(name);
    throw;
  }
  UnregisterModule(name);
}
void PackageLoad(void) {
  Initialize();
}
void PackageUnload(void) {
  Finalize();
}

}  // extern "C"
