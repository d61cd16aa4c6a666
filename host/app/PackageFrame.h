// The binary frame between a package and the host that loads it.
//
// A package is a shared library that exports, with C linkage:
//   void Initialize(void);    also as PackageLoad
//   void Finalize(void);      also as PackageUnload
//   const TPackageInfoTable* GetPackageInfoTable(void);
//   const TPackageResourceTable* GetPackageResourceTable(void);   (optional)
// Initialize hands the package's unit table to the host's InitializePackage,
// Finalize hands it to FinalizePackage (host/app/PackageLoader.h). The host
// then calls the Register procedure of every unit that has one.
//
// The structures are plain data with C layout, so that a package and a host
// agree on them without sharing any code; everything they point to is static
// data of the package, valid while the package is loaded.
#pragma once

#include <stddef.h>  // size_t, for a header that must stay C-compatible

extern "C" {

typedef void (*TUnitProc)(void);

// One unit of a package, in initialization order.
struct TPackageUnitInfo {
  const char* Name;    // the unit's name ("LnStore")
  TUnitProc Init;      // its initialization; may be null
  TUnitProc Final;     // its finalization; may be null
  TUnitProc Register;  // its registration procedure; null when it has none
};

// The unit table returned by GetPackageInfoTable.
struct TPackageInfoTable {
  int UnitCount;                  // entries in Units
  const TPackageUnitInfo* Units;  // UnitCount entries
};

// One resource: bytes identified by a type and a name, both upper-case
// ASCII ("RCDATA"/"DESCRIPTION", "BITMAP"/"TLINESTORE").
struct TPackageResource {
  const char* Type;
  const char* Name;
  const unsigned char* Data;  // Size bytes
  size_t Size;
};

// The resource table returned by GetPackageResourceTable.
struct TPackageResourceTable {
  int Count;
  const TPackageResource* Resources;  // Count entries
};

typedef void (*TPackageEntryProc)(void);
typedef const TPackageInfoTable* (*TGetPackageInfoTableProc)(void);
typedef const TPackageResourceTable* (*TGetPackageResourceTableProc)(void);

}  // extern "C"
