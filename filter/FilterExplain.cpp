// Readable listings of an expression tree and of a filter blob. The blob
// decoder takes its bytes from outside (a file, a dump), so every read is
// checked against the blob's end first.
#include "filter/FilterExplain.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "filter/FilterBlob.h"
#include "host/rtl/DateTime.h"
#include "host/rtl/ValueText.h"
#include "host/rtl/Variant.h"

namespace {

// Turns an expression tree or a filter blob into text, one line for each node or literal.
// ExplainTree walks the nodes with a stack of its own and builds each line from NodeKindName,
// OperatorName and NodeValueText. ExplainBlob prints the header, steps through the node area from
// front to back while it collects the literals the nodes refer to, then sorts these and hands the
// constants to DecodeConst. Damage it finds in the layout goes into the listing after a "!"
// instead of being raised. The functions share no state, so they may be called in any order.
std::string Num(long long v) {
  return std::to_string(v);
}

std::string Num(double v) {
  char buffer[64];
  // Gives the shortest digits that read back as the same double. to_chars writes no terminating
  // zero, so r.ptr marks the end; the longest such text has 24 characters, which is why r.ec needs
  // no check here.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char two[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", p[i]);
    if (i > 0) s += ' ';
    s += two;
  }
  return s;
}

// Text in single quotes, quotes doubled; control bytes as \xNN so that a
// line stays one line.
std::string Quoted(std::string_view text) {
  std::string s = "'";
  for (const char c : text) {
    // Without the cast, a byte from 0x80 up would be negative where char is signed, pass the b <
    // 32 test and be escaped like a control byte.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\'') {
      s += "''";
    } else if (b < 32 || b == 127) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", b);
      s += esc;
    } else {
      s += c;
    }
  }
  s += '\'';
  return s;
}

std::string NodeValueText(const TExprNode& node) {
  const Variant& v = node.Value;
  if (VarIsNull(v)) return "NULL";
  // An empty result tells ExplainTree to end the line after the operator name, without a trailing
  // blank.
  if (VarType(v) == varEmpty) return "";
  // On a LIKE operator the node's own value is the escape character, so this must come before the
  // general string case.
  if (node.Kind == nkOperator && node.Op == opLike) return "ESCAPE " + Quoted(VarToStr(v));
  if (VarType(v) == varString) {
    return node.Kind == nkField ? VarToStr(v) : Quoted(VarToStr(v));
  }
  return VarToStr(v);
}

std::string DataTypeName(int code) {
  switch (code) {
    case fldZSTRING:
      return "string";
    case fldDATE:
      return "date";
    case fldBOOL:
      return "Boolean";
    case fldINT16:
      return "int16";
    case fldINT32:
      return "int32";
    case fldFLOAT:
      return "float";
    case fldBCD:
      return "BCD";
    case fldTIME:
      return "time";
    case fldTIMESTAMP:
      return "date-time";
    case fldUINT16:
      return "uint16";
    case fldINT64:
      return "int64";
    default:
      // An unknown code is printed by number, so a damaged type in a blob still gets its line.
      return "?" + Num(static_cast<long long>(code));
  }
}

// Operand count of each node class; -1 for a class the layout lacks.
int OperandCount(std::uint32_t nodeClass) {
  switch (nodeClass) {
    case ncUnary:
      return 1;
    case ncBinary:
      return 2;
    case ncCompare:
      // Two flag words (case, partial) and two node offsets (field, constant).
      return 4;
    case ncField:
      return 2;
    case ncConst:
      return 3;
    default:
      // Without a count the node's size is unknown, so ExplainBlob stops its walk at such a node.
      return -1;
  }
}

// A literal that a node refers to: a field name (zero-terminated) or
// constant data of a given type and size.
struct TLiteralRef {
  // Counted from the start of the literal area, not of the blob.
  std::uint16_t Offset;
  bool IsName;
  // Type and Size stay 0 for a name, whose end is found by its zero byte.
  std::uint16_t Type;
  std::uint16_t Size;
  // Offset comes first, so the listing follows the literal area. An offset used both as a name and
  // as a constant stays two entries, the constant first.
  bool operator<(const TLiteralRef& o) const {
    return std::tie(Offset, IsName, Type, Size) < std::tie(o.Offset, o.IsName, o.Type, o.Size);
  }
};

