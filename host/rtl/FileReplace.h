// Replacing a file as a whole: new contents are written to a fresh file
// beside the target, flushed to the disk and renamed over the target only
// when complete. A failure at any step leaves the target as it was and
// removes the new file, so a reader sees either the old or the new contents,
// never a mixture.
//
//   ReplaceFile("people.txt", [&](const std::string& tmp) { grid.SaveToFile(tmp); });
//
// The new file is "<fileName>.tmp.XXXXXX" (six random characters), so it is
// on the target's file system and in its directory. It takes the target's
// permission bits when the target exists, else those a new file would get
// (0666 less the umask). A target that is a symbolic link is kept as a link:
// the file it points to is replaced.
//
// Errors: EInOutError naming the target, e.g.
//   "Cannot create a file beside 'dir/people.txt': No such file or directory"
//   "Cannot save 'dir/people.txt': <the writer's own message>"
//   "Cannot flush 'dir/people.txt': Input/output error"
//   "Cannot replace 'dir/people.txt': Is a directory"
// The writer's exceptions of other types are let out unchanged (after the
// new file is removed).
#pragma once

#include <functional>
#include <string>

// Writes the new contents with `write`, which must create or truncate the
// file named by its argument and write everything into it.
void ReplaceFile(const std::string& fileName, const std::function<void(const std::string&)>& write);
