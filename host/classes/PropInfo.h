// Published properties: per-class ordered tables of named, typed properties.
//
// The form writer and reader (host/classes/Filer.h) and hosts (an object
// inspector, the command-line tool) reach a component's published properties
// only through its table: GetPropList() returns the most-derived class's full
// list, inherited properties first, in declaration order.
//
// A class builds its table once, starting from its base's:
//
//   const TPropList& TMyTable::PublishedProps() {
//     static const TPropList list = [] {
//       TPropList l(TComponent::PublishedProps());  // Name, Tag
//       l.Add(CharProp<TMyTable>("DivChar", &TMyTable::GetDChar, &TMyTable::SetDChar));
//       l.Add(BooleanProp<TMyTable>("Filtered", &TMyTable::GetFiltered,
//                                   &TMyTable::SetFiltered, false));  // default false
//       l.Add(StringProp<TMyTable>("FileName", &TMyTable::GetFileName,
//                                  &TMyTable::SetFileName, ""));    // written when not empty
//       l.Add(EventProp<TMyTable>("BeforeOpen", &TMyTable::GetBeforeOpenName,
//                                 &TMyTable::SetBeforeOpenName));
//       return l;
//     }();
//     return list;
//   }
//   const TPropList& TMyTable::GetPropList() const { return PublishedProps(); }
//
// A descendant that publishes inherited properties in an order of its own
// copies entries by name from its base's table: l.AddFrom(TDataSet::PublishedProps(), "Filter").
//
// Kinds and their values: Integer (32-bit), Char (one 8-bit byte), Boolean,
// String (8-bit bytes), Enumeration (an ordinal; with value names when given),
// Event (the name of the assigned handler; empty when none) and Strings (a
// string list, TStrings, of which the form keeps the texts: written as a
// list of strings, and only when the list is not empty). Getters and
// setters are member functions or callables of the class; they are called on
// a TPersistent that must be of that class (else EPropertyError).
//
// Writing rule: a property is written when its Stored function (if any)
// answers true and, for a property with a default, its value differs from the
// default. "No default" means always written. An Event is written only when
// assigned (its default is the empty name).
//
// Errors: EPropertyError naming the property:
//   "Property Foo not found in TMyTable"
//   "Invalid value 'abc' for property Tag"
//   "Property Tag is published twice in one table"
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/classes/Persistent.h"
#include "host/classes/StringList.h"
#include "host/rtl/Exceptions.h"

class EPropertyError : public Exception {
 public:
  using Exception::Exception;
};

enum TPropKind : std::uint8_t {
  pkInteger,
  pkChar,
  pkBoolean,
  pkString,
  pkEnumeration,
  pkEvent,
  pkStrings,
};

// One published property. Build it with the helpers below.
struct TPropInfo {
  std::string Name;            // identifier, unique in its table (ASCII case ignored)
  TPropKind Kind = pkInteger;  // what the value is
  // Ordinal kinds (Integer, Char as 0..255, Boolean as 0/1, Enumeration):
  std::function<std::int64_t(const TPersistent&)> GetOrd;
  std::function<void(TPersistent&, std::int64_t)> SetOrd;
  // Text kinds (String, Event as the handler name):
  std::function<std::string(const TPersistent&)> GetStr;
  std::function<void(TPersistent&, const std::string&)> SetStr;
  // Strings (the setter takes the texts; the objects are not kept):
  std::function<const TStrings&(const TPersistent&)> GetList;
  std::function<void(TPersistent&, const TStrings&)> SetList;
  bool HasDefault = false;             // false: always written
  std::int64_t OrdDefault = 0;         // default of an ordinal kind
  std::string StrDefault;              // default of a text kind
  std::vector<std::string> EnumNames;  // value names by ordinal (Enumeration; may be empty)
  std::function<bool(const TPersistent&)> Stored;  // empty: stored

