// Fuzz target of the host's readers of package files: the ELF reader that
// lists a package's required libraries before it is loaded, and the
// decoders of the resources a package carries.
//
// Input: byte 0 chooses the reader (modulo 5: ELF needed libraries,
// description, package info, package options, version block); the rest is
// the file or resource.
// Allowed to escape: EPackageError (a damaged file or resource).
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "host/app/ElfNeeded.h"
#include "host/app/PackageError.h"
#include "host/app/PackageResources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const unsigned char> bytes(data + 1, size - 1);
  try {
    switch (data[0] % 5) {
      case 0:
        for (const auto& name : ParseNeededLibraries(bytes, "fuzz")) {
          LST_FUZZ_CHECK(name.size() < bytes.size(), "a needed name lies inside the file");
        }
        break;
      case 1:
        LST_FUZZ_CHECK(DecodeDescription(bytes).size() <= bytes.size() / 2,
                       "one character per UTF-16 unit");
        break;
      case 2: {
        const TPackageInfoResource info = DecodePackageInfo(bytes);
        LST_FUZZ_CHECK(info.Requires.size() + info.Contains.size() <= bytes.size(),
                       "every name takes at least its zero byte");
        break;
      }
      case 3:
        (void)DecodePackageOptions(bytes);
        break;
      default:
        (void)DecodeVersionInfo(bytes);
        break;
    }
  } catch (const EPackageError&) {
  }
  return 0;
}
