// The process-wide locale selection: SysLocale, the lead-byte set and the
// code page they were made for.
#include "host/rtl/Locale.h"

namespace {

struct TLocaleState {
  int CodePage = 1252;
  TSysLocale Locale{0x0409, 0x09, 0x01, false, false};
  std::bitset<256> Lead;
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

void SelectCodePage(int codePage) {
  TLocaleState next;
  next.CodePage = codePage;
  switch (codePage) {
    case 932:
      next.Locale = {0x0411, 0x11, 0x01, true, false};
      SetLeadRange(next.Lead, 0x81, 0x9F);
      SetLeadRange(next.Lead, 0xE0, 0xFC);
      break;
    case 936:
      next.Locale = {0x0804, 0x04, 0x02, true, false};
      SetLeadRange(next.Lead, 0x81, 0xFE);
      break;
    case 949:
      next.Locale = {0x0412, 0x12, 0x01, true, false};
      SetLeadRange(next.Lead, 0x81, 0xFE);
      break;
    case 950:
      next.Locale = {0x0404, 0x04, 0x01, true, false};
      SetLeadRange(next.Lead, 0x81, 0xFE);
      break;
    case 1251:
      next.Locale = {0x0419, 0x19, 0x01, false, false};
      break;
    case 1255:
      next.Locale = {0x040D, 0x0D, 0x01, false, true};
      break;
    case 1256:
      next.Locale = {0x0401, 0x01, 0x01, false, true};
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
