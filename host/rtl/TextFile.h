// Buffered text file of the run-time: reads lines of any length and writes
// text, in large blocks, raising EInOutError on every failure.
//
// Reading: lines end at CR LF, LF or CR (a CR LF split between two blocks is
// still one line end). A last line without a line end is read like any other;
// an empty file has no lines; a file ending in a line end has no empty line
// after it. Lines are returned as views into the read block where they fit;
// a line spanning blocks is assembled once in a side buffer. No allocation per
// line once the buffers have grown.
//
// Writing: text is collected in a 1 MiB buffer and written when it fills and
// on Close. WriteLn writes CR LF. A file may also write into a descriptor
// that someone else opened and keeps (AttachWrite): Close then flushes and
// lets go of it without closing it.
//
// Owns: the file descriptor (unless attached) and the buffers. A view returned
// by ReadLine is valid until the next ReadLine, Eof, OpenRead, Close or
// destruction (Eof may read the next block into the same buffer).
// Threads: one object per thread.
//
// Every failure raises EInOutError naming the file and the reason, e.g.
// "Cannot open file '/x/a.txt': No such file or directory".
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class TContentHash;

class TTextFile {
 public:
  // Size of a read or write block.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  TTextFile() = default;
  ~TTextFile();  // closes quietly (a pending write error is lost: call Close)
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  // Opens path for reading (closing any open file first).
  void OpenRead(const std::string& path);
  // Creates path, or truncates it, for writing (closing any open file first).
  void Rewrite(const std::string& path);
  // Writes into `fd`, which stays open and the caller's; `name` is the file
  // the messages name. Closes any open file first.
  void AttachWrite(int fd, const std::string& name);

  // Reads the next line without its line end; false at end of file.
  // REQUIRES: open for reading (else EInOutError).
  bool ReadLine(std::string_view& line);
  bool ReadLine(std::string& line);
  // True when no more characters can be read (also when not open for reading).
  [[nodiscard]] bool Eof();

  // REQUIRES: open for writing (else EInOutError).
  void Write(std::string_view text);
  void WriteLn();  // CR LF
  void WriteLn(std::string_view text) {
    Write(text);
    WriteLn();
  }

  // Flushes pending output and closes (an attached descriptor is only let
  // go). Does nothing when not open. Raises EInOutError when the flush or
  // the close fails (the file is closed all the same).
  void Close();

  [[nodiscard]] const std::string& GetFileName() const noexcept { return FFileName; }
  [[nodiscard]] bool IsOpen() const noexcept { return FFd >= 0; }

  // Every byte written from now on is also added to `hash` (borrowed until
  // the file is closed or another hash is set; nullptr: none), in order.
  void SetHash(TContentHash* hash) noexcept { FHash = hash; }

 private:
  enum TMode : unsigned char { fmClosed, fmRead, fmWrite };

  void Open(const std::string& path, int flags, TMode mode, const char* action);
  void Reset() noexcept;  // back to the closed state; the buffers stay allocated
  bool FillBuffer();      // reads the next block; false at end of file
  void FlushBuffer();     // writes FBuffer[0, FEnd)
  [[noreturn]] void Fail(const char* action, int errorCode) const;
  void CloseQuietly() noexcept;

  std::string FFileName;   // path given to OpenRead / Rewrite
  int FFd = -1;            // the open descriptor, or -1
  bool FAttached = false;  // FFd is the caller's: never closed here
  TMode FMode = fmClosed;
  std::unique_ptr<char[]> FBuffer;  // kBlockSize bytes: read block or pending output
  std::size_t FPos = 0;             // reading: next unread byte in FBuffer
  std::size_t FEnd = 0;             // bytes valid in FBuffer
  // Reading: positions of the next LF / CR at or after FPos, FEnd when the
  // block has none, or SIZE_MAX when not searched yet. Kept between lines so
  // that a block is searched for each of the two characters only once.
  std::size_t FNextLf = static_cast<std::size_t>(-1);
  std::size_t FNextCr = static_cast<std::size_t>(-1);
  bool FAtEof = false;            // reading: read() returned 0
  bool FSkipLf = false;           // reading: the last line ended in CR at a block end
  std::string FLine;              // reading: a line that spans blocks
  TContentHash* FHash = nullptr;  // writing: borrowed, takes what is written
};