// The calendar form of a date, time or date-time constant, after its number:
// " (2024-05-17)"; nothing for a number that is no such value.
std::string DayText(std::int32_t day) {
  if (day < 1 || day > kMaxStampDate) return {};
  char text[kValueTextMax];
  return " (" + std::string(text, WriteDateText(day, text)) + ")";
}
std::string TimeText(std::int32_t ms) {
  // A time of day runs from 0 to one millisecond before midnight; day 1 below only gives the
  // writer a date to go with it.
  if (ms < 0 || ms >= MSecsPerDay) return {};
  char text[kValueTextMax];
  const std::size_t n = WriteDateTimeText(TTimeStamp{ms, 1}, text);
  return " (" + std::string(text + 11, n - 11) + ")";  // the time after "0001-01-01 "
}
std::string MSecsText(double ms) {
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The
  // range must be tested before the cast below, since converting a double that long long cannot
  // hold is undefined. The count includes day 0, so the first value taken is the start of day 1.
  if (!(ms >= MSecsPerDay && ms < (static_cast<double>(kMaxStampDate) + 1) * MSecsPerDay) ||
      ms != std::floor(ms)) {
    return {};
  }
  const auto whole = static_cast<long long>(ms);
  // The remainder is the time and the quotient the day: 90000000 gives 3600000 ms and day 1, which
  // is one o'clock on 0001-01-01.
  const TTimeStamp stamp{static_cast<std::int32_t>(whole % MSecsPerDay),
                         static_cast<std::int32_t>(whole / MSecsPerDay)};
  char text[kValueTextMax];
  return " (" + std::string(text, WriteDateTimeText(stamp, text)) + ")";
}

std::string DecodeConst(std::uint16_t type, const std::uint8_t* p, std::size_t n) {
  // The size must match exactly; a constant that is too long is reported just like one that is too
  // short.
  auto fits = [n](std::size_t want) { return n == want; };
  switch (type) {
    case fldZSTRING: {
      // The search stops at n, so text without a zero is shown whole and marked. The stored size
      // counts the zero: "ab" takes 3 bytes.
      std::size_t len = 0;
      while (len < n && p[len] != 0) ++len;
      std::string s = "string " + Quoted({reinterpret_cast<const char*>(p), len});
      if (len == n) s += " (no terminating zero)";
      return s;
    }
    case fldDATE:
      if (fits(4)) {
        // The cast brings back the sign, so a negative day is shown as such, and DayText then adds
        // nothing.
        const auto day = static_cast<std::int32_t>(GetLE32(p));
        return "date " + Num(static_cast<long long>(day)) + DayText(day);
      }
      break;
    case fldTIME:
      if (fits(4)) {
        const auto ms = static_cast<std::int32_t>(GetLE32(p));
        return "time " + Num(static_cast<long long>(ms)) + TimeText(ms);
      }
      break;
    case fldBOOL:
      if (fits(2)) return std::string("Boolean ") + (GetLE16(p) != 0 ? "true" : "false");
      break;
    case fldINT16:
      // The bytes FF FF print as -1 here but as 65535 under fldUINT16.
      if (fits(2))
        return "int16 " + Num(static_cast<long long>(static_cast<std::int16_t>(GetLE16(p))));
      break;
    case fldUINT16:
      if (fits(2)) return "uint16 " + Num(static_cast<long long>(GetLE16(p)));
      break;
    case fldINT32:
      if (fits(4))
        return "int32 " + Num(static_cast<long long>(static_cast<std::int32_t>(GetLE32(p))));
      break;
    case fldINT64:
      if (fits(8)) return "int64 " + Num(static_cast<long long>(GetLE64(p)));
      break;
    case fldFLOAT:
      if (fits(8)) return "float " + Num(GetLEDouble(p));
      break;
    case fldTIMESTAMP:
      if (fits(8)) return "date-time " + Num(GetLEDouble(p)) + MSecsText(GetLEDouble(p));
      break;
    case fldBCD:
      if (fits(kBlobBcdSize)) return "BCD " + Hex(p, n);
      break;
    default:
      return DataTypeName(type) + " " + Hex(p, n);
  }
  // Reached by the breaks above, when the type is known but the size is wrong; the raw bytes are
  // shown instead of a value.
  return DataTypeName(type) + " of " + Num(static_cast<long long>(n)) +
         " bytes (does not fit the type) " + Hex(p, n);
}

}  // namespace

std::string NodeKindName(int kind) {
  switch (kind) {
    case nkField:
      return "nkField";
    case nkConst:
      return "nkConst";
    case nkOperator:
      return "nkOperator";
    default:
      return "?" + Num(static_cast<long long>(kind));
  }
}

