// Published-property tables and access to properties by name as text.
#include "host/classes/PropInfo.h"

#include <charconv>
#include <limits>
#include <string>

#include "host/classes/Consts.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"
#include "host/rtl/SysStrings.h"

namespace {

// Converts published property values to and from text and decides which ones are worth writing.
// The by-name functions resolve the name through FindOrThrow in the object's own table, then hand
// the entry to the overloads that switch on its Kind. Text and list kinds go straight to their own
// accessors, while ordinal kinds share one int64 that is parsed and range-checked before SetOrd.
// Text that fails those checks raises EPropertyError before the setter runs.
[[noreturn]] void BadValue(const TPropInfo& prop, std::string_view text) {
  throw EPropertyError("Invalid value '" + std::string(text) + "' for property " + prop.Name);
}

// The result refers into the object's table, so it must not be held across an Add to that table.
const TPropInfo& FindOrThrow(const TPersistent& obj, std::string_view name) {
  const TPropInfo* prop = obj.GetPropList().Find(name);
  if (prop == nullptr)
    throw EPropertyError("Property " + std::string(name) + " not found in " + obj.GetClassName());
  return *prop;
}

// Decimal with an optional minus sign, nothing else; false if not that or out of int64.
bool ParseInt(std::string_view text, std::int64_t& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') return false;  // from_chars takes no '+', and neither do we
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // Requiring ptr == end rejects trailing characters: "12x" parses as 12 but stops early. `value`
  // may then already hold 12, so callers must ignore it on false.
  return ec == std::errc() && ptr == end;
}

bool IsPlainChar(unsigned char c) {
  // '#' is excluded because it introduces a code; the character itself is therefore written as
  // "#35".
  return c > ' ' && c < 0x7F && c != '#';
}

}  // namespace

void prop_detail::ThrowWrongClass(const std::string& propName, const TPersistent& obj) {
  throw EPropertyError("Property " + propName + " does not belong to " + obj.GetClassName());
}

bool TPropInfo::ShouldWrite(const TPersistent& obj) const {
  // Stored can veto a property even when it has no default and would otherwise be written.
  if (Stored && !Stored(obj)) return false;
  if (!HasDefault) return true;
  // The kind is settled before an accessor is called, since the helpers fill only the pair for
  // that kind and calling an empty std::function throws.
  if (Kind == pkStrings) return GetList(obj).GetCount() > 0;
  if (IsOrdinal()) return GetOrd(obj) != OrdDefault;
  return GetStr(obj) != StrDefault;
}

std::int64_t TPropInfo::MinValue() const noexcept {
  switch (Kind) {
    case pkInteger:
      return std::numeric_limits<std::int32_t>::min();
    case pkEnumeration:
      // With names the ordinals run from 0 to the last name, so three names give 0..2; without
      // names the full 32-bit range applies.
      return EnumNames.empty() ? std::numeric_limits<std::int32_t>::min() : 0;
    default:
      return 0;
  }
}

std::int64_t TPropInfo::MaxValue() const noexcept {
  switch (Kind) {
    case pkInteger:
      return std::numeric_limits<std::int32_t>::max();
    case pkChar:
      return 255;
    case pkBoolean:
      return 1;
    case pkEnumeration:
      return EnumNames.empty() ? std::numeric_limits<std::int32_t>::max()
                               : static_cast<std::int64_t>(EnumNames.size()) - 1;
    default:
      return 0;
  }
}

TPropList& TPropList::Add(TPropInfo prop) {
  // Find ignores case, so "tag" clashes with an existing "Tag".
  if (Find(prop.Name) != nullptr)
    throw EPropertyError("Property " + prop.Name + " is published twice in one table");
  // Growth may move the entries, which invalidates pointers from Find and references from GetProp.
  FProps.push_back(std::move(prop));
  return *this;
}

TPropList& TPropList::AddFrom(const TPropList& from, std::string_view name) {
  const TPropInfo* prop = from.Find(name);
  if (prop == nullptr)
    throw EPropertyError("Property " + std::string(name) + " not found in the base table");
  return Add(*prop);
}

const TPropInfo& TPropList::GetProp(int index) const {
  if (index < 0 || index >= GetCount())
    throw EListError(Format(SListIndexError, {IntToStr(index)}));
  return FProps[static_cast<std::size_t>(index)];
}

