// Scratch files for targets whose reader takes a file name. A name carries
// the process id (the engine's parallel jobs are processes).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"

// Path of the process's scratch file `tag` (the same path on every call).
inline std::string FuzzTempPath(const char* tag) {
  return (std::filesystem::temp_directory_path() /
          ("lst-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid())))
      .string();
}

// Removes the files named at construction when it goes out of scope: the
// engine ends its processes without running static destructors, so scratch
// files live for one input only.
class TFuzzFilesGuard {
 public:
  explicit TFuzzFilesGuard(std::vector<std::string> paths) : FPaths(std::move(paths)) {}
  TFuzzFilesGuard(const TFuzzFilesGuard&) = delete;
  TFuzzFilesGuard& operator=(const TFuzzFilesGuard&) = delete;
  ~TFuzzFilesGuard() {
    for (const std::string& path : FPaths) std::remove(path.c_str());
  }

 private:
  std::vector<std::string> FPaths;  // the files to remove
};

// Replaces the file's contents with [data, data + size).
inline void WriteFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  LST_FUZZ_CHECK(f != nullptr, "the scratch file can be created");
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  LST_FUZZ_CHECK(std::fclose(f) == 0 && written, "the scratch file can be written");
}

// The file's contents.
inline std::string ReadFuzzFile(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  LST_FUZZ_CHECK(f != nullptr, "the scratch file can be opened");
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}
