// Runs lstore as a separate process, as a script would, and captures what it
// wrote and how it ended. A fixture gives each test a fresh folder for its
// files.
//
//   TLstoreRun r = RunLstore({"count", path}, "");
//   EXPECT_EQ(r.Out, "3\n"); EXPECT_EQ(r.Status, 0);
//
// The child gets the test's environment without DISPLAY and WAYLAND_DISPLAY,
// so that no test reaches the desktop's clipboard.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/FolderTest.h"

struct TLstoreRun {
  std::string Out;  // standard output
  std::string Err;  // standard error
  int Status = -1;  // exit status; 128 + the signal when ended by one
};

// The lstore program of this test's host version.
[[nodiscard]] std::string LstoreProgram();
// The package of this test's host version, beside that program, for the
// tests that drive a package session in the test's own process.
[[nodiscard]] inline std::string PackageBesideLstore() {
  const std::string program = LstoreProgram();
  return program.substr(0, program.rfind('/')) + "/lstpkg" + std::to_string(LST_HOST_VERSION) +
         "0.so";
}

// Where and how a child runs, beyond its arguments and input.
struct TRunPlace {
  std::string Dir;           // its working folder; empty: the test's own
  bool ErrorsToOut = false;  // standard error into the same file as standard
                             // output, so that Out shows both in their order
  std::string InputFile{};   // standard input from this file (or folder)
                             // instead of `input`
};

// Runs `program` with `args` and `input` on standard input.
[[nodiscard]] TLstoreRun RunProgram(const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::string& input = "", const TRunPlace& place = {});
// As RunProgram, with standard output going to `outFile` (e.g. /dev/full)
// instead of being captured in Out.
[[nodiscard]] TLstoreRun RunProgramInto(const std::string& outFile, const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::string& input = "");
[[nodiscard]] inline TLstoreRun RunLstore(const std::vector<std::string>& args,
                                          const std::string& input = "") {
  return RunProgram(LstoreProgram(), args, input);
}

// A fresh folder per test, removed afterwards, with its files named as the
// command lines name them.
class TTempDirTest : public TFolderTest {
 protected:
  // Writes `bytes` to a file of the folder and answers its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    return WriteFile(bytes, name);
  }
  [[nodiscard]] std::string Read(const std::string& name) const { return ReadFile(PathOf(name)); }
  [[nodiscard]] std::string Path(const std::string& name) const { return PathOf(name); }
};
