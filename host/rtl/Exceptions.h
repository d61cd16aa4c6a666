// The run-time's exception classes.
//
// Every error of the host library and of the component is an exception derived
// from Exception. The message is fixed at construction and names what is at
// fault: the value, index, file or position. Exceptions are plain values: copy
// them freely; they own their message.
#pragma once

#include <exception>
#include <string>

// Root of every exception this project raises.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  [[nodiscard]] const std::string& GetMessage() const noexcept { return FMessage; }
  [[nodiscard]] const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// A text or value that does not convert to the type asked for.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A failed file operation. Carries the operating system's error code (errno).
class EInOutError : public Exception {
public:
  EInOutError(std::string message, int errorCode)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  [[nodiscard]] int GetErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

// An index outside a list.
class EListError : public Exception {
public:
  using Exception::Exception;
};

// An index outside a string list.
class EStringListError : public Exception {
public:
  using Exception::Exception;
};

// A variant that cannot be converted or used as asked.
class EVariantError : public Exception {
public:
  using Exception::Exception;
};

// Form streaming: EReadError for damaged input, EWriteError for output.
class EFilerError : public Exception {
public:
  using Exception::Exception;
};
class EReadError : public EFilerError {
public:
  using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
public:
  using EFilerError::EFilerError;
};

// A class name that the class registry does not know.
class EClassNotFound : public EFilerError {
public:
  using EFilerError::EFilerError;
};
