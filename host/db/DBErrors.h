// The dataset framework's exception and the two routines that raise it.
//
// Every error of the framework, of its fields and of the filter compiler is an
// EDatabaseError. Given a component with a name, the message is prefixed by
// that name and a colon ("Table1: Field 'X' not found"), as applications of
// the framework expect; without one the message stands alone.
//
// The version-3 host's routines take no component; the version-4 host's take
// an optional one. Callers that pass none compile against both.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/rtl/Exceptions.h"

class TComponent;

// An error of the dataset framework or of a dataset.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

#if LST_HOST_VERSION >= 4
// Raises EDatabaseError with `message`, prefixed by the component's name when
// the component is given and named.
[[noreturn]] void DatabaseError(const std::string& message, TComponent* component = nullptr);
// Raises EDatabaseError with Format(fmt, args) (each %s takes the next
// argument), prefixed as DatabaseError does.
[[noreturn]] void DatabaseErrorFmt(const std::string& fmt,
                                   std::initializer_list<std::string_view> args,
                                   TComponent* component = nullptr);
#else
// Raises EDatabaseError with `message`.
[[noreturn]] void DatabaseError(const std::string& message);
// Raises EDatabaseError with Format(fmt, args) (each %s takes the next argument).
[[noreturn]] void DatabaseErrorFmt(const std::string& fmt,
                                   std::initializer_list<std::string_view> args);
#endif

namespace lst_db_internal {
// The framework's own errors name the dataset or field at fault in both host
// versions: the component's name, or its class name when it has none.
// Not part of the host's interface; used by the framework's sources only.
[[noreturn]] void ComponentError(const std::string& message, const TComponent* component);
[[noreturn]] void ComponentErrorFmt(const std::string& fmt,
                                    std::initializer_list<std::string_view> args,
                                    const TComponent* component);
}  // namespace lst_db_internal
