// Registration of the package's one component.
#include "package/Register.h"

#include "dataset/LnStore.h"
#include "host/app/Palette.h"

namespace lstpkg {

void Register() {
  RegisterComponents(kPalettePage, {ComponentClassOf<TLineStore>("TLineStore")});
}

}  // namespace lstpkg
