// Faults injected into the write-back at each of its steps: the new file
// beside the target cannot be created, the disk fills part-way through the
// write, the new file cannot be flushed or renamed over the target, the file
// system is read-only. After each the old file must be byte for byte what it
// was, the table still open with every record and its filter, and the error
// must name the file; once the fault is mended the close writes the table
// and a reload gives the same records.
//
// Most faults come through the file-call table (host/rtl/FileCalls.h), so
// the table runs as any user, without a mount or a special file system;
// the others are made for real in the fixture's folder (the folder moved
// away, the target replaced by a FIFO or a folder). (The file-size limit and
// the target turned into an empty folder are in LineStoreOpenTest.cpp.)
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <optional>

#include "LineStoreTestSupport.h"
#include "host/classes/Filer.h"
#include "host/rtl/FileCalls.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/TextFile.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The file layer's calls as they were, put back at the end of the scope.
class TCallsSwap {
 public:
  TCallsSwap() : FSaved(FileCalls()) {}
  ~TCallsSwap() { FileCalls() = FSaved; }
  TCallsSwap(const TCallsSwap&) = delete;
  TCallsSwap& operator=(const TCallsSwap&) = delete;

 private:
  TFileCalls FSaved;
};

// The faults that the file-call table makes: each entry behaves as the
// system call would on such a file system, through the real call otherwise.
TFileCalls gBeforeFault;          // the table before the fault
std::atomic<long long> gRoom{0};  // bytes a write may still put on the "disk"

// A creating open in the folder fails with `error`.
template <int Error>
void RefuseNewFiles(TFileCalls& calls) {
  calls.OpenAt = [](int dir, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT) != 0) {
      errno = Error;
      return -1;
    }
    return gBeforeFault.OpenAt(dir, path, flags, mode);
  };
}
// The access check answers `error` for the target.
template <int Error>
void RefuseAccess(TFileCalls& calls) {
  calls.FAccessAt = [](int, const char*, int, int) {
    errno = Error;
    return -1;
  };
}
// The disk holds gRoom more bytes.
void FillDisk(TFileCalls& calls) {
  calls.Write = [](int fd, const void* buffer, std::size_t count) -> ssize_t {
    const long long room = gRoom.load();
    if (room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(room));
    const ssize_t done = gBeforeFault.Write(fd, buffer, n);
    if (done > 0) gRoom -= done;
    return done;
  };
}
// The new file cannot be flushed.
void FailFlush(TFileCalls& calls) {
  calls.FSync = [](int) {
    errno = EIO;
    return -1;
  };
}
// The new file cannot be renamed over the target.
void FailRename(TFileCalls& calls) {
  calls.RenameAt = [](int, const char*, int, const char*, unsigned) {
    errno = EPERM;
    return -1;
  };
}

// The folder of the table, the target in it, and the fault set up, which
// Mend (or the destructor) takes back so that the fixture can remove
// everything.
struct TScene {
  std::string Root;                    // the fixture's folder
  std::string Dir;                     // Root/data: the table's folder
  std::string Target;                  // Dir/t.txt: the table's file
  std::string Original;                // where the old file's bytes are while the fault lasts
  std::string Folder;                  // the folder that must hold nothing but the old file
  std::optional<TCallsSwap> Injected;  // the file-call table as it was

  void Inject(void (*fault)(TFileCalls&)) {
    Injected.emplace();
    gBeforeFault = FileCalls();
    fault(FileCalls());
  }
  void Uninject() { Injected.reset(); }
};

// One step of the write-back, made to fail.
struct TFault {
  const char* Name;
  // Sets the fault up; answers a reason to skip.
  std::function<std::optional<std::string>(TScene&)> Break;
  void (*Mend)(TScene&);
  // The message, with {file} for the target's path.
  std::string Message;
  // Whether setting the fault up changed the target's status (its change
  // time), so that a write-back after the mend sees another program's hand.
  bool TouchesTarget = false;
};

// Test names and messages show the case by its name.
void PrintTo(const TFault& fault, std::ostream* out) {
  *out << fault.Name;
}

// A fault of the file-call table.
template <void (*Fault)(TFileCalls&)>
std::optional<std::string> Injecting(TScene& s) {
  s.Inject(Fault);
  return std::nullopt;
}
void Uninject(TScene& s) {
  s.Uninject();
}

void MoveFolderBack(TScene& s) {
  std::filesystem::remove(s.Dir);
  std::filesystem::rename(s.Root + "/away", s.Dir);
}

