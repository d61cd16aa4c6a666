// The files of the source tree that tests read as fixtures (saved seeds,
// the examples, the README). Every test program is compiled with
// LST_SOURCE_DIR, the root of the source tree; a fixture that cannot be read
// raises, so that a missing or misplaced fixture fails the test that needs
// it instead of letting it pass on nothing.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// The path of `relative` (e.g. "examples/staff.txt") in the source tree.
[[nodiscard]] inline std::string SourcePath(std::string_view relative) {
  return std::string(LST_SOURCE_DIR) + "/" + std::string(relative);
}

// The whole of the source file `relative`; raises std::runtime_error naming
// its path when it cannot be read.
[[nodiscard]] inline std::string ReadSourceFile(std::string_view relative) {
  const std::string path = SourcePath(relative);
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("cannot read the fixture " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read the fixture " + path);
  return bytes;
}
