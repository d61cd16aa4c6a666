// JSON output (see JsonWriter.h).
#include "tools/lstore/output/JsonWriter.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "host/rtl/VisibleText.h"

namespace {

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
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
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
  std::unordered_map<std::string_view, int> seen;  // columns of each name so far
  // Reserved: `taken` views the suffixed keys where they lie in `keys`.
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) {
    int& count = seen[name];
    if (++count == 1) {
      keys.push_back(name);
      continue;
    }
    std::string key = name + "#" + std::to_string(count);
    while (taken.contains(key)) key = name + "#" + std::to_string(++count);
    keys.push_back(std::move(key));
    taken.insert(keys.back());
  }
  return keys;
}

TJsonWriter::TJsonWriter(std::ostream& out, const std::vector<std::string>& names,
                         std::vector<TColumnKind> kinds)
    : FOut(out), FKinds(std::move(kinds)) {
  FKinds.resize(names.size(), ckText);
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
    const std::string_view value = i < values.size() ? values[i] : std::string_view();
    if (FKinds[i] == ckText) {
      AppendJsonString(FLine, value);
    } else if (value.empty()) {
      FLine += "null";  // a typed field without a value
    } else if (FKinds[i] == ckTypedText) {
      AppendJsonString(FLine, value);
    } else {
      FLine += value;  // a plain number or truth value is JSON as it stands
    }
  }
  FLine += '}';
  FOut.write(FLine.data(), static_cast<std::streamsize>(FLine.size()));
}

void TJsonWriter::Finish() {
  FOut << (FAny ? "\n]\n" : "[]\n");
}
