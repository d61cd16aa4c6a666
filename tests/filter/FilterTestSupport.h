// The vocabulary of the filter tests: a compact rendering of expression
// trees, expected blobs spelt node by node, and the message of whatever a
// call raises.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "filter/FkDBComm.h"
#include "host/db/DBErrors.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"
#include "tests/RaisedMessage.h"

// A tree as text: [field], 'string', NULL, #integer, (op left right),
// (not operand), (like field pattern [escape 'c']), (in field c1 c2 ...).
// A node that breaks the tree's shape rules (a leaf with an operator or
// operands, a NOT with a right operand, a set Partial flag, an operator
// with a value, a list element that is no operator with one constant)
// shows as "!" followed by what is wrong.
inline std::string Shape(const TExprNode* node) {
  if (node == nullptr) return "!nil";
  if (node->Partial) return "!partial";
  const bool leaf = node->Kind != nkOperator;
  if (leaf && (node->Op != opNone || node->Left != nullptr || node->Right != nullptr)) {
    return "!leaf";
  }
  switch (node->Kind) {
    case nkField:
      if (VarType(node->Value) != varString) return "!field";
      return "[" + VarToStr(node->Value) + "]";
    case nkConst:
      if (VarIsNull(node->Value)) return "NULL";
      if (VarType(node->Value) == varInteger) return "#" + VarToStr(node->Value);
      if (VarType(node->Value) == varString) return "'" + VarToStr(node->Value) + "'";
      return "!const";
    default:
      break;
  }
  if (node->Op == opLike) {
    std::string like = "(like " + Shape(node->Left) + " " + Shape(node->Right);
    if (!VarIsEmpty(node->Value)) like += " escape '" + VarToStr(node->Value) + "'";
    return like + ")";
  }
  if (!VarIsEmpty(node->Value)) return "!value";
  if (node->Op == opIn) {
    std::string in = "(in " + Shape(node->Left);
    for (const TExprNode* e = node->Right; e != nullptr; e = e->Right) {
      if (e->Kind != nkOperator || e->Op != opListElem || !VarIsEmpty(e->Value) ||
          e->Left == nullptr || e->Left->Kind != nkConst)
        return in + " !element";
      in += " " + Shape(e->Left);
    }
    return in + ")";
  }
  const char* name = nullptr;
  switch (node->Op) {
    case opEqual:
      name = "=";
      break;
    case opNotEqual:
      name = "<>";
      break;
    case opGreater:
      name = ">";
      break;
    case opLess:
      name = "<";
      break;
    case opGreaterEqual:
      name = ">=";
      break;
    case opLessEqual:
      name = "<=";
      break;
    case opAnd:
      name = "and";
      break;
    case opOr:
      name = "or";
      break;
    case opNot:
      if (node->Right != nullptr) return "!not";
      return "(not " + Shape(node->Left) + ")";
    default:
      return "!op";
  }
  return std::string("(") + name + " " + Shape(node->Left) + " " + Shape(node->Right) + ")";
}

// Bytes from hex pairs separated by blanks: "02 00 3C 00".
inline std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  unsigned value = 0;
  int digits = 0;
  for (const char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) continue;
    value = value * 16 + static_cast<unsigned>(d);
    if (++digits == 2) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      value = 0;
      digits = 0;
    }
  }
  return bytes;
}

inline std::string HexOf(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char two[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", p[i]);
    if (i > 0) s += ' ';
    s += two;
  }
  return s;
}
inline std::string HexOf(const std::vector<std::uint8_t>& b) {
  return HexOf(b.data(), b.size());
}

// Expected blobs spelt node by node: each helper gives the bytes of one
// node or literal; Blob() puts the header in front.
namespace blob {
inline std::vector<std::uint8_t> W16(int v) {
  return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
}
inline std::vector<std::uint8_t> W32(int v) {
  std::vector<std::uint8_t> b = W16(v & 0xFFFF);
  const std::vector<std::uint8_t> hi = W16((v >> 16) & 0xFFFF);
  b.insert(b.end(), hi.begin(), hi.end());
  return b;
}
inline std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline std::vector<std::uint8_t> Unary(int op, int operand) {
  return Cat({W32(1), W32(op), W16(operand)});
}
inline std::vector<std::uint8_t> Binary(int op, int left, int right) {
  return Cat({W32(2), W32(op), W16(left), W16(right)});
}
inline std::vector<std::uint8_t> Compare(int op, int caseInsensitive, int partial, int field,
                                         int constant) {
  return Cat({W32(3), W32(op), W16(caseInsensitive), W16(partial), W16(field), W16(constant)});
}
inline std::vector<std::uint8_t> Field(int fieldNo, int literal) {
  return Cat({W32(4), W32(13), W16(fieldNo), W16(literal)});
}
inline std::vector<std::uint8_t> Const(int type, int size, int literal) {
  return Cat({W32(5), W32(14), W16(type), W16(size), W16(literal)});
}
// A text literal with its zero byte.
inline std::vector<std::uint8_t> Text(const std::string& s) {
  std::vector<std::uint8_t> b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
inline std::vector<std::uint8_t> Blob(std::initializer_list<std::vector<std::uint8_t>> nodes,
                                      std::initializer_list<std::vector<std::uint8_t>> literals) {
  const std::vector<std::uint8_t> n = Cat(nodes);
  const std::vector<std::uint8_t> l = Cat(literals);
  const int size = 10 + static_cast<int>(n.size() + l.size());
  return Cat({W16(2), W16(size), W16(0xFFFF), W16(10), W16(10 + static_cast<int>(n.size())), n, l});
}
}  // namespace blob
