// DatabaseError and DatabaseErrorFmt, and the framework's own error helper.
#include "host/db/DBErrors.h"

#include "host/classes/Component.h"
#include "host/rtl/Format.h"

namespace {

// An empty prefix drops the colon as well as the name, so callers need not test for it.
[[noreturn]] void Raise(const std::string& message, const std::string& prefix) {
  if (prefix.empty()) throw EDatabaseError(message);
  throw EDatabaseError(prefix + ": " + message);
}

}  // namespace

#if LST_HOST_VERSION >= 4
void DatabaseError(const std::string& message, TComponent* component) {
  // No component and an unnamed component end the same way, as an empty prefix; unlike
  // ComponentError, this routine does not fall back to the class name.
  Raise(message, component != nullptr ? component->GetName() : std::string());
}

void DatabaseErrorFmt(const std::string& fmt, std::initializer_list<std::string_view> args,
                      TComponent* component) {
  DatabaseError(Format(fmt, args), component);
}
#else
void DatabaseError(const std::string& message) {
  Raise(message, std::string());
}

void DatabaseErrorFmt(const std::string& fmt, std::initializer_list<std::string_view> args) {
  DatabaseError(Format(fmt, args));
}
#endif

namespace lst_db_internal {

void ComponentError(const std::string& message, const TComponent* component) {
  // The null test has to come before the next line, which calls through the pointer.
  if (component == nullptr) Raise(message, std::string());
  Raise(message, component->GetName().empty() ? component->GetClassName() : component->GetName());
}

void ComponentErrorFmt(const std::string& fmt, std::initializer_list<std::string_view> args,
                       const TComponent* component) {
  // The text is formatted before the name is added, so a percent sign in a component's name is not
  // read as a format code.
  ComponentError(Format(fmt, args), component);
}

}  // namespace lst_db_internal
