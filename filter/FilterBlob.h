// Layout of the filter blob, and the little-endian helpers that read and
// write it. TFakeFilterExpr::GetFilterData (FilterBlob.cpp) writes it;
// FilterExplain decodes it.
//
// The blob is the filter-expression layout other database engines read, so
// every width and code below is fixed. All integers are little-endian.
//
//   offset  width  content
//   0       2      version: always 2
//   2       2      total size of the blob: low 16 bits
//   4       2      node count: always 0xFFFF
//   6       2      offset of the node area: always 10
//   8       2      offset of the literal area: 10 + node area size
//   10      ...    node area: the tree in pre-order, root at node offset 0
//   ...     ...    literal area: field names and constant data, in the order
//                  they were appended
//
// A node is a 4-byte class, a 4-byte operator code and 16-bit operand words:
//   class          operators                 operands
//   1 ncUnary      opIsBlank/NotBlank/Not    operand node
//   2 ncBinary     opEqual..opLessEqual,     left node, right node
//                  opAnd, opOr, opLike
//   3 ncCompare    opEqual, opNotEqual,      case-insensitive flag, partial
//                  opLike                    length, field node, const node
//   4 ncField      opField                   field number, name literal
//   5 ncConst      opConst                   data-type code, data size, data
//                                            literal
// opLike (the extended language's LIKE, and its texts with stars) has the
// field on the left and the pattern, '%' and '_' its wildcards, on the
// right; IN is written as the "=" comparisons of its constants joined by OR.
// Node operands count from the start of the node area, literal operands from
// the start of the literal area. Sizes and offsets that do not fit 16 bits
// keep their low 16 bits.
//
// Constant data by data-type code: 1 string (text and a zero byte), 2 date
// (int32 day number), 4 Boolean (16 bits, non-zero for true), 5 int16,
// 6 int32, 7 double, 8 BCD (the first 18 bytes of a TFMTBcd), 10 time (int32
// milliseconds since midnight), 11 date-time (double milliseconds), 12 uint16,
// 18 int64 (for the version-4 host's 64-bit integer fields).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Header.
inline constexpr std::int32_t kBlobHeaderSize = 10;
inline constexpr std::uint16_t kBlobVersion = 2;
inline constexpr std::uint16_t kBlobNodeCount = 0xFFFF;
inline constexpr int kBlobVersionPos = 0;
inline constexpr int kBlobSizePos = 2;
inline constexpr int kBlobNodeCountPos = 4;
inline constexpr int kBlobNodeStartPos = 6;
inline constexpr int kBlobLiteralStartPos = 8;

// A node: class, operator, then the operand words.
inline constexpr std::int32_t kBlobNodeFixedSize = 8;
inline constexpr int kBlobNodeOpPos = 4;
[[nodiscard]] constexpr std::int32_t BlobNodeSize(int operandCount) noexcept {
  return kBlobNodeFixedSize + 2 * operandCount;
}

// Data-type codes of constants.
enum TBlobDataType : std::int32_t {
  fldZSTRING = 1,
  fldDATE = 2,
  fldBOOL = 4,
  fldINT16 = 5,
  fldINT32 = 6,
  fldFLOAT = 7,
  fldBCD = 8,
  fldTIME = 10,
  fldTIMESTAMP = 11,
  fldUINT16 = 12,
  fldINT64 = 18,
};

// Bytes of a BCD constant: the head of a TFMTBcd.
inline constexpr std::int32_t kBlobBcdSize = 18;

// A string constant or field name keeps at most this many bytes (a zero byte
// follows).
inline constexpr std::size_t kBlobMaxText = 255;

// Little-endian stores and loads. p must have room for the width.
inline void PutLE16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLE64(std::uint8_t* p, std::uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLEDouble(std::uint8_t* p, double v) noexcept {
  std::uint64_t bits;
  static_assert(sizeof bits == sizeof v);
  std::memcpy(&bits, &v, sizeof bits);
  PutLE64(p, bits);
}
[[nodiscard]] inline std::uint16_t GetLE16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
[[nodiscard]] inline std::uint32_t GetLE32(const std::uint8_t* p) noexcept {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
[[nodiscard]] inline std::uint64_t GetLE64(const std::uint8_t* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
[[nodiscard]] inline double GetLEDouble(const std::uint8_t* p) noexcept {
  const std::uint64_t bits = GetLE64(p);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
