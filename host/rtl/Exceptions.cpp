// Out-of-line destructors, so that the vtables and type information of the
// exception classes live in the library, and the file-error message factory.
#include "host/rtl/Exceptions.h"

#include <cerrno>
#include <cstring>

// Defines the exception destructors and builds the messages of file errors.
Exception::~Exception() = default;
EConvertError::~EConvertError() = default;
EInOutError::~EInOutError() = default;
EFileChanged::~EFileChanged() = default;
EReplaceFailed::~EReplaceFailed() = default;
EListError::~EListError() = default;
EStringListError::~EStringListError() = default;
EVariantError::~EVariantError() = default;
EFilerError::~EFilerError() = default;
EReadError::~EReadError() = default;
EWriteError::~EWriteError() = default;
EClassNotFound::~EClassNotFound() = default;

// The caller passes errno as an argument, so the allocations made for the message cannot disturb
// the code reported.
EInOutError EInOutError::ForFile(std::string_view action, std::string_view fileName,
                                 int errorCode) {
  std::string message;
  message.reserve(action.size() + fileName.size() + 40);
  message.append(action).append(" '").append(fileName).append("': ");
  message.append(std::strerror(errorCode));
  return EInOutError(std::move(message), errorCode);
}

// Code 0, since no system call failed; ReasonOf in FileReplace.cpp then shows the message instead
// of a strerror text.
EFileChanged::EFileChanged(std::string_view fileName)
    : EInOutError("'" + std::string(fileName) +
                      "' was changed by another program since it was opened; not overwritten",
                  0) {}

EFileChanged EFileChanged::Created(std::string_view fileName) {
  // Picks the private constructor, which takes a finished message; the public one would quote this
  // text as a file name.
  return EFileChanged(
      "'" + std::string(fileName) + "' was created by another program meanwhile; not overwritten",
      EEXIST);
}