// The old file moves out of the way, so that something else can take its
// name; and comes back.
void MoveTargetAway(TScene& s) {
  std::filesystem::rename(s.Target, s.Root + "/old.txt");
  s.Original = s.Root + "/old.txt";
}
void PutTargetBack(TScene& s) {
  std::filesystem::remove(s.Target);
  std::filesystem::rename(s.Root + "/old.txt", s.Target);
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
    {"FolderRemoved",
     [](TScene& s) -> std::optional<std::string> {
       std::filesystem::rename(s.Dir, s.Root + "/away");
       s.Original = s.Root + "/away/t.txt";
       s.Folder = s.Root + "/away";
       return std::nullopt;
     },
     MoveFolderBack, "Cannot create a file beside '{file}': No such file or directory"},
    {"FolderReplacedByAFile",
     [](TScene& s) -> std::optional<std::string> {
       std::filesystem::rename(s.Dir, s.Root + "/away");
       std::ofstream(s.Dir) << "not a folder";
       s.Original = s.Root + "/away/t.txt";
       s.Folder = s.Root + "/away";
       return std::nullopt;
     },
     MoveFolderBack, "Cannot create a file beside '{file}': Not a directory"},
    {"FolderImmutable", Injecting<RefuseNewFiles<EPERM>>, Uninject,
     "Cannot create a file beside '{file}': Operation not permitted"},
    {"FolderOnAReadOnlyFileSystem", Injecting<RefuseAccess<EROFS>>, Uninject,
     "Cannot save '{file}': Read-only file system"},
    // The old file takes two pages; the new one fails after its first.
    {"DiskFullPartWay",
     [](TScene& s) -> std::optional<std::string> {
       gRoom = 4096;
       s.Inject(FillDisk);
       return std::nullopt;
     },
     Uninject, "Cannot save '{file}': No space left on device"},
    {"NewFileCannotBeFlushed", Injecting<FailFlush>, Uninject,
     "Cannot flush '{file}': Input/output error"},
    {"NewFileCannotBeRenamed", Injecting<FailRename>, Uninject,
     "Cannot replace '{file}': Operation not permitted"},
    {"TargetImmutable", Injecting<RefuseAccess<EPERM>>, Uninject,
     "Cannot save '{file}': Operation not permitted"},
    {"TargetANonEmptyFolder",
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
     "Cannot save '{file}': it is a folder, not a regular file", true},
    // Other things at the target's name were replaced by a regular file.
    {"TargetAFifo",
     [](TScene& s) -> std::optional<std::string> {
       MoveTargetAway(s);
       if (::mkfifo(s.Target.c_str(), 0644) != 0)
         return std::string("no FIFO here: ") + std::strerror(errno);
       return std::nullopt;
     },
     PutTargetBack, "Cannot save '{file}': it is a FIFO, not a regular file", true},
    {"TargetALoopOfLinks",
     [](TScene& s) -> std::optional<std::string> {
       MoveTargetAway(s);
       std::filesystem::create_symlink("t.txt", s.Target);
       return std::nullopt;
     },
     PutTargetBack, "Cannot save '{file}': it is a loop of symbolic links", true},
};

class WriteBackFaultTest : public LineStoreTest, public testing::WithParamInterface<TFault> {
 protected:
  // 300 records (about 5 KB: two pages).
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
  std::string message = RaisedMessage<EInOutError>([&] { Table().Close(); });
  scene.Uninject();  // before the checks read any file
  std::string expected = fault.Message;
  expected.replace(expected.find("{file}"), 6, scene.Target);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(ReadFile(scene.Original), original);
  EXPECT_THAT(ListFolder(scene.Folder), ElementsAre("t.txt"));
  EXPECT_TRUE(Table().GetActive());
  EXPECT_TRUE(TLineStoreProbe::Modified(Table()));
  EXPECT_EQ(GridRows(), grid);
  EXPECT_EQ(Ids(), ids);
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 2, 300));
  EXPECT_EQ(Rows(), (TRows{{"r0", "changed"}, {"r2", "some text"}, {"new", "row"}}));

  // Mended, the close writes the table, and a reload gives the same records.
  // A fault that moved the target away and back changed its status: that
  // write-back takes the user's word.
  fault.Mend(scene);
  Table().SetFiltered(false);  // a probe list has no Filter text to reopen with
  if (fault.TouchesTarget) {
    EXPECT_THROW(Table().Close(), EFileChanged);
    Table().ForceWriteBack();
  }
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

// ---- the faults found around the replace, each pinned by name ------------

// The effective ids of another user for the scope (the test runs as root).
class TEffectiveUser {
 public:
  TEffectiveUser(uid_t uid, gid_t gid) {
    EXPECT_EQ(::setegid(gid), 0) << std::strerror(errno);
    EXPECT_EQ(::seteuid(uid), 0) << std::strerror(errno);
  }
  ~TEffectiveUser() {
    (void)::seteuid(0);
    (void)::setegid(0);
  }
  TEffectiveUser(const TEffectiveUser&) = delete;
  TEffectiveUser& operator=(const TEffectiveUser&) = delete;
};

