// The replace of a file against the others who write it: a second writer at
// the same moment, a file created meanwhile, a hard-linked target on a disk
// too full for the copy in place, an end signal during that copy. The
// faults come through the file-call table, so the tests run as any user on
// any file system; the write-back's own fault table is in
// tests/dataset/WriteBackFaultTest.cpp.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

#include "host/rtl/Exceptions.h"
#include "host/rtl/FileCalls.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/FileVersion.h"
#include "host/rtl/TextFile.h"
#include "tests/FolderTest.h"
#include "tests/RaisedMessage.h"

using testing::ElementsAre;

namespace {

// The file layer's calls as they were, put back at the end of the scope.
class TCallsSwap {
 public:
  TCallsSwap() : FSaved(FileCalls()) { gReal = FSaved; }
  ~TCallsSwap() { FileCalls() = FSaved; }
  TCallsSwap(const TCallsSwap&) = delete;
  TCallsSwap& operator=(const TCallsSwap&) = delete;

  static inline TFileCalls gReal;  // what the hooks call through to

 private:
  TFileCalls FSaved;
};

class FileReplaceTest : public TFolderTest {
 protected:
  // The version of `path` as a reader records it before reading.
  static TFileVersion VersionOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    const std::optional<TFileVersion> version = RecordFileVersion(fd);
    ::close(fd);
    EXPECT_TRUE(version.has_value());
    return version.value_or(TFileVersion{});
  }
  static TFileVersion Replace(const std::string& path, const std::string& text,
                              const TFileVersion* expected = nullptr) {
    return ReplaceFile(
        path, [&text](TTextFile& out) { out.Write(text); }, expected);
  }
  [[nodiscard]] std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(FDir))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static ino_t InodeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
  }
};

// ---- two writers at the same moment ------------------------------------------

// The first writer stops right after its check (with the old code: after
// the stat that compares the version; now: after it, under the lock) until
// the second writer found the lock taken, or finished.
std::atomic<std::thread::id> gFirst;
std::mutex gMeet;
std::condition_variable gMet;
bool gFirstAtCheck = false;
bool gSecondRefused = false;
bool gSecondDone = false;

void MeetAtTheCheck(TFileCalls& calls) {
  calls.FStatAt = [](int dir, const char* path, struct stat* info, int flags) {
    const int done = TCallsSwap::gReal.FStatAt(dir, path, info, flags);
    if (dir != AT_FDCWD && std::this_thread::get_id() == gFirst.load()) {
      std::unique_lock lock(gMeet);
      if (!gFirstAtCheck) {
        gFirstAtCheck = true;
        gMet.notify_all();
        gMet.wait(lock, [] { return gSecondRefused || gSecondDone; });
      }
    }
    return done;
  };
  calls.Lock = [](int fd, int command, struct flock* lock) {
    const int done = TCallsSwap::gReal.Lock(fd, command, lock);
    if (done != 0 && std::this_thread::get_id() != gFirst.load()) {
      const int error = errno;
      {
        std::lock_guard guard(gMeet);
        gSecondRefused = true;
      }
      gMet.notify_all();
      errno = error;
    }
    return done;
  };
}

// Two writers that closed at the same moment both passed the changed-file
// check: both reported success and one edit was lost (with hard links the
// file once came out spliced mid-record). Now the second finds the lock
// taken, waits, and then sees the first one's file: the changed-file error.
TEST_F(FileReplaceTest, SecondWriterAtTheSameMomentGetsTheChangedFileError) {
  for (const bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "hard-linked, written in place" : "replaced by a rename");
    const std::string path = WriteFile("Name\tCity\nAl\tRome\n", "w.txt");
    if (hardLinked) {
      ASSERT_EQ(::link(path.c_str(), PathOf("w2.txt").c_str()), 0);
    }
    const TFileVersion read = VersionOf(path);  // both writers read this version
    const std::string first = "Name\tCity\nAl\tPisa\n" + std::string(100000, 'a') + "\n";
    const std::string second = "Name\tCity\nAl\tBari\n" + std::string(150000, 'b') + "\n";
    gFirstAtCheck = gSecondRefused = gSecondDone = false;
    std::string firstOutcome, secondOutcome;
    {
      const TCallsSwap swap;
      MeetAtTheCheck(FileCalls());
      std::thread writer([&] {
        gFirst = std::this_thread::get_id();
        firstOutcome = RaisedMessage<EInOutError>([&] { Replace(path, first, &read); });
      });
      {
        std::unique_lock lock(gMeet);
        gMet.wait(lock, [] { return gFirstAtCheck; });
      }
      secondOutcome = RaisedMessage<EInOutError>([&] { Replace(path, second, &read); });
      {
        std::lock_guard lock(gMeet);
        gSecondDone = true;
      }
      gMet.notify_all();
      writer.join();
      gFirst = std::thread::id();
    }
    EXPECT_EQ(firstOutcome, kNoError);
    EXPECT_EQ(secondOutcome, "'" + path +
                                 "' was changed by another program since it was opened; "
                                 "not overwritten");
    EXPECT_EQ(ReadFile(path), first);
    if (hardLinked) {
      EXPECT_EQ(ReadFile(PathOf("w2.txt")), first);
      EXPECT_THAT(Listing(), ElementsAre("w.txt", "w2.txt"));
      std::filesystem::remove(PathOf("w2.txt"));
    } else {
      EXPECT_THAT(Listing(), ElementsAre("w.txt"));
    }
  }
}

