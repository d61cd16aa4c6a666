// The shell's history file, kept across sessions: one entry a line, oldest
// first, as plain text. It lives in $XDG_STATE_HOME/lstore/history, or
// ~/.local/state/lstore/history when XDG_STATE_HOME is not set (or not an
// absolute path); the folders are made (mode 0700) when missing, the file
// with mode 0600, since commands may hold the data they set.
//
// Each entry is appended as it is made, so sessions running side by side
// all keep theirs and a session that is killed has kept what it had. When
// the file holds more than twice the entries kept, Load cuts it back to the
// newest ones (the file replaced safely).
//
//   THistoryFile history(THistoryFile::DefaultPath());
//   for (const std::string& line : history.Load()) ...;
//   history.Append("get Name");
//
// Errors: EInOutError naming the file, from Load (other than a missing file)
// and Append.
// Owns: the path. Threads: one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class THistoryFile {
 public:
  // The newest entries a session recalls.
  static constexpr int kKept = 1000;

  // `path` empty: no file (Load answers nothing, Append does nothing).
  explicit THistoryFile(std::string path) : FPath(std::move(path)) {}

  // Where the history lives by the environment; "" when neither
  // XDG_STATE_HOME nor HOME gives a place.
  [[nodiscard]] static std::string DefaultPath();

  [[nodiscard]] const std::string& GetPath() const noexcept { return FPath; }
  // The newest kKept entries, oldest first; none when the file is missing.
  [[nodiscard]] std::vector<std::string> Load();
  // Adds `entry` (a line without LF) at the end, making the file and its
  // folders when missing.
  void Append(std::string_view entry);

 private:
  std::string FPath;
};
