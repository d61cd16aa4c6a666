// OEM to ANSI conversion of 8-bit text: the OEM code page is 866 (Cyrillic
// DOS), the ANSI code page 1251 (Cyrillic Windows).
//
// The conversion is a bijection of the 256 byte values, so that a file read
// as OEM and written back as ANSI (or the reverse) loses nothing:
//   - bytes below 0x80 map to themselves;
//   - a CP866 byte whose character exists in CP1251 maps to that byte;
//   - the remaining CP866 bytes map, in ascending order, to the remaining
//     CP1251 bytes in ascending order.
// AnsiToOem is the exact inverse. No state; any thread.
#pragma once

#include <cstddef>

[[nodiscard]] unsigned char OemToAnsiByte(unsigned char c) noexcept;
[[nodiscard]] unsigned char AnsiToOemByte(unsigned char c) noexcept;

// Convert size bytes at data in place (the role of OemToCharA / CharToOemA).
void OemToAnsi(char* data, std::size_t size) noexcept;
void AnsiToOem(char* data, std::size_t size) noexcept;
