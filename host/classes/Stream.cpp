// TStream helpers, TMemoryStream and TFileStream (POSIX descriptors).
#include "host/classes/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "host/rtl/Exceptions.h"

// ---------------------------------------------------------------------------
// TStream

std::int64_t TStream::GetSize() {
  // Seeks to the end and back, so a stream needs only Seek to answer its size. The old position is
  // put back last; if a seek raises on the way, it is not restored.
  const std::int64_t position = Seek(0, soCurrent);
  const std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

// A zero count never reaches Read, so an empty transfer may pass a null buffer. On a short read,
// the bytes that did arrive have been consumed and the position stays behind them.
void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::string TStream::ReadAll() {
  std::string out;
  char block[64 * 1024];
  for (;;) {
    const std::size_t n = Read(block, sizeof block);
    // Only a zero answer ends the loop. A short block does not, so this also works for streams
    // that deliver less than asked before their end.
    if (n == 0) break;
    out.append(block, n);
  }
  return out;
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Zero stands for the whole source, which is rewound first and ends up at its end. A negative
  // count skips the loop and answers 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  char block[64 * 1024];
  std::int64_t done = 0;
  while (done < count) {
    // The last block is cut to what is left: 150000 bytes go as 65536, 65536 and 18928. If the
    // source runs out early, ReadBuffer raises, and the blocks before that are already written
    // here.
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(count - done, static_cast<std::int64_t>(sizeof block)));
    source.ReadBuffer(block, want);
    WriteBuffer(block, want);
    done += static_cast<std::int64_t>(want);
  }
  return done;
}

// ---------------------------------------------------------------------------
// TMemoryStream

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const auto size = static_cast<std::int64_t>(FData.size());
  // The position may lie past the end, so this test must come before the subtraction below, which
  // would otherwise go negative.
  if (FPosition >= size || count == 0) return 0;
  const auto n = static_cast<std::size_t>(
      std::min<std::int64_t>(size - FPosition, static_cast<std::int64_t>(count)));
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  const auto end = static_cast<std::size_t>(FPosition) + count;
  // Writing past the end fills the gap with zeros through resize: with 4 bytes held and the
  // position at 10, writing 3 bytes makes the size 13 and bytes 4 to 9 zero. Writing inside the
  // contents overwrites and keeps the size.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = static_cast<std::int64_t>(end);
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == soCurrent) base = FPosition;
  if (origin == soEnd) base = static_cast<std::int64_t>(FData.size());
  // The base is never negative, so adding a negative offset cannot overflow; for a positive one
  // the limit is tested by subtraction, before the sum is formed. With 10 bytes, offset -3 from
  // the end gives 7, while -11 gives -1 and raises. FPosition is untouched on an error.
  if ((offset < 0 && base + offset < 0) ||
      (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
    throw EReadError("Invalid stream position");
  FPosition = base + offset;
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EWriteError("Invalid stream size");
  FData.resize(static_cast<std::size_t>(size));
  // Shrinking pulls the position back to the new end: at position 80, SetSize(50) leaves it at 50.
  FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear() noexcept {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  // The whole file is read before FData is touched, so a failure to open or read leaves the old
  // contents and position in place.
  std::string bytes = file.ReadAll();
  FData.assign(bytes.begin(), bytes.end());
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(FData.data(), FData.size());
}

// ---------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
  int flags = O_RDONLY;
  switch (mode) {
    case fmOpenRead:
      flags = O_RDONLY;
      break;
    case fmOpenWrite:
      flags = O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags = O_RDWR;
      break;
    case fmCreate:
      flags = O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  // O_CLOEXEC keeps the descriptor from leaking into programs started by exec. The mode 0666
  // matters only when O_CREAT makes a new file, and the process umask narrows it.
  FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
  if (FHandle < 0) Fail(mode == fmCreate ? "Cannot create file" : "Cannot open file");
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

void TFileStream::Fail(const char* what) const {
  // Takes errno before anything else can overwrite it, so Fail must be called directly after the
  // system call that failed.
  const int error = errno;
  throw EInOutError::ForFile(what, FFileName, error);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  // One read call may deliver less than asked, so the loop goes on until the count is met or the
  // file ends. A short answer therefore means end of file, which ReadBuffer relies on.
  while (done < count) {
    const ssize_t n = ::read(FHandle, out + done, count - done);
    if (n < 0) {
      // A signal interrupted the call before it transferred anything; repeating it loses no data.
      if (errno == EINTR) continue;
      Fail("Cannot read file");
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  // A partial write resumes behind the bytes already taken, so the answer is the full count or an
  // exception is raised.
  while (done < count) {
    const ssize_t n = ::write(FHandle, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file");
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  if (position < 0) {
    // lseek reports a position before 0 as EINVAL, which is turned into the same exception
    // TMemoryStream raises. Other errors, such as a descriptor that cannot seek, name the file
    // instead.
    if (errno == EINVAL) throw EReadError("Invalid stream position");
    Fail("Cannot seek in file");
  }
  return static_cast<std::int64_t>(position);
}

void TFileStream::SetSize(std::int64_t size) {
  // ftruncate does not move the file position, so after shrinking it may lie past the end, unlike
  // in TMemoryStream. Bytes gained by growing read as zero.
  if (::ftruncate(FHandle, static_cast<off_t>(size)) != 0) Fail("Cannot write file");
}