// The unprivileged user of the tests, or a reason to skip.
std::optional<std::string> Nobody(uid_t& uid, gid_t& gid) {
  if (::geteuid() != 0) return std::string("needs root to act as another user");
  const passwd* user = ::getpwnam("nobody");
  if (user == nullptr) return std::string("no user 'nobody' here");
  uid = user->pw_uid;
  gid = user->pw_gid;
  return std::nullopt;
}

// Lets users other than root into the fixture's folder.
void OpenToEveryone(const std::string& folder) {
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0) << std::strerror(errno);
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
  return info;
}

// Every extended attribute of a file, by name.
std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  std::string names(4096, '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (n >= 0) attributes[name] = value.substr(0, static_cast<std::size_t>(n));
  }
  return attributes;
}

// An access ACL (the kernel's xattr layout): the owner rwx, user `uid` rw-,
// the group r-x, mask rwx, others r--.
std::string AccessAcl(uid_t uid) {
  std::string acl;
  const auto put = [&acl](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);  // version
  const std::uint32_t none = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {
      {0x01, 7, none}, {0x02, 6, uid}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 4, none}};
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return acl;
}

// One edited record: the change a write-back has to carry.
void EditFirst(LineStoreTest& t, const std::string& city) {
  t.Table().First();
  t.Table().Edit();
  t.Field("City").SetAsString(city);
  t.Table().Post();
}

// A load cut short passed for the whole file: `count` printed the rows
// before the fault with status 0, and the next write-back wrote them alone
// over the file.
TEST_F(LineStoreTest, IncompleteLoadFailsTheOpenAndWritesNothing) {
  struct Case {
    const char* Name;
    void (*Inject)(TFileCalls&);
    std::string Reason;
  };
  const Case cases[] = {
      {"read error at byte 700",
       [](TFileCalls& calls) {
         calls.Read = [](int fd, void* buffer, std::size_t count) -> ssize_t {
           const off_t at = ::lseek(fd, 0, SEEK_CUR);
           if (at >= 700) {
             errno = EIO;
             return -1;
           }
           return ::read(fd, buffer,
                         std::min<std::size_t>(count, static_cast<std::size_t>(700 - at)));
         };
         calls.PRead = [](int, void*, std::size_t, off_t) -> ssize_t {
           errno = EIO;
           return -1;
         };
       },
       "Input/output error"},
      {"allocation failure",
       [](TFileCalls& calls) {
         calls.Read = [](int, void*, std::size_t) -> ssize_t { throw std::bad_alloc(); };
       },
       "out of memory"},
  };
  std::vector<std::string> lines = {"Id\tText"};
  for (int i = 0; i < 100; ++i) lines.push_back("r" + std::to_string(i) + "\tsome text");
  const std::string path = WriteLines(lines);
  const std::string original = ReadFile(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Table().SetFileName(path);
    {
      const TCallsSwap swap;
      c.Inject(FileCalls());
      try {
        Table().Open();
        ADD_FAILURE() << "the open succeeded";
      } catch (const EInOutError& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot read file '" + path + "': " + c.Reason);
      }
    }
    EXPECT_FALSE(Table().GetActive());
    EXPECT_EQ(Table().GetFieldCount(), 0);
    EXPECT_THAT(GridRows(), testing::IsEmpty());
    Table().Close();
    FTable = std::make_unique<TLineStore>(nullptr);  // the old one's destructor wrote nothing
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_THAT(FHandled, testing::IsEmpty());
  }
  // With the fault gone the file opens whole.
  Table().SetFileName(path);
  Table().Open();
  EXPECT_EQ(Table().GetRecordCount(), 100);
}

