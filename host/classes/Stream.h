// Byte streams: the abstract TStream, an in-memory TMemoryStream and a file
// TFileStream.
//
// Read and Write transfer up to `count` bytes and answer how many they did;
// ReadBuffer and WriteBuffer insist on all of them and raise EReadError
// "Stream read error" / EWriteError "Stream write error" on a short transfer.
// Positions and sizes are 64-bit byte counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

// Threads: one thread at a time (for every stream below).
class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves the position; answers the new position. A position before 0 is an
  // error (EReadError "Invalid stream position"); past the end is allowed.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  [[nodiscard]] std::int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  [[nodiscard]] virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t size) = 0;

  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // Reads everything from the position to the end.
  [[nodiscard]] std::string ReadAll();
  // Copies `count` bytes from `source` (0: all of it, from its start).
  // Answers the number copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// Owns:    its bytes.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes) : FData(bytes.begin(), bytes.end()) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  [[nodiscard]] std::int64_t GetSize() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t size) override;  // new bytes are zero

  // The contents; valid until the stream changes.
  [[nodiscard]] const char* GetMemory() const noexcept { return FData.data(); }
  [[nodiscard]] char* GetMemory() noexcept { return FData.data(); }
  [[nodiscard]] std::string_view GetView() const noexcept { return {FData.data(), FData.size()}; }
  void Clear() noexcept;

  void LoadFromFile(const std::string& fileName);  // EInOutError naming the file
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<char> FData;     // the contents
  std::int64_t FPosition = 0;  // may lie past the end
};

enum TFileMode : std::uint8_t {
  fmOpenRead,       // an existing file, read only
  fmOpenWrite,      // an existing file, write only
  fmOpenReadWrite,  // an existing file
  fmCreate,         // create or truncate, read and write
};

// A file opened at construction and closed at destruction.
//
// Errors: EInOutError naming the file and the system's reason:
//   Cannot open file "x.dfm": No such file or directory
//   Cannot create file "/nonexistent/x": No such file or directory
//   Cannot read file "x.dfm": ...   /   Cannot write file "x.dfm": ...
//
// Owns:    the file descriptor.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

  [[nodiscard]] const std::string& GetFileName() const noexcept { return FFileName; }

 private:
  [[noreturn]] void Fail(const char* what) const;

  std::string FFileName;  // as given
  int FHandle = -1;       // POSIX descriptor
};