  [[nodiscard]] bool IsOrdinal() const noexcept {
    return Kind != pkString && Kind != pkEvent && Kind != pkStrings;
  }
  // True when the writer writes this property of `obj`.
  [[nodiscard]] bool ShouldWrite(const TPersistent& obj) const;
  // Inclusive range of an ordinal kind's values.
  [[nodiscard]] std::int64_t MinValue() const noexcept;
  [[nodiscard]] std::int64_t MaxValue() const noexcept;
};

// An ordered table of published properties.
//
// Owns:    its entries (copies).
class TPropList {
 public:
  TPropList() = default;
  TPropList(const TPropList&) = default;  // start a derived table from the base's
  TPropList& operator=(const TPropList&) = default;

  // Appends `prop`. Raises EPropertyError if the name is already listed.
  TPropList& Add(TPropInfo prop);
  // Appends a copy of `from`'s entry `name`. Raises EPropertyError if absent.
  TPropList& AddFrom(const TPropList& from, std::string_view name);

  [[nodiscard]] int GetCount() const noexcept { return static_cast<int>(FProps.size()); }
  [[nodiscard]] const TPropInfo& GetProp(int index) const;  // EListError for a bad index
  // The entry of that name (ASCII case ignored); null if none.
  [[nodiscard]] const TPropInfo* Find(std::string_view name) const noexcept;

  [[nodiscard]] auto begin() const noexcept { return FProps.begin(); }
  [[nodiscard]] auto end() const noexcept { return FProps.end(); }

 private:
  std::vector<TPropInfo> FProps;  // in declaration order, inherited first
};

// --- access by name, as text ---
// Text forms: Integer as decimal; Char as the byte itself when it is a
// printable ASCII character other than '#' and blank, else '#' and its code
// ("#9"; both forms are accepted when setting); Boolean "True"/"False"
// (ASCII case ignored when setting); String as is; Enumeration by its value
// name (or the decimal ordinal when the kind has no names; a name or an
// ordinal in range is accepted when setting); Event as the handler name;
// Strings as its texts, each ended by CR LF (TStrings::GetText; setting
// splits the text at CR LF, LF or CR, as TStrings::SetText does).
[[nodiscard]] std::string GetPropText(const TPersistent& obj, std::string_view name);
// The value of an ordinal kind (a Char as 0..255, a Boolean as 0 or 1);
// EPropertyError for a text kind too.
[[nodiscard]] std::int64_t GetOrdProp(const TPersistent& obj, std::string_view name);
void SetPropText(TPersistent& obj, std::string_view name, std::string_view text);
[[nodiscard]] std::string GetPropText(const TPersistent& obj, const TPropInfo& prop);
void SetPropText(TPersistent& obj, const TPropInfo& prop, std::string_view text);

// --- typed access by name, for hosts ---
// A Char property set to `value` (NUL too), a Boolean one to
// `value`, through SetPropText; an ordinal property read as a Char or a
// Boolean (nonzero: true) through GetOrdProp. The errors are theirs.
void SetCharProp(TPersistent& obj, std::string_view name, char value);
void SetBoolProp(TPersistent& obj, std::string_view name, bool value);
[[nodiscard]] char GetCharProp(const TPersistent& obj, std::string_view name);
[[nodiscard]] bool GetBoolProp(const TPersistent& obj, std::string_view name);

