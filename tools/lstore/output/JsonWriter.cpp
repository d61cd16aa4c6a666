// JSON output (see JsonWriter.h).
#include "tools/lstore/output/JsonWriter.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "host/db/FieldText.h"
#include "host/rtl/VisibleText.h"

namespace {

// Writes records as a JSON array through one reused line string, one stream write per record. The
// constructors settle each column's key and kind beforehand, so that Record only joins ready keys
// with values: text columns go through the string escaping, the others through AppendValue, which
// picks bare text, a string or null. Record opens the array at the first record and Finish closes
// it, so Finish must come last, also when there were no records.
void AppendJsonChar(std::string& out, unsigned char c, bool latin1) {
  static const char* const kHex = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (c < 0x20) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  } else if (c >= 0x80 && latin1) {
    // U+0080..U+00FF in two bytes.
    out += static_cast<char>(0xC0 | (c >> 6));
    // The byte 0xE9 becomes 0xC3 0xA9: its top two bits go into the first byte, its low six into
    // the second.
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  // Decided once for the whole text: a single invalid sequence makes every byte from 0x80 up count
  // as Latin-1, also those that would form valid UTF-8 by themselves.
  const bool latin1 = !IsValidUtf8(text);
  out += '"';
  for (const char c : text) AppendJsonChar(out, static_cast<unsigned char>(c), latin1);
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

std::vector<std::string> JsonKeys(const std::vector<std::string>& names) {
  // Every name is taken from the start, so that a suffix never repeats a
  // later column's own name; hashed, for tables of very many columns.
  std::unordered_set<std::string_view> taken(names.begin(), names.end());
  // The views point into `names`, which outlives the map.
  std::unordered_map<std::string_view, int> seen;  // columns of each name so far
  // Reserved: `taken` views the suffixed keys where they lie in `keys`.
  std::vector<std::string> keys;
  // Without this, growing the vector would move the strings, and a short string's characters move
  // with it, leaving dangling views in `taken`. One key per name is added, so the capacity
  // suffices.
  keys.reserve(names.size());
  for (const std::string& name : names) {
    // A reference, so that numbers skipped below stay skipped for the next column of the name.
    int& count = seen[name];
    if (++count == 1) {
      keys.push_back(name);
      continue;
    }
    // For A, A#2, A the third column first tries A#2, finds it taken and becomes A#3; a further A
    // would start at A#4.
    std::string key = name + "#" + std::to_string(count);
    while (taken.contains(key)) key = name + "#" + std::to_string(++count);
    keys.push_back(std::move(key));
    taken.insert(keys.back());
  }
  return keys;
}

bool IsJsonNumber(std::string_view text) noexcept {
  std::size_t i = 0;
  const std::size_t n = text.size();
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < n && text[i] == '-') ++i;
  // A leading zero is the whole integer part, so 007 stops after its first digit and fails the end
  // check below.
  if (i < n && text[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < n && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over, such as a trailing blank, makes it no number.
  return i == n;
}

TJsonWriter::TJsonWriter(std::ostream& out, const std::vector<std::string>& names,
                         const std::vector<TFieldType>& types)
    : FOut(out), FTypes(types) {
  // Columns without a type given are text; types beyond the names are cut off.
  FTypes.resize(names.size(), ftString);
  for (const TFieldType type : FTypes) FKinds.push_back(ColumnKindOf(type));
  MakeKeys(names);
}

// ftUnknown for every column is the mark by which AppendValue takes the values as already in plain
// form, without parsing them.
TJsonWriter::TJsonWriter(std::ostream& out, const std::vector<std::string>& names,
                         const std::vector<TColumnKind>& kinds)
    : FOut(out), FTypes(names.size(), ftUnknown), FKinds(kinds) {
  FKinds.resize(names.size(), ckText);
  MakeKeys(names);
}

void TJsonWriter::MakeKeys(const std::vector<std::string>& names) {
  FKeys.reserve(names.size());
  for (const std::string& name : JsonKeys(names)) {
    std::string key = JsonString(name);
    key += ": ";
    FKeys.push_back(std::move(key));
  }
}

void TJsonWriter::Record(std::span<const std::string_view> values) {
  FLine.assign(FAny ? ",\n  {" : "[\n  {");
  FAny = true;
  for (std::size_t i = 0; i < FKeys.size(); ++i) {
    if (i > 0) FLine += ", ";
    FLine += FKeys[i];
    // A row shorter than the keys still gets every key, its missing values treated as empty;
    // values beyond the keys are ignored.
    const std::string_view value = i < values.size() ? values[i] : std::string_view();
    if (FKinds[i] == ckText) {
      AppendJsonString(FLine, value);
    } else {
      AppendValue(i, value);
    }
  }
  FLine += '}';
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}

void TJsonWriter::AppendValue(std::size_t column, std::string_view text) {
  const TFieldType type = FTypes[column];
  const TColumnKind kind = FKinds[column];
  if (type == ftUnknown) {  // a value in its plain form already
    if (text.empty()) {
      FLine += "null";
    } else if (kind == ckTypedText) {
      AppendJsonString(FLine, text);
    } else {
      FLine += text;
    }
    return;
  }
  // Holds the parsed value's raw bytes between the two conversions, aligned for an eight-byte
  // type.
  alignas(8) char value[8] = {};
  if (!ReadPlainFieldText(type, text, value)) {
    FLine += "null";  // no value of the type
    return;
  }
  // A number or truth value that JSON reads as written keeps its text.
  if ((kind == ckNumber && IsJsonNumber(text)) ||
      (kind == ckBoolean && (text == "true" || text == "false"))) {
    FLine += text;
    return;
  }
  // Reached by dates and by values JSON would not read as written: Yes parses as a boolean and is
  // written back as true.
  char canonical[kValueTextMax];
  std::size_t n = 0;
  if (!WritePlainFieldText(type, value, canonical, n)) {
    FLine += "null";  // a value without a plain form
  } else if (kind == ckTypedText) {
    AppendJsonString(FLine, std::string_view(canonical, n));
  } else {
    FLine.append(canonical, n);
  }
}

void TJsonWriter::Finish() {
  // With no record the opening bracket was never written, so both come here.
  FOut << (FAny ? "\n]\n" : "[]\n");
}