// Another writer's change was lost without notice: a line appended while
// the table was open disappeared at its close.
TEST_F(LineStoreTest, FileChangedByAnotherProgramIsOnlyOverwrittenWhenForced) {
  const std::string path = PathOf("t.txt");
  const std::string theirs = "Name\tCity\r\nAl\tRome\r\nBarbara\tOslo\r\nZed\tLima\r\n";
  struct Case {
    const char* Name;
    void (*Change)(const std::string& path, const std::string& theirs);
    bool Deleted;
  };
  const Case cases[] = {
      {"line appended",
       [](const std::string& p, const std::string&) {
         std::ofstream(p, std::ios::app) << "Zed\tLima\r\n";
       },
       false},
      // Same size; the time is set apart, since two writes within the
      // clock's tick can share a time.
      {"rewritten in place, same size",
       [](const std::string& p, const std::string&) {
         WriteFileBytes(p, "Name\tCity\nAl\tRoma\nBarbara\tOslo\n");
         const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
         ::utimensat(AT_FDCWD, p.c_str(), later, 0);
       },
       false},
      {"saved by renaming a new file over it",
       [](const std::string& p, const std::string& t) {
         WriteFileBytes(p + ".new", t);
         std::filesystem::rename(p + ".new", p);
       },
       false},
      {"deleted", [](const std::string& p, const std::string&) { std::filesystem::remove(p); },
       true},
  };
  const std::string ours = "Name\tCity\r\nAl\tPisa\r\nBarbara\tOslo\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenLines(kPeople);
    EditFirst(*this, "Pisa");
    c.Change(path, theirs);
    const std::string after = ReadFile(path);
    try {
      Table().Close();
      ADD_FAILURE() << "the close overwrote the change";
    } catch (const EFileChanged& e) {
      EXPECT_EQ(e.GetMessage(), "'" + path +
                                    "' was changed by another program since it was opened; "
                                    "not overwritten");
    }
    EXPECT_EQ(std::filesystem::exists(path), !c.Deleted);
    EXPECT_EQ(ReadFile(path), after);
    EXPECT_TRUE(Table().GetActive());
    EXPECT_TRUE(Table().GetModified());
    EXPECT_EQ(Rows(), (TRows{{"Al", "Pisa"}, {"Barbara", "Oslo"}}));

    Table().ForceWriteBack();  // the user chose to overwrite
    EXPECT_EQ(ReadFile(path), ours);
    EXPECT_FALSE(Table().GetModified());
    EXPECT_TRUE(Table().GetActive());
    Table().Close();
    EXPECT_EQ(ReadFile(path), ours);
    EXPECT_THAT(Listing(), ElementsAre("t.txt"));
  }
}

// A write-back in the middle of a session records what it wrote: the
// next one compares with that, not with the version the open read.
TEST_F(LineStoreTest, WriteBackNowKeepsTheTableOpenForTheNextWriteBack) {
  Table().SetFileName(WriteLines(kPeople, "t.txt", "\n"));
  Table().Open();
  Table().WriteBack();  // nothing changed: nothing written
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Name\tCity\nAl\tRome\nBarbara\tOslo\n");
  EditFirst(*this, "Pisa");
  Table().WriteBack();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Name\tCity\r\nAl\tPisa\r\nBarbara\tOslo\r\n");
  EXPECT_TRUE(Table().GetActive());
  EditFirst(*this, "Bari");
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Name\tCity\r\nAl\tBari\r\nBarbara\tOslo\r\n");
}

// Replacing the file split hard links (the other name kept the old text),
// and a link loop was replaced by a plain file. A link keeps pointing where
// it did, and a dangling one is written through, as the shell's `>` does.
TEST_F(LineStoreTest, LinksToTheTargetSeeTheNewText) {
  const std::string written = "Name\tCity\r\nAl\tPisa\r\nBarbara\tOslo\r\n";
  {
    SCOPED_TRACE("hard link");
    const std::string h1 = WriteLines(kPeople, "h1.txt");
    const std::string h2 = PathOf("h2.txt");
    ASSERT_EQ(::link(h1.c_str(), h2.c_str()), 0);
    const ino_t inode = StatOf(h1).st_ino;
    Table().SetFileName(h1);
    Table().Open();
    EditFirst(*this, "Pisa");
    Table().Close();
    EXPECT_EQ(ReadFile(h2), written);
    EXPECT_EQ(StatOf(h1).st_ino, inode);
    EXPECT_EQ(StatOf(h2).st_nlink, 2u);
    EXPECT_THAT(Listing(), ElementsAre("h1.txt", "h2.txt"));
  }
  {
    SCOPED_TRACE("symbolic link");
    const std::string file = WriteLines(kPeople, "s.txt");
    const std::string link = PathOf("link.txt");
    std::filesystem::create_symlink("s.txt", link);
    Table().SetFileName(link);
    Table().Open();
    EditFirst(*this, "Pisa");
    Table().Close();
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(ReadFile(file), written);
  }
  {
    SCOPED_TRACE("dangling link");
    const std::string link = PathOf("dangling.txt");
    std::filesystem::create_symlink("made.txt", link);
    Clip("Name\tCity\rAl\tPisa\rBarbara\tOslo\r");
    Table().SetFileName(link);
    Table().CreateFromClipboard();
    Table().AppendRecord({"x", "y"});
    Table().Last();
    Table().Delete();
    Table().Close();
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(ReadFile(PathOf("made.txt")), written);
  }
}

