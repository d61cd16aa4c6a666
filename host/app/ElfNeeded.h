// Reads which shared libraries an ELF64 shared object needs (its DT_NEEDED
// entries) from the file itself, without loading it: the package loader must
// know a package's required host libraries before dlopen, because opening a
// package built for the other host version would bring that host's libraries
// into the process, whose same-named symbols would interpose ours.
//
// Only little-endian ELF64 files are read (the platforms we build for). Every
// offset and size read from the file is checked against the file's bounds,
// and only the pieces needed are read: the ELF header, the program headers,
// the dynamic section and each needed name.
//
// Errors: EPackageError, where <name> is the display name given (the
// package's base name):
//   "Package <name> is built for aarch64; this host is x86-64"
//   "Package <name> is a 32-bit library; this host is 64-bit"
//   "Package <name> is not a shared library: <reason>"
// and, from ReadNeededLibraries, for a file that is not a regular file or
// cannot be read:
//   "Cannot open package '<path>': Is a directory" (or not a regular file, or
//   the system's reason); "Cannot read package '<path>': <reason>"
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The DT_NEEDED names of the ELF image `image`, in the order of the dynamic
// section. `displayName` is used in error messages only.
[[nodiscard]] std::vector<std::string> ParseNeededLibraries(std::span<const unsigned char> image,
                                                            std::string_view displayName);

// Reads the file and parses it as above; the display name is the file's
// base name. The file is opened without blocking (a FIFO must not hang the
// caller) and read only when it is a regular file.
[[nodiscard]] std::vector<std::string> ReadNeededLibraries(const std::string& fileName);

// The base name of a path: what follows the last '/'.
[[nodiscard]] std::string_view BaseFileName(std::string_view path) noexcept;
