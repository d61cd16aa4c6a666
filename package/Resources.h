// The package's resources: description, package information, package
// options, version block, main icon and (version-4 build only) the palette
// bitmap TLINESTORE. The table is generated at build time by
// package/res/MakeResources.cpp; the layouts are those the host decodes
// (host/app/PackageResources.h).
#pragma once

#include "host/app/PackageFrame.h"

// The resource table; static data of the package.
[[nodiscard]] const TPackageResourceTable& LstpkgResources();
