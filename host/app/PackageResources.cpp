// Bounds-checked decoders of the package resources; see the header for the
// layouts.
#include "host/app/PackageResources.h"

#include <optional>

#include "host/app/PackageError.h"

namespace {

// Turns the raw bytes of a package's resources into strings, name lists and version fields,
// copying decoded text so that the results don't point into the input. Flat resources are read
// front to back, the package info through a small cursor that checks what is left before it moves.
// The version block is first parsed into a tree of nodes that still borrow the input, and the
// wanted branches are then picked out of it. A failed check ends in an exception, so later steps
// can rely on the ones before them.
[[noreturn]] void Damaged(std::string_view resource, std::string_view what, std::size_t at) {
  throw EPackageError("Damaged " + std::string(resource) + " resource: " + std::string(what) +
                      " at offset " + std::to_string(at));
}

// The low byte comes first: 34 12 gives 0x1234. Nothing is checked here; the caller must have made
// sure that at + 1 lies inside the span.
std::uint16_t U16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) |
         (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}

// UTF-16LE code units from [at, end) up to the first zero unit (or end).
// Sets `after` past the zero unit; nullopt when no zero unit ends the text.
std::optional<std::string> Utf16Z(std::span<const unsigned char> b, std::size_t at, std::size_t end,
                                  std::size_t& after) {
  std::string text;
  for (; at + 2 <= end; at += 2) {
    const std::uint16_t unit = U16(b, at);
    if (unit == 0) {
      after = at + 2;
      return text;
    }
    text.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
  }
  return std::nullopt;
}

// Rounds up to a multiple of 4: 10 becomes 12, and 12 stays 12.
std::size_t Align4(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// --- PACKAGEINFO ---

class TInfoReader {
 public:
  explicit TInfoReader(std::span<const unsigned char> data) : FData(data) {}
  std::uint32_t Word(std::string_view what) {
    if (FData.size() - FAt < 4) Damaged("PACKAGEINFO", what, FAt);
    FAt += 4;
    return U32(FData, FAt - 4);
  }
  std::uint32_t Count() {
    const std::uint32_t n = Word("truncated count");
    // Each name takes at least one byte: a larger count cannot be true.
    if (n > FData.size() - FAt) Damaged("PACKAGEINFO", "count too large", FAt - 4);
    return n;
  }
  std::string Name() {
    const std::size_t start = FAt;
    while (FAt < FData.size() && FData[FAt] != 0) ++FAt;
    if (FAt == FData.size()) Damaged("PACKAGEINFO", "name not ended", start);
    // The length leaves the zero byte out, while the increment moves the cursor past it to the
    // next field.
    return std::string(reinterpret_cast<const char*>(FData.data()) + start, FAt++ - start);
  }

 private:
  std::span<const unsigned char> FData;
  std::size_t FAt = 0;
};

// --- VERSION ---

constexpr int kMaxVersionDepth = 8;  // the block uses 4 levels

struct TVersionNode {
  std::string Key;
  std::uint16_t Type = 0;                // 0 binary, 1 text
  std::span<const unsigned char> Value;  // the value bytes (text: to the node's end)
  std::vector<TVersionNode> Children;
};

TVersionNode ParseNode(std::span<const unsigned char> b, std::size_t at, std::size_t limit,
                       int depth) {
  // Bounds the recursion, and so the stack, however deep the nodes are nested; the root has depth
  // 0.
  if (depth > kMaxVersionDepth) Damaged("VERSION", "nesting too deep", at);
  if (limit - at < 6) Damaged("VERSION", "truncated node", at);
  const std::size_t length = U16(b, at);
  // A length of at least 6 makes the child loop below advance; with zero it would parse the same
  // node forever. The upper bound keeps a child inside its parent.
  if (length < 6 || length > limit - at) Damaged("VERSION", "bad node length", at);
  const std::size_t end = at + length;
  TVersionNode node;
  const std::size_t valueLength = U16(b, at + 2);
  node.Type = U16(b, at + 4);
  std::size_t afterKey = 0;
  std::optional<std::string> key = Utf16Z(b, at + 6, end, afterKey);
  if (!key) Damaged("VERSION", "key not ended", at);
  node.Key = std::move(*key);
  // Padding may be missing after a key that ends the node, so the aligned offset is held at the
  // node's end; this keeps end - valueAt from wrapping around.
  const std::size_t valueAt = std::min(Align4(afterKey), end);
  // Text values are counted in code units, others in bytes: a text value length of 4 spans 8
  // bytes.
  const std::size_t valueBytes = node.Type == 1 ? valueLength * 2 : valueLength;
  if (valueBytes > end - valueAt) Damaged("VERSION", "value out of bounds", at);
  // A text value gets all bytes up to the node's end, since TextValue looks for the zero unit
  // itself; the declared length still decides where the children begin.
  node.Value = b.subspan(valueAt, node.Type == 1 ? end - valueAt : valueBytes);
  for (std::size_t child = Align4(valueAt + valueBytes); child < end;) {
    node.Children.push_back(ParseNode(b, child, end, depth + 1));
    child = Align4(child + U16(b, child));
  }
  return node;
}

std::string TextValue(const TVersionNode& node) {
  std::size_t after = 0;
  std::optional<std::string> text =
      Utf16Z(node.Value, 0, node.Value.size() & ~std::size_t{1}, after);
  if (text) return *text;
  // A value that fills the node up to its end without a zero unit.
  std::string all;
  for (std::size_t i = 0; i + 2 <= node.Value.size(); i += 2) {
    const std::uint16_t unit = U16(node.Value, i);
    all.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
  }
  return all;
}

}  // namespace

