// Faults injected into the write-back at each of its steps: the new file
// beside the target cannot be created, the disk fills part-way through the
// write, the new file cannot be renamed over the target, the file system is
// read-only. After each the old file must be byte for byte what it was, the
// table still open with every record and its filter, and the error must name
// the file; once the fault is mended the close writes the table and a reload
// gives the same records.
//
// The tests run as root, so permission bits stop nothing: the faults come
// from the folder being moved away or replaced, the immutable attribute, a
// read-only bind mount and a small tmpfs. Mounts are made in a private mount
// namespace of the test process, so they vanish with it. A case whose
// facility is missing is skipped with the reason. (The file-size limit and
// the target turned into an empty folder are in LineStoreOpenTest.cpp.)
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "LineStoreTestSupport.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The folder of the table, the target in it, and the faults set up, which
// the destructor takes back so that the fixture can remove everything.
struct TScene {
  std::string Root;                    // the fixture's folder
  std::string Dir;                     // Root/data: the table's folder
  std::string Target;                  // Dir/t.txt: the table's file
  std::string Original;                // where the old file's bytes are while the fault lasts
  std::string Folder;                  // the folder that must hold nothing but the old file
  std::vector<std::string> Immutable;  // paths given the immutable attribute
  bool Mounted = false;                // something is mounted on Dir

  ~TScene() {
    for (const std::string& p : Immutable) (void)SetImmutable(p, false);
    if (Mounted) ::umount2(Dir.c_str(), MNT_DETACH);
  }

  // Sets or clears the immutable attribute; answers errno (0 on success).
  static int SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int flags = 0;
    int error = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
      error = errno;
    } else {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = errno;
    }
    ::close(fd);
    return error;
  }
  // Answers a reason to skip, or nothing.
  std::optional<std::string> MakeImmutable(const std::string& path) {
    if (const int e = SetImmutable(path, true); e != 0)
      return std::string("no immutable attribute here: ") + std::strerror(e);
    Immutable.push_back(path);
    return std::nullopt;
  }
  void ClearImmutable() {
    for (const std::string& p : Immutable) EXPECT_EQ(SetImmutable(p, false), 0) << p;
    Immutable.clear();
  }
  std::optional<std::string> Mount(const char* source, const char* type, unsigned long flags,
                                   const char* options) {
    if (const std::optional<std::string> why = PrivateMounts()) return why;
    if (::mount(source, Dir.c_str(), type, flags, options) != 0)
      return std::string("cannot mount on the table's folder: ") + std::strerror(errno);
    Mounted = true;
    return std::nullopt;
  }

  // Mounts made from now on are the test process's own.
  static std::optional<std::string> PrivateMounts() {
    static const std::optional<std::string> why = []() -> std::optional<std::string> {
      if (::unshare(CLONE_NEWNS) != 0)
        return std::string("no private mount namespace: ") + std::strerror(errno);
      if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
      return std::nullopt;
    }();
    return why;
  }
};

// One step of the write-back, made to fail.
struct TFault {
  const char* Name;
  // Before the table's file is written (a file system to put it on).
  std::function<std::optional<std::string>(TScene&)> Prepare;
  // Sets the fault up; answers a reason to skip.
  std::function<std::optional<std::string>(TScene&)> Break;
  void (*Mend)(TScene&);
  // The message, with {file} for the target's path and {tmp} for the random
  // part of the new file's name.
  std::string Message;
};

// Test names and messages show the case by its name.
void PrintTo(const TFault& fault, std::ostream* out) {
  *out << fault.Name;
}

std::optional<std::string> Nothing(TScene&) {
  return std::nullopt;
}

void MoveFolderBack(TScene& s) {
  std::filesystem::remove(s.Dir);
  std::filesystem::rename(s.Root + "/away", s.Dir);
}

// Whether `message` is `pattern` with {file} replaced by `file` and {tmp}
// by six characters.
bool MessageMatches(const std::string& message, const std::string& pattern,
                    const std::string& file) {
  std::string text = pattern;
  for (std::size_t at; (at = text.find("{file}")) != std::string::npos;) text.replace(at, 6, file);
  const std::size_t tmp = text.find("{tmp}");
  if (tmp == std::string::npos) return message == text;
  const std::string before = text.substr(0, tmp);
  const std::string after = text.substr(tmp + 5);
  return message.size() == before.size() + 6 + after.size() && message.starts_with(before) &&
         message.ends_with(after);
}