namespace prop_detail {
[[noreturn]] void ThrowWrongClass(const std::string& propName, const TPersistent& obj);

template <class C>
const C& As(const TPersistent& obj, const std::string& propName) {
  const auto* c = dynamic_cast<const C*>(&obj);
  if (c == nullptr) ThrowWrongClass(propName, obj);
  return *c;
}
template <class C>
C& As(TPersistent& obj, const std::string& propName) {
  auto* c = dynamic_cast<C*>(&obj);
  if (c == nullptr) ThrowWrongClass(propName, obj);
  return *c;
}

template <class C, class G, class S>
TPropInfo Ordinal(std::string name, TPropKind kind, G get, S set) {
  using V = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
  TPropInfo p;
  p.Kind = kind;
  p.GetOrd = [get, name](const TPersistent& obj) -> std::int64_t {
    if constexpr (std::is_same_v<V, char>)
      return static_cast<unsigned char>(std::invoke(get, As<C>(obj, name)));
    else
      return static_cast<std::int64_t>(std::invoke(get, As<C>(obj, name)));
  };
  p.SetOrd = [set, name](TPersistent& obj, std::int64_t v) {
    std::invoke(set, As<C>(obj, name), static_cast<V>(v));
  };
  p.Name = std::move(name);
  return p;
}

template <class C, class G, class S>
TPropInfo Text(std::string name, TPropKind kind, G get, S set) {
  TPropInfo p;
  p.Kind = kind;
  p.GetStr = [get, name](const TPersistent& obj) -> std::string {
    return std::string(std::invoke(get, As<C>(obj, name)));
  };
  p.SetStr = [set, name](TPersistent& obj, const std::string& v) {
    std::invoke(set, As<C>(obj, name), v);
  };
  p.Name = std::move(name);
  return p;
}
}  // namespace prop_detail

// Helpers that build a TPropInfo for class C from a getter (callable on
// const C&, e.g. &C::GetTag) and a setter (callable on C& with the value,
// e.g. &C::SetTag). An absent default (std::nullopt) means "always written".
template <class C, class G, class S>
TPropInfo IntegerProp(std::string name, G get, S set, std::optional<int> def = std::nullopt) {
  TPropInfo p = prop_detail::Ordinal<C>(std::move(name), pkInteger, get, set);
  p.HasDefault = def.has_value();
  p.OrdDefault = def.value_or(0);
  return p;
}
template <class C, class G, class S>
TPropInfo CharProp(std::string name, G get, S set, std::optional<char> def = std::nullopt) {
  TPropInfo p = prop_detail::Ordinal<C>(std::move(name), pkChar, get, set);
  p.HasDefault = def.has_value();
  p.OrdDefault = static_cast<unsigned char>(def.value_or('\0'));
  return p;
}
template <class C, class G, class S>
TPropInfo BooleanProp(std::string name, G get, S set, std::optional<bool> def = std::nullopt) {
  TPropInfo p = prop_detail::Ordinal<C>(std::move(name), pkBoolean, get, set);
  p.HasDefault = def.has_value();
  p.OrdDefault = def.value_or(false) ? 1 : 0;
  return p;
}
// `names` gives the value names by ordinal (may be empty).
template <class C, class G, class S>
TPropInfo EnumProp(std::string name, G get, S set, std::vector<std::string> names,
                   std::optional<int> def = std::nullopt) {
  TPropInfo p = prop_detail::Ordinal<C>(std::move(name), pkEnumeration, get, set);
  p.EnumNames = std::move(names);
  p.HasDefault = def.has_value();
  p.OrdDefault = def.value_or(0);
  return p;
}
template <class C, class G, class S>
TPropInfo StringProp(std::string name, G get, S set,
                     std::optional<std::string> def = std::nullopt) {
  TPropInfo p = prop_detail::Text<C>(std::move(name), pkString, get, set);
  p.HasDefault = def.has_value();
  p.StrDefault = def.value_or(std::string());
  return p;
}
// A string list: `get` answers the list (const TStrings&), `set` takes the
// new texts (const TStrings&). Written only when the list is not empty.
template <class C, class G, class S>
TPropInfo StringsProp(std::string name, G get, S set) {
  TPropInfo p;
  p.Kind = pkStrings;
  p.HasDefault = true;
  p.GetList = [get, name](const TPersistent& obj) -> const TStrings& {
    return std::invoke(get, prop_detail::As<C>(obj, name));
  };
  p.SetList = [set, name](TPersistent& obj, const TStrings& v) {
    std::invoke(set, prop_detail::As<C>(obj, name), v);
  };
  p.Name = std::move(name);
  return p;
}
// Get/set the handler's name; written only when not empty.
template <class C, class G, class S>
TPropInfo EventProp(std::string name, G get, S set) {
  TPropInfo p = prop_detail::Text<C>(std::move(name), pkEvent, get, set);
  p.HasDefault = true;
  return p;
}
