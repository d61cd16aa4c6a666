// Running lstore as a child process for the tests (see ProcessRunner.h).
#include "tests/tools/ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

// Both public runners pass through one helper, which writes the input to a file in a new temporary
// folder, spawns the program with its streams redirected, waits for it to end, then reads the
// results back and removes the folder. The helper blocks until the child ends and has no time
// limit.
extern char** environ;

std::string LstoreProgram() {
  return LST_LSTORE_PROGRAM;
}

namespace {

// RunProgram with standard output to `outFile` when it is not empty.
TLstoreRun Run(const std::string& program, const std::vector<std::string>& args,
               const std::string& input, const TRunPlace& place, const std::string& outFile) {
  // Standard streams go through files: no pipes to drain, no deadlock.
  char dir[] = "/tmp/lstore-run-XXXXXX";
  // mkdtemp replaces the six X in place, so dir must be a writable array.
  if (::mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out",
                    err = std::string(dir) + "/err";
  WriteFileBytes(in, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, place.InputFile.empty() ? in.c_str() : place.InputFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? out.c_str() : outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (place.ErrorsToOut) {
    // The actions run in the order added: descriptor 1 must already be open here. Sharing its file
    // offset keeps the two streams from overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // Coming after the opens, the folder change leaves relative stream paths resolved against the
  // test's own folder.
  if (!place.Dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, place.Dir.c_str());

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once argStore is complete, as growing it later could move the strings.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The equals sign limits the match to the whole name, so DISPLAY_X=1 would be kept.
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    envStore.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) throw std::runtime_error("cannot run " + program + ": " + std::strerror(rc));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  TLstoreRun result;
  result.Out = ReadFileBytes(out);
  result.Err = ReadFileBytes(err);
  // A child killed by SIGKILL (9) gives 137.
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::filesystem::remove_all(dir);
  return result;
}

}  // namespace

TLstoreRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const TRunPlace& place) {
  return Run(program, args, input, place, "");
}

TLstoreRun RunProgramInto(const std::string& outFile, const std::string& program,
                          const std::vector<std::string>& args, const std::string& input) {
  return Run(program, args, input, {}, outFile);
}