// The names in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const TFault kFaults[] = {
    {"FolderRemoved", Nothing,
     [](TScene& s) -> std::optional<std::string> {
       std::filesystem::rename(s.Dir, s.Root + "/away");
       s.Original = s.Root + "/away/t.txt";
       s.Folder = s.Root + "/away";
       return std::nullopt;
     },
     MoveFolderBack, "Cannot create a file beside '{file}': No such file or directory"},
    {"FolderReplacedByAFile", Nothing,
     [](TScene& s) -> std::optional<std::string> {
       std::filesystem::rename(s.Dir, s.Root + "/away");
       std::ofstream(s.Dir) << "not a folder";
       s.Original = s.Root + "/away/t.txt";
       s.Folder = s.Root + "/away";
       return std::nullopt;
     },
     MoveFolderBack, "Cannot create a file beside '{file}': Not a directory"},
    {"FolderImmutable", Nothing, [](TScene& s) { return s.MakeImmutable(s.Dir); },
     [](TScene& s) { s.ClearImmutable(); },
     "Cannot create a file beside '{file}': Operation not permitted"},
    {"FolderOnAReadOnlyBindMount", Nothing,
     [](TScene& s) -> std::optional<std::string> {
       if (auto why = s.Mount(s.Dir.c_str(), nullptr, MS_BIND, nullptr)) return why;
       if (::mount(nullptr, s.Dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
         return std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
       return std::nullopt;
     },
     [](TScene& s) {
       EXPECT_EQ(::umount(s.Dir.c_str()), 0) << std::strerror(errno);
       s.Mounted = false;
     },
     "Cannot save '{file}': Read-only file system"},
    // Three pages: the old file takes two, so the new one fails after its
    // first 4096 bytes.
    {"DiskFullPartWay", [](TScene& s) { return s.Mount("lst-test", "tmpfs", 0, "size=12k"); },
     Nothing,
     [](TScene& s) {
       EXPECT_EQ(::mount(nullptr, s.Dir.c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0)
           << std::strerror(errno);
     },
     "Cannot save '{file}': No space left on device"},
    {"TargetImmutable", Nothing, [](TScene& s) { return s.MakeImmutable(s.Target); },
     [](TScene& s) { s.ClearImmutable(); }, "Cannot save '{file}': Operation not permitted"},
    {"TargetANonEmptyFolder", Nothing,
     [](TScene& s) -> std::optional<std::string> {
       std::filesystem::rename(s.Target, s.Root + "/old.txt");
       std::filesystem::create_directory(s.Target);
       std::ofstream(s.Target + "/inside.txt") << "kept";
       s.Original = s.Root + "/old.txt";
       return std::nullopt;
     },
     [](TScene& s) {
       EXPECT_EQ(LineStoreTest::ReadFile(s.Target + "/inside.txt"), "kept");
       std::filesystem::remove_all(s.Target);
       std::filesystem::rename(s.Root + "/old.txt", s.Target);
     },
     "Cannot save '{file}': it is a folder, not a regular file"},
};

class WriteBackFaultTest : public LineStoreTest, public testing::WithParamInterface<TFault> {
 protected:
  // 300 records (about 5 KB: two pages of a tmpfs).
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines = {"Id\tText"};
    for (int i = 0; i < 300; ++i) lines.push_back("r" + std::to_string(i) + "\tsome text");
    return lines;
  }
};

TEST_P(WriteBackFaultTest, FailedStepKeepsOldFileAndOpenTable) {
  const TFault& fault = GetParam();
  TScene scene;
  scene.Root = FDir;
  scene.Dir = FDir + "/data";
  scene.Target = scene.Dir + "/t.txt";
  scene.Original = scene.Target;
  scene.Folder = scene.Dir;
  std::filesystem::create_directory(scene.Dir);
  if (auto why = fault.Prepare(scene)) GTEST_SKIP() << *why;
  WriteLines(Lines(), "data/t.txt", "\n");
  const std::string original = ReadFile(scene.Target);

  // A changed table: one record edited, one appended, a filter in force.
  Table().SetFileName(scene.Target);
  Table().Open();
  Table().Edit();
  Field("Text").SetAsString("changed");
  Table().Post();
  Table().AppendRecord({"new", "row"});
  TLineStoreProbe::Filter(Table(), {0, 2, 300});
  const TRows grid = GridRows();
  const std::vector<int> ids = Ids();
  ASSERT_EQ(grid.size(), 301u);

  if (auto why = fault.Break(scene)) GTEST_SKIP() << *why;
  std::string message = "(no error)";
  try {
    Table().Close();
  } catch (const EInOutError& e) {
    message = e.GetMessage();
  }
  EXPECT_TRUE(MessageMatches(message, fault.Message, scene.Target)) << message;
  EXPECT_EQ(ReadFile(scene.Original), original);
  EXPECT_THAT(ListFolder(scene.Folder), ElementsAre("t.txt"));
  EXPECT_TRUE(Table().GetActive());
  EXPECT_TRUE(TLineStoreProbe::Modified(Table()));
  EXPECT_EQ(GridRows(), grid);
  EXPECT_EQ(Ids(), ids);
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 2, 300));
  EXPECT_EQ(Rows(), (TRows{{"r0", "changed"}, {"r2", "some text"}, {"new", "row"}}));

  // Mended, the close writes the table, and a reload gives the same records.
  fault.Mend(scene);
  Table().SetFiltered(false);  // a probe list has no Filter text to reopen with
  Table().Close();
  EXPECT_THAT(ListFolder(scene.Dir), ElementsAre("t.txt"));
  Table().Open();
  EXPECT_EQ(Rows(), grid);
  EXPECT_THAT(Ids(), ElementsAreArray(ids));  // 1..301 again
}

INSTANTIATE_TEST_SUITE_P(Steps, WriteBackFaultTest, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<TFault>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
