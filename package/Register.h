// The registration procedure of unit LnStore: puts TLineStore on the
// component palette page "Marl" (and so into the class registry). The host's
// package loader calls it through the unit table after the units are
// initialized.
#pragma once

namespace lstpkg {

// The palette page of the package's component.
inline constexpr const char* kPalettePage = "Marl";

void Register();

}  // namespace lstpkg
