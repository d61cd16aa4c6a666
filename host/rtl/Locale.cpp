// The process-wide locale selection: SysLocale, the lead-byte set, the
// upper-case table and the code page they were made for.
#include "host/rtl/Locale.h"

#include <array>

namespace {

using TCaseTable = std::array<unsigned char, 256>;

// Every byte to itself, and a-z to A-Z.
constexpr TCaseTable AsciiUpper() noexcept {
  TCaseTable t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 0x20);
  return t;
}

// Windows-1252: the Latin-1 letters, and the few letters at 0x80..0x9F.
constexpr TCaseTable Upper1252() noexcept {
  TCaseTable t = AsciiUpper();
  for (unsigned c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 0x20);  // 0xF7: the division sign
  t[0x9A] = 0x8A;                                                // s, z with caron
  t[0x9C] = 0x8C;                                                // ligature oe
  t[0x9E] = 0x8E;
  t[0xFF] = 0x9F;  // y with diaeresis
  return t;
}

// Windows-1251: the Cyrillic alphabet and the letters of the other
// Cyrillic languages it holds.
constexpr TCaseTable Upper1251() noexcept {
  TCaseTable t = AsciiUpper();
  for (unsigned c = 0xE0; c <= 0xFF; ++c) t[c] = static_cast<unsigned char>(c - 0x20);
  constexpr unsigned char kPairs[][2] = {{0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C},
                                         {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1},
                                         {0xBC, 0xA3}, {0xB4, 0xA5}, {0xB8, 0xA8}, {0xBA, 0xAA},
                                         {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD}};  // lower, upper
  for (const auto& p : kPairs) t[p[0]] = p[1];
  return t;
}

// Windows-1256 has one pair beside ASCII (its other Latin letters are lower
// case only).
constexpr TCaseTable Upper1256() noexcept {
  TCaseTable t = AsciiUpper();
  t[0x9C] = 0x8C;  // ligature oe
  return t;
}

constexpr TCaseTable kAsciiUpper = AsciiUpper();
constexpr TCaseTable kUpper1251 = Upper1251();
constexpr TCaseTable kUpper1252 = Upper1252();
constexpr TCaseTable kUpper1256 = Upper1256();

struct TLocaleState {
  int CodePage = 1252;
  TSysLocale Locale{0x0409, 0x09, 0x01, false, false};
  std::bitset<256> Lead;
  const TCaseTable* Upper = &kUpper1252;
};

TLocaleState& State() noexcept {
  static TLocaleState state;
  return state;
}

void SetLeadRange(std::bitset<256>& set, unsigned first, unsigned last) {
  for (unsigned c = first; c <= last; ++c) set.set(c);
}

}  // namespace

const TSysLocale& SysLocale() noexcept {
  return State().Locale;
}
const std::bitset<256>& LeadBytes() noexcept {
  return State().Lead;
}
bool IsLeadByte(unsigned char c) noexcept {
  return State().Lead[c];
}
int CurrentCodePage() noexcept {
  return State().CodePage;
}
const unsigned char* AnsiUpperTable() noexcept {
  return State().Upper->data();
}
bool IsUtf8CodePage() noexcept {
  return State().CodePage == 65001;
}

void SelectCodePage(int codePage) {
  TLocaleState next;
  next.CodePage = codePage;
  switch (codePage) {
    case 932:
      next.Upper = &kAsciiUpper;
      next.Locale = {0x0411, 0x11, 0x01, true, false};
      SetLeadRange(next.Lead, 0x81, 0x9F);
      SetLeadRange(next.Lead, 0xE0, 0xFC);
      break;
    case 936:
      next.Upper = &kAsciiUpper;
      next.Locale = {0x0804, 0x04, 0x02, true, false};
      SetLeadRange(next.Lead, 0x81, 0xFE);
      break;
    case 949:
      next.Upper = &kAsciiUpper;
      next.Locale = {0x0412, 0x12, 0x01, true, false};
      SetLeadRange(next.Lead, 0x81, 0xFE);
      break;
    case 950:
      next.Upper = &kAsciiUpper;
      next.Locale = {0x0404, 0x04, 0x01, true, false};
      SetLeadRange(next.Lead, 0x81, 0xFE);
      break;
    case 1251:
      next.Upper = &kUpper1251;
      next.Locale = {0x0419, 0x19, 0x01, false, false};
      break;
    case 1255:
      next.Upper = &kAsciiUpper;  // Hebrew letters have no case
      next.Locale = {0x040D, 0x0D, 0x01, false, true};
      break;
    case 1256:
      next.Upper = &kUpper1256;
      next.Locale = {0x0401, 0x01, 0x01, false, true};
      break;
    case 65001:
      next.Upper = &kAsciiUpper;  // the multi-byte letters are AnsiUpperCase's
      break;
    default:
      break;  // English, single-byte
  }
  State() = next;
}

TCodePageScope::TCodePageScope(int codePage) : FPrevious(CurrentCodePage()) {
  SelectCodePage(codePage);
}

TCodePageScope::~TCodePageScope() {
  SelectCodePage(FPrevious);
}
