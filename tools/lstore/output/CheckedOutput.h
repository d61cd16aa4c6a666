// lstore's standard output, checked: a full disk, a closed pipe or any other
// write error ends the command with "Cannot write standard output: <reason>"
// instead of being lost, whichever command wrote (show, count, the shell's
// answers, --help).
//
//   const TCheckedStdout output;   // std::cout now writes through it
//   std::cout << ...;              // a failed write raises EInOutError
//   output.Flush();                // the last bytes, checked too
//
// The first failed write raises EInOutError (std::cout raises it on, with
// badbit set); it stays recorded, so that a caller that meets a later stream
// error (a write to the now bad std::cout) can still report the first one.
//
// Owns:    the buffer. Borrows: the descriptor (not closed).
// Threads: the thread that writes to std::cout.
#pragma once

#include <ios>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>

#include "host/rtl/Exceptions.h"

// A stream buffer over a descriptor whose every write is checked.
class TCheckedOutput : public std::streambuf {
 public:
  explicit TCheckedOutput(int fd);
  TCheckedOutput(const TCheckedOutput&) = delete;
  TCheckedOutput& operator=(const TCheckedOutput&) = delete;
  ~TCheckedOutput() override = default;  // unwritten bytes are dropped: see Flush

  // Writes what is buffered. Raises the recorded error, or a new one.
  void Flush();
  // As Flush, but an error is only recorded (the next write raises it).
  void FlushQuietly() noexcept;
  // The first write error, if any.
  [[nodiscard]] const std::optional<EInOutError>& GetError() const noexcept { return FError; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes [p, p + n) whole, or raises (and records) the error.
  void WriteAll(const char* p, std::size_t n);
  void Drain();  // writes the buffer and empties it

  int FFd;
  std::unique_ptr<char[]> FBuffer;
  std::optional<EInOutError> FError;
};

// Puts a TCheckedOutput over descriptor 1 under std::cout for its scope, and
// has std::cout raise the buffer's errors. std::cerr and std::cin, which
// flush std::cout before they are used, are tied to a stand-in that flushes
// it quietly: a message about a failed write must not fail in turn, nor a
// read raise an output error. The destructor flushes what it can without
// raising and puts everything back.
class TCheckedStdout {
 public:
  TCheckedStdout();
  TCheckedStdout(const TCheckedStdout&) = delete;
  TCheckedStdout& operator=(const TCheckedStdout&) = delete;
  ~TCheckedStdout();

  // Writes what std::cout holds; raises EInOutError when it cannot.
  void Flush() const;
  [[nodiscard]] const std::optional<EInOutError>& GetError() const noexcept {
    return FOutput->GetError();
  }

 private:
  // Flushes the checked output quietly whenever the stream it stands in
  // for is flushed.
  class TQuietFlush : public std::streambuf {
   public:
    explicit TQuietFlush(TCheckedOutput& output) noexcept : FOutput(output) {}

   protected:
    int sync() override {
      FOutput.FlushQuietly();
      return 0;
    }

   private:
    TCheckedOutput& FOutput;
  };

  std::unique_ptr<TCheckedOutput> FOutput;
  TQuietFlush FQuietFlush;
  std::ostream FTie;         // std::cerr's and std::cin's tie while this lives
  std::streambuf* FEarlier;  // std::cout's buffer before
  std::ios_base::iostate FEarlierExceptions;
  std::ostream* FEarlierErrTie;
  std::ostream* FEarlierInTie;
};