// A read-only file was replaced, since the rename needs only the folder's
// write bit. Root may write it, as with the shell's `>`.
TEST_F(LineStoreTest, ReadOnlyTargetIsNotReplaced) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (auto why = Nobody(uid, gid)) GTEST_SKIP() << *why;
  OpenToEveryone(FDir);
  const std::string path = WriteLines(kPeople, "ro.txt", "\n");
  const std::string original = ReadFile(path);
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  Table().SetFileName(path);
  Table().Open();
  EditFirst(*this, "Pisa");
  {
    const TEffectiveUser user(uid, gid);
    try {
      Table().Close();
      ADD_FAILURE() << "the close replaced a read-only file";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.GetMessage(), "Cannot save '" + path + "': Permission denied");
    }
  }
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_TRUE(Table().GetActive());
  EXPECT_THAT(Listing(), ElementsAre("ro.txt"));
  Table().Close();  // as root
  EXPECT_EQ(ReadFile(path), "Name\tCity\r\nAl\tPisa\r\nBarbara\tOslo\r\n");
  EXPECT_EQ(StatOf(path).st_uid, uid);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
}

// The new file had the writer's owner and group and no ACL or extended
// attributes, yet kept setuid: given to a file of another owner.
TEST_F(LineStoreTest, OwnerGroupModeAndAttributesAreKept) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (auto why = Nobody(uid, gid)) GTEST_SKIP() << *why;
  OpenToEveryone(FDir);
  {
    SCOPED_TRACE("root writes a file of nobody's");
    const std::string path = WriteLines(kPeople, "a.txt");
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    const std::string acl = AccessAcl(uid);
    if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
      GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    if (::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0)
      GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    ASSERT_EQ(::chmod(path.c_str(), 04774), 0);
    const struct stat before = StatOf(path);
    const auto attributes = Attributes(path);
    ASSERT_EQ(attributes.size(), 2u);
    Table().SetFileName(path);
    Table().Open();
    EditFirst(*this, "Pisa");
    Table().Close();
    const struct stat after = StatOf(path);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
    EXPECT_EQ(after.st_uid, uid);
    EXPECT_EQ(after.st_gid, gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(Attributes(path), attributes);
  }
  {
    SCOPED_TRACE("nobody writes a setuid file of root's");
    const std::string path = WriteLines(kPeople, "b.txt");
    ASSERT_EQ(::chmod(path.c_str(), 06666), 0);
    Table().SetFileName(path);
    Table().Open();
    EditFirst(*this, "Pisa");
    {
      const TEffectiveUser user(uid, gid);
      Table().Close();
    }
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, uid);  // root's ownership cannot be given
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(ReadFile(path), "Name\tCity\r\nAl\tPisa\r\nBarbara\tOslo\r\n");
  }
}

// The new file was reopened, chmod'ed and renamed by name, so whoever could
// write the folder could swap the name for a link between the steps. Every
// call that names a path is recorded: once the new file exists, every name
// is a plain name inside the folder opened first, and nothing is opened
// through a link.
struct TCall {
  std::string Name;
  int Dir;
  std::string Path;
  int Flags;
};
std::vector<TCall>* gCalls = nullptr;
bool gNoTmpFile = false;  // the file system "lacks" O_TMPFILE