const TPropInfo* TPropList::Find(std::string_view name) const noexcept {
  for (const TPropInfo& p : FProps)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

std::string GetPropText(const TPersistent& obj, const TPropInfo& prop) {
  switch (prop.Kind) {
    case pkString:
    case pkEvent:
      return prop.GetStr(obj);
    case pkStrings:
      return prop.GetList(obj).GetText();
    case pkInteger:
      return std::to_string(prop.GetOrd(obj));
    case pkBoolean:
      return prop.GetOrd(obj) != 0 ? "True" : "False";
    case pkChar: {
      const auto c = static_cast<unsigned char>(prop.GetOrd(obj));
      if (IsPlainChar(c)) return std::string(1, static_cast<char>(c));
      return "#" + std::to_string(c);
    }
    case pkEnumeration: {
      const std::int64_t v = prop.GetOrd(obj);
      // An ordinal without a name falls through to decimal: with three names, 1 gives the second
      // name and 7 gives "7".
      if (v >= 0 && v < static_cast<std::int64_t>(prop.EnumNames.size()))
        return prop.EnumNames[static_cast<std::size_t>(v)];
      return std::to_string(v);
    }
  }
  return {};
}

void SetPropText(TPersistent& obj, const TPropInfo& prop, std::string_view text) {
  std::int64_t v = 0;
  switch (prop.Kind) {
    case pkString:
    case pkEvent:
      prop.SetStr(obj, std::string(text));
      return;
    case pkStrings: {
      // The list lives only for this call, so the setter must copy the texts it wants to keep.
      TStringList list;
      list.SetText(text);
      prop.SetList(obj, list);
      return;
    }
    case pkInteger:
      // Parsing in 64 bits lets 3000000000 be read whole and then refused by the range, instead of
      // being cut to 32 bits by the setter's cast.
      if (!ParseInt(text, v) || v < prop.MinValue() || v > prop.MaxValue()) BadValue(prop, text);
      break;
    case pkBoolean:
      if (SameText(text, "True"))
        v = 1;
      else if (SameText(text, "False"))
        v = 0;
      else
        BadValue(prop, text);
      break;
    case pkChar:
      // A single byte is taken literally, so "9" is the digit with code 57 and "#" is itself; "#9"
      // is code 9, and "#256" is refused.
      if (text.size() == 1)
        v = static_cast<unsigned char>(text[0]);
      else if (text.size() < 2 || text[0] != '#' || !ParseInt(text.substr(1), v) || v < 0 ||
               v > 255)
        BadValue(prop, text);
      break;
    case pkEnumeration: {
      bool found = false;
      for (std::size_t i = 0; i < prop.EnumNames.size() && !found; ++i)
        if (SameText(prop.EnumNames[i], text)) {
          v = static_cast<std::int64_t>(i);
          found = true;
        }
      // Names are tried first and the first match wins. Failing that, a decimal ordinal in range
      // will do: with three names "2" is accepted and "3" is not.
      if (!found && (!ParseInt(text, v) || v < prop.MinValue() || v > prop.MaxValue()))
        BadValue(prop, text);
      break;
    }
  }
  // Only ordinal kinds arrive here; the text and list cases have returned, as they have no SetOrd.
  prop.SetOrd(obj, v);
}

std::int64_t GetOrdProp(const TPersistent& obj, std::string_view name) {
  const TPropInfo& prop = FindOrThrow(obj, name);
  // Tested before the call because the helpers leave GetOrd empty for text and list kinds.
  if (!prop.IsOrdinal())
    throw EPropertyError("Property " + prop.Name + " is not of an ordinal kind");
  return prop.GetOrd(obj);
}

std::string GetPropText(const TPersistent& obj, std::string_view name) {
  return GetPropText(obj, FindOrThrow(obj, name));
}

void SetPropText(TPersistent& obj, std::string_view name, std::string_view text) {
  SetPropText(obj, FindOrThrow(obj, name), text);
}

void SetCharProp(TPersistent& obj, std::string_view name, char value) {
  SetPropText(obj, name, "#" + std::to_string(static_cast<unsigned char>(value)));
}

void SetBoolProp(TPersistent& obj, std::string_view name, bool value) {
  SetPropText(obj, name, value ? "True" : "False");
}

char GetCharProp(const TPersistent& obj, std::string_view name) {
  return static_cast<char>(GetOrdProp(obj, name));
}

bool GetBoolProp(const TPersistent& obj, std::string_view name) {
  return GetOrdProp(obj, name) != 0;
}