std::string OperatorName(int op) {
  // Indexed by operator code, so the order must follow the codes; the null entry keeps the place
  // of code 12, which has no name here.
  static constexpr const char* kNames[] = {
      "opNone",    "opIsBlank", "opNotBlank",     "opEqual",     "opNotEqual",
      "opGreater", "opLess",    "opGreaterEqual", "opLessEqual", "opNot",
      "opAnd",     "opOr",      nullptr,          "opField",     "opConst"};
  // The test for negative codes matters: ExplainBlob casts an unsigned 32-bit code to int, so
  // FFFFFFFF arrives as -1 and ends up as "?-1".
  if (op >= 0 && op < static_cast<int>(std::size(kNames)) && kNames[op] != nullptr)
    return kNames[op];
  switch (op) {
    case opLike:
      return "opLike";
    case opIn:
      return "opIn";
    case opListElem:
      return "opListElem";
    default:
      return "?" + Num(static_cast<long long>(op));
  }
}

std::string NodeClassName(int nodeClass) {
  switch (nodeClass) {
    case ncUnary:
      return "ncUnary";
    case ncBinary:
      return "ncBinary";
    case ncCompare:
      return "ncCompare";
    case ncField:
      return "ncField";
    case ncConst:
      return "ncConst";
    default:
      return "?" + Num(static_cast<long long>(nodeClass));
  }
}

std::string ExplainTree(const TExprNode* root) {
  std::string out;
  // Depth-first with an explicit stack, so a deep tree cannot exhaust the
  // call stack; a node met twice (only hand-built trees share nodes) is
  // listed but not expanded again, which also ends any cycle.
  std::vector<std::pair<const TExprNode*, int>> stack;
  std::set<const TExprNode*> seen;
  if (root != nullptr) stack.emplace_back(root, 0);
  while (!stack.empty()) {
    // Copied, not bound by reference, because pop_back destroys the entry.
    const auto [node, depth] = stack.back();
    stack.pop_back();
    out.append(static_cast<std::size_t>(2 * depth), ' ');
    out += NodeKindName(node->Kind);
    out += ' ';
    out += OperatorName(node->Op);
    const std::string value = NodeValueText(*node);
    if (!value.empty()) {
      out += ' ';
      out += value;
    }
    // insert reports false for a node already listed; its line is still written, but its operands
    // are not pushed again.
    if (!seen.insert(node).second) {
      out += " (again)\n";
      continue;
    }
    out += '\n';
    // The elements of a list stand one under the other, not ever deeper.
    const bool nextElement = node->Op == opListElem && node->Right != nullptr &&
                             node->Right->Kind == nkOperator && node->Right->Op == opListElem;
    // Right is pushed before Left so that Left is popped and listed first. A chain of three list
    // elements starting at depth 1 keeps all three opListElem lines at two blanks, with their left
    // operands at four.
    if (node->Right != nullptr) stack.emplace_back(node->Right, nextElement ? depth : depth + 1);
    if (node->Left != nullptr) stack.emplace_back(node->Left, depth + 1);
  }
  return out;
}

