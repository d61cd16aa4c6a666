// The memory lstore may use, and whether a table file fits in it: what
// decides that a read-only job streams the file instead of loading it as a
// table, and that a job that needs the whole table refuses such a file
// before it reads a byte.
//
// The figure is the least of: what the machine and the process's control
// groups still grant (host/rtl/MemoryInfo.h), the address space its
// RLIMIT_AS leaves (prlimit --as), and LST_MEMORY=SIZE when it is set (a
// smaller budget of one's own; the tests' way to a machine of any size).
//
//   if (!TableFits(*FileBytesOf(path), MemoryRoom())) ...   // stream it
//
// Threads: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The environment variable that sets the memory lstore may use.
inline constexpr const char* kMemoryVariable = "LST_MEMORY";

// The bytes lstore may still use; SIZE_MAX when no figure is known.
[[nodiscard]] std::size_t MemoryRoom();

// Raises EUsageError when LST_MEMORY is set to anything but a size
// ("LST_MEMORY wants a size in bytes, or with K, M or G: '1.5G'"); unset or
// empty is the machine's figure.
void CheckMemoryVariable();

// The size of a regular file; nothing for anything else (a pipe, standard
// input, a file that cannot be asked).
[[nodiscard]] std::optional<std::uint64_t> FileBytesOf(const std::string& path);

// Whether a table of a file of `fileBytes` fits into `room`: it takes about
// one and a half times the file (the benchmark file 1.3 times, a file of
// short lines more).
[[nodiscard]] bool TableFits(std::uint64_t fileBytes, std::size_t room) noexcept;

// A size for people: "906 MB", "9.1 GB", "12 KB", "512 bytes" (powers of
// 1000, as ls -h --si and the disk makers count).
[[nodiscard]] std::string SizeText(std::uint64_t bytes);
