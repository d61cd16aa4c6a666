// A scratch file per fuzzing process, for targets whose reader takes a file
// name. The name carries the process id (the engine's parallel jobs are
// processes), and the file is removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzCheck.h"

// Path of the process's scratch file `tag`; call once per tag (keep the
// result). The file is removed at exit.
inline std::string FuzzTempPath(const char* tag) {
  // Removes the files when the process ends.
  struct TRemover {
    std::vector<std::string> Paths;
    ~TRemover() {
      for (const std::string& path : Paths) std::remove(path.c_str());
    }
  };
  static TRemover remover;
  std::string path = (std::filesystem::temp_directory_path() /
                      ("lst-fuzz-" + std::string(tag) + "-" + std::to_string(::getpid())))
                         .string();
  remover.Paths.push_back(path);
  return path;
}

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
