// The run-time's exception classes.
//
// Every error of the host library and of the component is an exception derived
// from Exception. The message is fixed at construction and names what is at
// fault: the value, index, file or position. Exceptions are plain values: copy
// them freely; they own their message. The destructors are defined out of line
// (Exceptions.cpp) so that the vtables and type information live in the library
// and catching across shared-library boundaries works.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "host/rtl/FileVersion.h"

// Root of every exception this project raises.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  ~Exception() override;
  [[nodiscard]] const std::string& GetMessage() const noexcept { return FMessage; }
  [[nodiscard]] const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// A text or value that does not convert to the type asked for, or arguments
// out of range for a conversion (e.g. EncodeDate(2001, 2, 30)).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  ~EConvertError() override;
};

// A failed file operation. Carries the operating system's error code (errno).
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, int errorCode)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  ~EInOutError() override;
  [[nodiscard]] int GetErrorCode() const noexcept { return FErrorCode; }

  // The message "<action> '<fileName>': <strerror(errorCode)>", e.g.
  // "Cannot open file '/x/a.txt': No such file or directory".
  [[nodiscard]] static EInOutError ForFile(std::string_view action, std::string_view fileName,
                                           int errorCode);

 private:
  int FErrorCode;
};

// A file that another program changed since it was read, and which a
// write therefore does not overwrite. The message:
//   "'c.tsv' was changed by another program since it was opened; not overwritten"
// or, for a file that did not exist when the table was made:
//   "'c.tsv' was created by another program meanwhile; not overwritten"
class EFileChanged : public EInOutError {
 public:
  explicit EFileChanged(std::string_view fileName);
  ~EFileChanged() override;
  [[nodiscard]] static EFileChanged Created(std::string_view fileName);

 private:
  EFileChanged(std::string message, int errorCode) : EInOutError(std::move(message), errorCode) {}
};

// A replace that failed after it had itself changed the target: the new
// text is in place but its folder could not be flushed, or a failed copy
// in place was undone (the old text put back, or named in the message).
// GetVersion() is the target's version now, which this process made, so
// that a later write of the same file expects it and does not take the
// failed write for another program's.
class EReplaceFailed : public EInOutError {
 public:
  EReplaceFailed(std::string message, int errorCode, const TFileVersion& version)
      : EInOutError(std::move(message), errorCode), FVersion(version) {}
  ~EReplaceFailed() override;
  [[nodiscard]] const TFileVersion& GetVersion() const noexcept { return FVersion; }

 private:
  TFileVersion FVersion;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
  ~EListError() override;
};

// An index outside a string list, or a duplicate in a sorted list.
class EStringListError : public Exception {
 public:
  using Exception::Exception;
  ~EStringListError() override;
};

// A variant that cannot be converted or used as asked.
class EVariantError : public Exception {
 public:
  using Exception::Exception;
  ~EVariantError() override;
};

// Form streaming: EReadError for damaged input, EWriteError for output.
class EFilerError : public Exception {
 public:
  using Exception::Exception;
  ~EFilerError() override;
};
class EReadError : public EFilerError {
 public:
  using EFilerError::EFilerError;
  ~EReadError() override;
};
class EWriteError : public EFilerError {
 public:
  using EFilerError::EFilerError;
  ~EWriteError() override;
};

// A class name that the class registry does not know.
class EClassNotFound : public EFilerError {
 public:
  using EFilerError::EFilerError;
  ~EClassNotFound() override;
};

// The silent exception: ends an operation without an error message (an
// application's handler shows nothing for it). The dataset framework raises
// it when an error event answers daAbort.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};