// ---- creating a file ------------------------------------------------------------

std::atomic<const std::string*> gTarget{nullptr};  // where the other program's file appears

// Creating a file replaced one that another program had created meanwhile.
// A replace that found no file never replaces one (a no-replace rename), and
// one told that there was none refuses a file that is there now.
TEST_F(FileReplaceTest, CreatingNeverReplacesAFileThatAppeared) {
  const std::string path = PathOf("new.txt");
  const std::string created =
      "'" + path + "' was created by another program meanwhile; not overwritten";
  for (const bool noReplaceRename : {true, false}) {
    SCOPED_TRACE(noReplaceRename ? "appears while the new text is written"
                                 : "the same, on a file system without the no-replace rename");
    const TCallsSwap swap;
    FileCalls().FSync = [](int fd) {
      // The new file's flush: the other program's file appears.
      struct stat info {};
      const std::string* target = gTarget.load();
      if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && target != nullptr &&
          !std::filesystem::exists(*target))
        WriteFileBytes(*target, "theirs\n");
      return TCallsSwap::gReal.FSync(fd);
    };
    if (!noReplaceRename) {
      FileCalls().RenameAt = [](int fromDir, const char* from, int toDir, const char* to,
                                unsigned flags) {
        if (flags != 0) {
          errno = EINVAL;
          return -1;
        }
        return TCallsSwap::gReal.RenameAt(fromDir, from, toDir, to, flags);
      };
    }
    gTarget = &path;
    EXPECT_EQ(RaisedMessage<EInOutError>([&] { Replace(path, "ours\n"); }), created);
    gTarget = nullptr;
    EXPECT_EQ(ReadFile(path), "theirs\n");
    EXPECT_THAT(Listing(), ElementsAre("new.txt"));
    if (noReplaceRename) std::filesystem::remove(path);  // the next case starts without it
  }
  {
    SCOPED_TRACE("there already, where the table found none");
    const TFileVersion none = TFileVersion::Absent();
    EXPECT_EQ(RaisedMessage<EInOutError>([&] { Replace(path, "ours\n", &none); }), created);
    EXPECT_EQ(ReadFile(path), "theirs\n");
    std::filesystem::remove(path);
    EXPECT_EQ(RaisedMessage<EInOutError>([&] { Replace(path, "ours\n", &none); }), kNoError);
    EXPECT_EQ(ReadFile(path), "ours\n");
  }
}

// ---- a hard-linked target ---------------------------------------------------

// The copy into the hard-linked target, by hand (so that it behaves the same
// on any file system), the disk filling at gRoom bytes for the next
// gFailingCopies copies into it.
std::atomic<ino_t> gTargetInode{0};
std::atomic<int> gFailingCopies{0};
std::atomic<bool> gNoReservation{false};
std::atomic<bool> gTermOnCopy{false};
constexpr off_t kRoom = 5000;

void FullDisk(TFileCalls& calls) {
  calls.CopyFileRange = [](int from, off_t* fromAt, int to, off_t* toAt, std::size_t count,
                           unsigned) -> ssize_t {
    struct stat info {};
    const bool intoTarget = ::fstat(to, &info) == 0 && info.st_ino == gTargetInode.load();
    if (intoTarget && gTermOnCopy.exchange(false)) ::kill(::getpid(), SIGTERM);
    if (intoTarget && gFailingCopies.load() > 0) {
      if (*toAt >= kRoom) {
        --gFailingCopies;
        errno = ENOSPC;
        return -1;
      }
      count = std::min<std::size_t>(count, static_cast<std::size_t>(kRoom - *toAt));
    }
    char buffer[4096];
    const ssize_t got = ::pread(from, buffer, std::min(count, sizeof buffer), *fromAt);
    if (got <= 0) return got;
    const ssize_t put = ::pwrite(to, buffer, static_cast<std::size_t>(got), *toAt);
    if (put > 0) {
      *fromAt += put;
      *toAt += put;
    }
    return put;
  };
  calls.FAllocate = [](int fd, int mode, off_t offset, off_t size) {
    if (gNoReservation.load()) {
      errno = ENOSPC;
      return -1;
    }
    return TCallsSwap::gReal.FAllocate(fd, mode, offset, size);
  };
}

