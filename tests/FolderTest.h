// TFolderTest: a fixture that gives each test a fresh folder of its own for
// the files it writes, removed afterwards; and the file helpers that go with
// it. The grid, dataset and lstore tests share it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// The whole file (empty when it cannot be read).
[[nodiscard]] inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Replaces the file with `bytes`; raises std::runtime_error when it cannot.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

class TFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::string(LST_BINARY_DIR) + "/test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  [[nodiscard]] std::string PathOf(const std::string& name) const { return FDir + "/" + name; }
  // Writes `bytes` to the file `name` and answers its path.
  std::string WriteFile(const std::string& bytes, const std::string& name = "t.txt") const {
    const std::string path = PathOf(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  [[nodiscard]] static std::string ReadFile(const std::string& path) { return ReadFileBytes(path); }

  std::string FDir;  // the folder
};
