// Locale information of the run-time: SysLocale, the lead-byte set and the
// letters (upper and lower case) of the current ANSI code page.
//
// The selection is process-wide state, changed only by SelectCodePage (tests
// and hosts, at start-up). Threads: select before other threads read it.
// Default: code page 1252, English, not far-east, no lead bytes.
#pragma once

#include <bitset>

struct TSysLocale {
  int DefaultLCID;  // Windows locale id, e.g. 0x0409 (English, US)
  int PriLangID;    // primary language, e.g. 0x09 English, 0x11 Japanese
  int SubLangID;    // sub-language, e.g. 0x01
  bool FarEast;     // true when the code page has double-byte characters
  bool MiddleEast;  // true for right-to-left code pages
};

[[nodiscard]] const TSysLocale& SysLocale() noexcept;
// The bytes that start a double-byte character in the current code page.
[[nodiscard]] const std::bitset<256>& LeadBytes() noexcept;
[[nodiscard]] bool IsLeadByte(unsigned char c) noexcept;
// The code page selected now (1252 by default).
[[nodiscard]] int CurrentCodePage() noexcept;

// Upper case of each single byte in the current code page: the letters of
// the code page (ASCII and, for 1251 and 1252, the national ones) map to
// their upper-case form, every other byte to itself. A double-byte code page
// has ASCII letters only here, and its trail bytes are no characters of
// their own (see AnsiUpperCase in SysStrings.h); so is UTF-8, whose
// two-byte letters AnsiUpperCase maps itself.
[[nodiscard]] const unsigned char* AnsiUpperTable() noexcept;
// True when the selected code page is UTF-8 (65001).
[[nodiscard]] bool IsUtf8CodePage() noexcept;

// Selects the locale of an ANSI code page:
//   932 Japanese (0x11; lead bytes 0x81-0x9F, 0xE0-0xFC)
//   936 Chinese simplified (0x04, sub 0x02; lead bytes 0x81-0xFE)
//   949 Korean (0x12; lead bytes 0x81-0xFE)
//   950 Chinese traditional (0x04, sub 0x01; lead bytes 0x81-0xFE)
//   1255 Hebrew, 1256 Arabic (MiddleEast, no lead bytes)
//   1251 Russian (0x19), 65001 UTF-8 (English, multi-byte letters, no lead
//   bytes), 1252 and any other: English, single-byte.
void SelectCodePage(int codePage);

// Selects a code page for its lifetime and restores the previous selection
// when destroyed. Not copyable.
class TCodePageScope {
 public:
  explicit TCodePageScope(int codePage);
  ~TCodePageScope();
  TCodePageScope(const TCodePageScope&) = delete;
  TCodePageScope& operator=(const TCodePageScope&) = delete;

 private:
  int FPrevious;  // the code page selected before this scope
};