TFileCalls Recording(const TFileCalls& real) {
  static TFileCalls gReal;
  gReal = real;
  TFileCalls calls = real;
  calls.OpenAt = [](int dir, const char* path, int flags, mode_t mode) {
    gCalls->push_back({"openat", dir, path, flags});
    if (gNoTmpFile && (flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    const int fd = gReal.OpenAt(dir, path, flags, mode);
    if (fd >= 0) gCalls->back().Flags |= 1 << 30;  // mark: it opened
    gCalls->back().Name += ":" + std::to_string(fd);
    return fd;
  };
  calls.FStatAt = [](int dir, const char* path, struct stat* info, int flags) {
    gCalls->push_back({"fstatat", dir, path, flags});
    return gReal.FStatAt(dir, path, info, flags);
  };
  calls.FAccessAt = [](int dir, const char* path, int mode, int flags) {
    gCalls->push_back({"faccessat", dir, path, flags});
    return gReal.FAccessAt(dir, path, mode, flags);
  };
  calls.ReadLinkAt = [](int dir, const char* path, char* buffer, std::size_t size) {
    gCalls->push_back({"readlinkat", dir, path, 0});
    return gReal.ReadLinkAt(dir, path, buffer, size);
  };
  calls.LinkAt = [](int fromDir, const char* from, int toDir, const char* to, int flags) {
    gCalls->push_back({"linkat", fromDir, from, flags});
    gCalls->push_back({"linkat-to", toDir, to, 0});
    return gReal.LinkAt(fromDir, from, toDir, to, flags);
  };
  calls.RenameAt = [](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    gCalls->push_back({"renameat", fromDir, from, 0});
    gCalls->push_back({"renameat-to", toDir, to, 0});
    return gReal.RenameAt(fromDir, from, toDir, to, flags);
  };
  calls.UnlinkAt = [](int dir, const char* path, int flags) {
    gCalls->push_back({"unlinkat", dir, path, flags});
    return gReal.UnlinkAt(dir, path, flags);
  };
  return calls;
}

TEST_F(LineStoreTest, ReplaceNamesNothingOutsideItsFolderOnceTheNewFileExists) {
  // The longest name a file can have: the new file's own name must not be
  // built from it.
  const std::string name = std::string(251, 'n') + ".txt";
  struct Case {
    const char* Name;
    bool NoTmpFile;
    bool HardLinked;
  };
  const Case cases[] = {{"unnamed new file", false, false},
                        {"named new file", true, false},
                        {"unnamed, written in place over hard links", false, true},
                        {"named, written in place over hard links", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = WriteLines(kPeople, name);
    if (c.HardLinked) {
      ASSERT_EQ(::link(path.c_str(), PathOf("other").c_str()), 0);
    }
    Table().SetFileName(path);
    Table().Open();
    EditFirst(*this, "Pisa");
    std::vector<TCall> calls;
    {
      const TCallsSwap swap;
      gCalls = &calls;
      gNoTmpFile = c.NoTmpFile;
      FileCalls() = Recording(FileCalls());
      Table().Close();
      gCalls = nullptr;
    }
    EXPECT_EQ(ReadFile(path), "Name\tCity\r\nAl\tPisa\r\nBarbara\tOslo\r\n");
    if (c.HardLinked) {
      EXPECT_EQ(ReadFile(PathOf("other")), ReadFile(path));
      EXPECT_THAT(Listing(), ElementsAre(name, "other"));
      std::filesystem::remove(PathOf("other"));
    } else {
      EXPECT_THAT(Listing(), ElementsAre(name));
    }

    // The folder: the first descriptor opened as one.
    int folder = -1;
    std::size_t created = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const TCall& call = calls[i];
      const bool opened = (call.Flags & (1 << 30)) != 0;
      if (call.Name.starts_with("openat") && opened && folder < 0 &&
          (call.Flags & O_DIRECTORY) != 0 && (call.Flags & O_TMPFILE) != O_TMPFILE)
        folder = std::stoi(call.Name.substr(call.Name.find(':') + 1));
      if (call.Name.starts_with("openat") && opened &&
          ((call.Flags & O_TMPFILE) == O_TMPFILE || (call.Flags & O_CREAT) != 0)) {
        created = i;
        break;
      }
    }
    ASSERT_GE(folder, 0);
    ASSERT_LT(created, calls.size()) << "no new file was made";
    for (std::size_t i = created + 1; i < calls.size(); ++i) {
      const TCall& call = calls[i];
      SCOPED_TRACE(call.Name + " " + call.Path);
      // What is opened (the target to lock it, the old text's backup) is
      // opened inside the folder, never through a link.
      if (call.Name.starts_with("openat")) {
        EXPECT_TRUE((call.Flags & O_NOFOLLOW) != 0 || (call.Flags & O_TMPFILE) == O_TMPFILE);
      }
      // Linking the new file's descriptor names the descriptor, not a path.
      if (call.Name == "linkat" && (call.Path.empty() || call.Path.starts_with("/proc/self/fd/")))
        continue;
      EXPECT_EQ(call.Dir, folder);
      EXPECT_EQ(call.Path.find('/'), std::string::npos);
      if (call.Path != name) {
        EXPECT_LE(call.Path.size(), 20u);  // the new file's short name
      }
    }
  }
}

// Temporary files piled up after a kill, 1.9 GB of them. An unnamed new
// file vanishes with the process; a named one (a file system without
// O_TMPFILE) is removed by the host's handler of the signal.
TEST_F(LineStoreTest, NamedNewFileIsRemovedWhenTheProcessIsTerminated) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this fixture's folder
  const std::string path = WriteLines(kPeople);
  const std::string original = ReadFile(path);
  EXPECT_EXIT(
      {
        static TFileCalls real = FileCalls();
        FileCalls().OpenAt = [](int dir, const char* p, int flags, mode_t mode) {
          if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
          }
          return real.OpenAt(dir, p, flags, mode);
        };
        InstallTempFileCleanup();
        ReplaceFile(path, [](TTextFile& out) {
          out.Write("half a table");
          out.Close();
          ::raise(SIGTERM);
        });
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_THAT(Listing(), ElementsAre("t.txt"));
  EXPECT_EQ(ReadFile(path), original);
}

// `form save` truncated the form and wrote it in place: a full disk
// destroyed the old form, perhaps the only copy of a table kept in it.
TEST_F(LineStoreTest, FormSaveOnAFullDiskKeepsTheOldForm) {
  TScene scene;
  scene.Dir = PathOf("data");
  std::filesystem::create_directory(scene.Dir);
  auto form = std::make_unique<TComponent>(nullptr);
  form->SetName("Form1");
  TLineStore& kept = MakeComponent<TLineStore>(*form);
  kept.SetName("Table1");
  std::vector<std::string> lines = {"Id\tText"};
  for (int i = 0; i < 300; ++i) lines.push_back("r" + std::to_string(i) + "\tsome text");
  kept.SetFileName(WriteLines(lines));
  kept.Open();
  kept.SetKeepDataInMem(true);
  kept.Close();
  const std::string file = scene.Dir + "/f.lfm";
  WriteFormFile(file, *form);  // about 5 KB: more than the disk's 4 KiB
  const std::string old = ReadFile(file);
  ASSERT_GT(old.size(), 4096u);
  kept.Open();
  kept.AppendRecord({"new", "row"});
  kept.Close();
  gRoom = 4096;
  scene.Inject(FillDisk);
  EXPECT_EQ(RaisedMessage<EInOutError>([&] { WriteFormFile(file, *form); }),
            "Cannot save '" + file + "': No space left on device");
  scene.Uninject();
  EXPECT_EQ(ReadFile(file), old);
  EXPECT_THAT(ListFolder(scene.Dir), ElementsAre("f.lfm"));
}

// ---- what a failed write leaves, and writes the times cannot tell apart ------

const std::string kWritten = "Name\tCity\r\nAl\tPisa\r\nBarbara\tOslo\r\n";

// The folder flush after the rename failed: the file was replaced, but the
// close reported a plain failure and kept the old version, so that every
// later write blamed "another program" for this one. The error now says the
// text was written, and the version is the new file's.
TEST_F(LineStoreTest, FolderFlushFailureAfterTheRenameRecordsTheNewVersion) {
  const std::string path = WriteLines(kPeople);
  Table().SetFileName(path);
  Table().Open();
  EditFirst(*this, "Pisa");
  {
    const TCallsSwap swap;
    gBeforeFault = FileCalls();
    FileCalls().FSync = [](int fd) {
      struct stat info {};
      if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
      }
      return gBeforeFault.FSync(fd);
    };
    EXPECT_EQ(RaisedMessage<EInOutError>([&] { Table().Close(); }),
              "Cannot flush the folder of '" + path +
                  "': Input/output error; the new text was written, but its folder entry may "
                  "not survive a power loss");
  }
  EXPECT_EQ(ReadFile(path), kWritten);
  EXPECT_TRUE(Table().GetActive());
  EXPECT_TRUE(Table().GetModified());  // not sure to be on the disk: written again
  EditFirst(*this, "Bari");
  Table().Close();  // no EFileChanged: the version written is the one expected
  EXPECT_EQ(ReadFile(path), "Name\tCity\r\nAl\tBari\r\nBarbara\tOslo\r\n");
  EXPECT_THAT(Listing(), ElementsAre("t.txt"));
}

// A hard-linked table whose copy in place ran out of space left a mixture,
// and the next close blamed another program for it. The copy is undone and
// the next close writes the table over both names.
TEST_F(LineStoreTest, HardLinkedTableOnAFullDiskIsWrittenByTheNextClose) {
  const std::string path = WriteLines(kPeople, "h1.txt", "\n");
  const std::string original = ReadFile(path);
  ASSERT_EQ(::link(path.c_str(), PathOf("h2.txt").c_str()), 0);
  Table().SetFileName(path);
  Table().Open();
  EditFirst(*this, "Pisa");
  {
    const TCallsSwap swap;
    gBeforeFault = FileCalls();
    gRoom = 1;  // the first copy into the target fails at once
    FileCalls().CopyFileRange = [](int from, off_t* fromAt, int to, off_t* toAt, std::size_t count,
                                   unsigned flags) -> ssize_t {
      struct stat info {};
      if (::fstat(to, &info) == 0 && info.st_nlink == 2 && gRoom.exchange(0) == 1) {
        errno = ENOSPC;
        return -1;
      }
      return gBeforeFault.CopyFileRange(from, fromAt, to, toAt, count, flags);
    };
    EXPECT_EQ(RaisedMessage<EInOutError>([&] { Table().Close(); }),
              "Cannot save '" + path + "': No space left on device");
  }
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_THAT(Listing(), ElementsAre("h1.txt", "h2.txt"));
  EXPECT_TRUE(Table().GetActive());
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("h2.txt")), kWritten);
  EXPECT_THAT(Listing(), ElementsAre("h1.txt", "h2.txt"));
}