std::string ExplainBlob(const std::uint8_t* data, std::size_t size) {
  std::string out;
  // Must come before the header reads below, which do no checking of their own.
  if (data == nullptr || size < static_cast<std::size_t>(kBlobHeaderSize)) {
    return "blob too short: " + Num(static_cast<long long>(data == nullptr ? 0 : size)) +
           " bytes, the header needs " + Num(static_cast<long long>(kBlobHeaderSize)) + "\n";
  }
  const std::size_t declaredSize = GetLE16(data + kBlobSizePos);
  const std::size_t nodeStart = GetLE16(data + kBlobNodeStartPos);
  const std::size_t literalStart = GetLE16(data + kBlobLiteralStartPos);
  out += "header: version " + Num(static_cast<long long>(GetLE16(data + kBlobVersionPos))) +
         ", size " + Num(static_cast<long long>(declaredSize)) + ", node count " +
         Num(static_cast<long long>(GetLE16(data + kBlobNodeCountPos))) + ", node area " +
         Num(static_cast<long long>(nodeStart)) + ", literal area " +
         Num(static_cast<long long>(literalStart)) + "\n";
  // The size field has 16 bits, so only the low 16 bits of the real size can match: a blob of
  // 65546 bytes declares 10. A mismatch is only noted, as all later checks use the real size.
  if (declaredSize != (size & 0xFFFF)) {
    out += "! the blob has " + Num(static_cast<long long>(size)) + " bytes\n";
  }
  // From here on header size <= nodeStart <= literalStart <= size holds. The unsigned subtractions
  // below rely on it, as they would otherwise wrap to huge values.
  if (nodeStart < static_cast<std::size_t>(kBlobHeaderSize) || nodeStart > literalStart ||
      literalStart > size) {
    out += "! the areas do not fit the blob\n";
    return out;
  }

  std::vector<TLiteralRef> literals;
  std::size_t pos = nodeStart;
  while (pos < literalStart) {
    const std::string at = "node " + Num(static_cast<long long>(pos - nodeStart)) + ": ";
    // The class and operator may be read only once the fixed part is known to lie before the
    // literal area.
    if (literalStart - pos < static_cast<std::size_t>(kBlobNodeFixedSize)) {
      out += at + "! cut short by the literal area\n";
      break;
    }
    const std::uint32_t nodeClass = GetLE32(data + pos);
    const std::uint32_t op = GetLE32(data + pos + kBlobNodeOpPos);
    const int count = OperandCount(nodeClass);
    // Nodes are found only by adding up sizes, so nothing after an unknown class can be located.
    // Literals collected so far are still listed.
    if (count < 0) {
      out += at + "! unknown node class " + Num(static_cast<long long>(nodeClass)) + "\n";
      break;
    }
    const auto nodeSize = static_cast<std::size_t>(BlobNodeSize(count));
    // A second check, now that the class tells how many operand words follow the fixed part.
    if (literalStart - pos < nodeSize) {
      out += at + NodeClassName(static_cast<int>(nodeClass)) + " ! cut short by the literal area\n";
      break;
    }
    // Four is the largest count OperandCount returns; a new class with more operands needs a
    // larger array.
    std::uint16_t w[4] = {};
    for (int i = 0; i < count; ++i) w[i] = GetLE16(data + pos + kBlobNodeFixedSize + 2 * i);
    // Offsets of nodes are marked "@" and those of literals "#". Node offsets are printed but not
    // followed, so a wrong or circular one cannot lead the walk astray.
    auto node = [](std::uint16_t v) { return "@" + Num(static_cast<long long>(v)); };
    auto literal = [](std::uint16_t v) { return "#" + Num(static_cast<long long>(v)); };
    std::string operands;
    switch (nodeClass) {
      case ncUnary:
        operands = "operand " + node(w[0]);
        break;
      case ncBinary:
        operands = "left " + node(w[0]) + ", right " + node(w[1]);
        break;
      case ncCompare:
        operands = std::string(w[0] != 0 ? "case-insensitive" : "case-sensitive") + ", partial " +
                   Num(static_cast<long long>(w[1])) + ", field " + node(w[2]) + ", const " +
                   node(w[3]);
        break;
      case ncField:
        operands = "field " + Num(static_cast<long long>(w[0])) + ", name " + literal(w[1]);
        literals.push_back({w[1], true, 0, 0});
        break;
      default:  // ncConst
        operands = "type " + Num(static_cast<long long>(w[0])) + " (" + DataTypeName(w[0]) +
                   "), size " + Num(static_cast<long long>(w[1])) + ", data " + literal(w[2]);
        literals.push_back({w[2], false, w[0], w[1]});
        break;
    }
    out += at + NodeClassName(static_cast<int>(nodeClass)) + " " +
           OperatorName(static_cast<int>(op)) + " " + operands + "\n";
    pos += nodeSize;
  }

  // unique drops only neighbours, so the sort must come first. Two nodes that refer to the same
  // literal in the same way then give one line.
  std::sort(literals.begin(), literals.end());
  literals.erase(
      std::unique(literals.begin(), literals.end(),
                  [](const TLiteralRef& a, const TLiteralRef& b) { return !(a < b) && !(b < a); }),
      literals.end());
  const std::size_t literalSize = size - literalStart;
  const std::uint8_t* area = data + literalStart;
  for (const TLiteralRef& ref : literals) {
    out += "literal " + Num(static_cast<long long>(ref.Offset)) + ": ";
    // Checked before the pointer is formed; past this point room is at least 1.
    if (ref.Offset >= literalSize) {
      out += "! outside the blob\n";
      continue;
    }
    const std::uint8_t* p = area + ref.Offset;
    const std::size_t room = literalSize - ref.Offset;
    if (ref.IsName) {
      std::size_t len = 0;
      while (len < room && p[len] != 0) ++len;
      out += "name " + Quoted({reinterpret_cast<const char*>(p), len});
      if (len == room) out += " ! no terminating zero";
      out += "\n";
      continue;
    }
    // With 16 bytes of literals, a constant at offset 10 has room for 6, so a size of 8 is
    // reported and not decoded.
    if (ref.Size > room) {
      out += DataTypeName(ref.Type) + " ! " + Num(static_cast<long long>(ref.Size)) +
             " bytes run past the blob\n";
      continue;
    }
    // DecodeConst trusts the size it is given, which the check above has kept within the blob.
    out += DecodeConst(ref.Type, p, ref.Size) + "\n";
  }
  return out;
}