std::string DecodeDescription(std::span<const unsigned char> data) {
  std::size_t after = 0;
  std::optional<std::string> text = Utf16Z(data, 0, data.size() & ~std::size_t{1}, after);
  if (!text) Damaged("DESCRIPTION", "text not ended", data.size());
  return *text;
}

TPackageInfoResource DecodePackageInfo(std::span<const unsigned char> data) {
  TInfoReader r(data);
  TPackageInfoResource info;
  info.Flags = r.Word("truncated flags");
  // Each count is read just before its names, so the two loops must keep this order. Bytes after
  // the last name are ignored.
  for (std::uint32_t n = r.Count(); n > 0; --n) info.Requires.push_back(r.Name());
  for (std::uint32_t n = r.Count(); n > 0; --n) info.Contains.push_back(r.Name());
  return info;
}

std::vector<std::pair<std::string, std::string>> DecodePackageOptions(
    std::span<const unsigned char> data) {
  std::vector<std::pair<std::string, std::string>> options;
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(at, eol - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = eol + 1;
    if (line.empty()) continue;
    // Only the first '=' splits the line: A=B=C gives the key A and the value B=C.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      options.emplace_back(std::string(line), std::string());
    else
      options.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  return options;
}

const std::string* TVersionInfo::FindString(std::string_view key) const noexcept {
  // The strings of all tables share one list, so a key present in several tables yields the first.
  // The pointer lasts until Strings is changed or destroyed.
  for (const auto& [k, v] : Strings)
    if (k == key) return &v;
  return nullptr;
}

TVersionInfo DecodeVersionInfo(std::span<const unsigned char> data) {
  const TVersionNode root = ParseNode(data, 0, data.size(), 0);
  if (root.Key != "VS_VERSION_INFO") Damaged("VERSION", "not a version block", 0);
  // The size is tested first, so the fixed reads below, the last of which ends at byte 40, stay
  // inside the value.
  if (root.Value.size() < 52 || U32(root.Value, 0) != 0xFEEF04BDu)
    Damaged("VERSION", "no fixed file information", 0);
  TVersionInfo info;
  auto split = [](std::uint32_t ms, std::uint32_t ls) {
    // Each 32-bit word holds two parts, the more significant in its upper half: 0x00040003 and
    // 0x00000005 give 4, 3, 0, 5.
    return std::array<std::uint16_t, 4>{
        static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms & 0xFFFF),
        static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls & 0xFFFF)};
  };
  info.FileVersion = split(U32(root.Value, 8), U32(root.Value, 12));
  info.ProductVersion = split(U32(root.Value, 16), U32(root.Value, 20));
  info.FileOS = U32(root.Value, 32);
  info.FileType = U32(root.Value, 36);
  for (const TVersionNode& child : root.Children) {
    if (child.Key == "StringFileInfo") {
      for (const TVersionNode& table : child.Children) {
        info.StringTables.push_back(table.Key);
        for (const TVersionNode& s : table.Children) info.Strings.emplace_back(s.Key, TextValue(s));
      }
    } else if (child.Key == "VarFileInfo") {
      for (const TVersionNode& var : child.Children)
        if (var.Key == "Translation")
          for (std::size_t i = 0; i + 4 <= var.Value.size(); i += 4)
            info.Translations.emplace_back(U16(var.Value, i), U16(var.Value, i + 2));
    }
  }
  return info;
}