// Times frozen at one whole second, as a file system that keeps whole
// seconds shows every write within that second.
std::atomic<long long> gFrozenSecond{0};
void FreezeTimes(struct stat* info) {
  if (!S_ISREG(info->st_mode)) return;
  info->st_mtim = {static_cast<time_t>(gFrozenSecond.load()), 0};
  info->st_ctim = info->st_mtim;
}

// On ext4 with 128-byte inodes another program's same-size rewrite within
// the second of the open was overwritten without a word: device, inode,
// size and time were all as read. A version recorded so close to the
// file's last change holds a hash of the bytes, which the write-back
// compares; so does the version a write-back records of its own text.
TEST_F(LineStoreTest, SameSizeRewriteWithinTheSecondIsNotOverwritten) {
  const TCallsSwap swap;
  gBeforeFault = FileCalls();
  gFrozenSecond = ::time(nullptr);
  FileCalls().FStat = [](int fd, struct stat* info) {
    const int done = gBeforeFault.FStat(fd, info);
    if (done == 0) FreezeTimes(info);
    return done;
  };
  FileCalls().FStatAt = [](int dir, const char* path, struct stat* info, int flags) {
    const int done = gBeforeFault.FStatAt(dir, path, info, flags);
    if (done == 0) FreezeTimes(info);
    return done;
  };
  const std::string path = WriteLines(kPeople, "t.txt", "\n");
  const std::string changed = "Name\tCity\nAl\tRoma\nBarbara\tOslo\n";  // same size
  const std::string rewritten = "Name\tCity\r\nAl\tPisa\r\nBarbara\tOlso\r\n";
  const std::string changedMessage =
      "'" + path + "' was changed by another program since it was opened; not overwritten";
  Table().SetFileName(path);
  Table().Open();
  EditFirst(*this, "Pisa");
  WriteFileBytes(path, changed);
  EXPECT_EQ(RaisedMessage<EInOutError>([&] { Table().Close(); }), changedMessage);
  EXPECT_EQ(ReadFile(path), changed);
  Table().ForceWriteBack();
  EXPECT_EQ(ReadFile(path), kWritten);

  // After our own write-back: another same-size rewrite within the second.
  EditFirst(*this, "Pisa");
  Table().Edit();
  Table().Next();
  WriteFileBytes(path, rewritten);
  EditFirst(*this, "Bari");
  EXPECT_EQ(RaisedMessage<EInOutError>([&] { Table().WriteBack(); }), changedMessage);
  EXPECT_EQ(ReadFile(path), rewritten);
  Table().ForceWriteBack();
  // Nothing changed since: the hash agrees, and the write goes through.
  EditFirst(*this, "Lima");
  EXPECT_EQ(RaisedMessage<EInOutError>([&] { Table().Close(); }), kNoError);
  EXPECT_EQ(ReadFile(path), "Name\tCity\r\nAl\tLima\r\nBarbara\tOslo\r\n");
}