// A hard-linked target (written in place) on a nearly full disk was left
// neither old nor new: 286,897 bytes became a 507,904-byte mix, the old text
// was gone, and every later write blamed "another program" for the partial
// write. Now the space is reserved before anything is overwritten, a copy
// that fails part-way is undone from the old text (kept aside), and where
// even that fails the message names both texts; the error carries the
// version the target has now, which a later write expects.
TEST_F(FileReplaceTest, HardLinkedTargetOnAFullDiskKeepsItsOldText) {
  const std::string oldText = "Name\tCity\n" + std::string(20000, 'o') + "\n";
  const std::string newText = "Name\tCity\n" + std::string(30000, 'n') + "\n";
  struct Case {
    const char* Name;
    bool NoReservation;
    int FailingCopies;
    bool OldTextBack;
  };
  const Case cases[] = {
      {"no room to reserve the new size", true, 0, true},
      {"the copy fails part-way and is undone", false, 1, true},
      {"the old text cannot be put back either", false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = WriteFile(oldText, "h1.txt");
    ASSERT_EQ(::link(path.c_str(), PathOf("h2.txt").c_str()), 0);
    const TFileVersion read = VersionOf(path);
    gTargetInode = InodeOf(path);
    gNoReservation = c.NoReservation;
    gFailingCopies = c.FailingCopies;
    std::string message;
    std::optional<TFileVersion> left;
    {
      const TCallsSwap swap;
      FullDisk(FileCalls());
      try {
        Replace(path, newText, &read);
        ADD_FAILURE() << "written on a full disk";
      } catch (const EReplaceFailed& e) {
        message = e.GetMessage();
        left = e.GetVersion();
      }
    }
    const std::string full = "Cannot save '" + path + "': No space left on device";
    if (c.OldTextBack) {
      EXPECT_EQ(message, full);
      EXPECT_EQ(ReadFile(path), oldText);
      EXPECT_THAT(Listing(), ElementsAre("h1.txt", "h2.txt"));
    } else {
      const std::regex named(
          std::regex_replace(full, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
          "; the old text is in '(.*/\\.lst-[a-z0-9]{8}\\.old)', "
          "the new text in '(.*/\\.lst-[a-z0-9]{8}\\.tmp)'");
      std::smatch backups;
      ASSERT_TRUE(std::regex_match(message, backups, named)) << message;
      EXPECT_EQ(ReadFile(backups[1]), oldText);
      EXPECT_EQ(ReadFile(backups[2]), newText);
      std::filesystem::remove(backups[1].str());
      std::filesystem::remove(backups[2].str());
      EXPECT_THAT(Listing(), ElementsAre("h1.txt", "h2.txt"));
    }
    // The version the error gives is the file's now: a later write of ours
    // goes through, over both names.
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(RaisedMessage<EInOutError>([&] { Replace(path, newText, &*left); }), kNoError);
    EXPECT_EQ(ReadFile(PathOf("h2.txt")), newText);
    std::filesystem::remove(path);
    std::filesystem::remove(PathOf("h2.txt"));
  }
  gNoReservation = false;
  gFailingCopies = 0;
}

// SIGTERM during the copy over a hard-linked target left a mix of new and
// old text and a backup that no message named. The end signals now wait
// until the copy is done: the process ends by the signal, and the file
// holds the whole new text under both names, nothing beside it.
TEST_F(FileReplaceTest, EndSignalDuringTheCopyInPlaceWaitsForTheCopy) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this fixture's folder
  const std::string oldText = "Name\tCity\n" + std::string(20000, 'o') + "\n";
  const std::string newText = "Name\tCity\n" + std::string(30000, 'n') + "\n";
  const std::string path = WriteFile(oldText, "h1.txt");
  ASSERT_EQ(::link(path.c_str(), PathOf("h2.txt").c_str()), 0);
  gTargetInode = InodeOf(path);
  EXPECT_EXIT(
      {
        const TCallsSwap swap;
        FullDisk(FileCalls());
        gTermOnCopy = true;  // sent to the process as the copy starts
        InstallTempFileCleanup();
        Replace(path, newText);
        ::_exit(0);  // not reached: the signal ends the process
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(ReadFile(path), newText);
  EXPECT_EQ(ReadFile(PathOf("h2.txt")), newText);
  EXPECT_THAT(Listing(), ElementsAre("h1.txt", "h2.txt"));
}

}  // namespace