// `shell FILE --create` replaced a FILE that another program had created
// meanwhile. A table made for a name that holds no file creates it, and
// refuses a file that appeared since (the user may still force it).
TEST_F(LineStoreTest, TableMadeForAMissingFileDoesNotReplaceOneThatAppeared) {
  const std::string path = PathOf("new.txt");
  Clip("Name\tCity\rAl\tRome\rBarbara\tOslo\r");
  Table().SetFileName(path);
  Table().CreateFromClipboard();
  EditFirst(*this, "Pisa");
  WriteFileBytes(path, "theirs\n");
  EXPECT_EQ(RaisedMessage<EInOutError>([&] { Table().Close(); }),
            "'" + path + "' was created by another program meanwhile; not overwritten");
  EXPECT_EQ(ReadFile(path), "theirs\n");
  EXPECT_TRUE(Table().GetActive());
  Table().ForceWriteBack();
  EXPECT_EQ(ReadFile(path), kWritten);
  Table().Close();

  // Nobody in the way: the file is made.
  std::filesystem::remove(path);
  Table().CreateFromClipboard();
  EditFirst(*this, "Pisa");
  Table().Close();
  EXPECT_EQ(ReadFile(path), kWritten);
  EXPECT_THAT(Listing(), ElementsAre("new.txt"));
}

}  // namespace
