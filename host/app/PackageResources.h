// Decoders of the resources a package carries (host/app/PackageFrame.h), as
// the host reads them back. Layouts, all little-endian:
//
// RCDATA DESCRIPTION: the package description in UTF-16LE, ended by a zero
//   code unit.
// RCDATA PACKAGEINFO: u32 flags; u32 count, then that many required package
//   names; u32 count, then that many contained unit names. Each name is 8-bit
//   text ended by a zero byte.
// RCDATA PACKAGEOPTIONS: 8-bit text, one "Key=Value" a line, lines ended by
//   CR LF.
// VERSION 1: a version block: the node tree of VS_VERSIONINFO (each node:
//   u16 length, u16 value length, u16 type 0 binary / 1 text, a UTF-16 key
//   ended by zero, padding to 4 bytes, the value, padding, the children),
//   with the fixed file information (signature 0xFEEF04BD) as the root's
//   value, a StringFileInfo of string tables and a VarFileInfo with the
//   Translation pairs.
// ICON MAINICON: an .ico file. BITMAP <NAME>: a .bmp file.
//
// UTF-16 text is turned into 8-bit text code unit by code unit; units above
// 0xFF become '?'.
//
// Errors: EPackageError "Damaged <resource> resource: <what> at offset <n>".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

[[nodiscard]] std::string DecodeDescription(std::span<const unsigned char> data);

struct TPackageInfoResource {
  std::uint32_t Flags = 0;
  std::vector<std::string> Requires;  // required packages, in stored order
  std::vector<std::string> Contains;  // contained units, in stored order
};
[[nodiscard]] TPackageInfoResource DecodePackageInfo(std::span<const unsigned char> data);

// The "Key=Value" lines in order; a line without '=' has an empty value.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> DecodePackageOptions(
    std::span<const unsigned char> data);

struct TVersionInfo {
  // The fixed part: major, minor, release, build.
  std::array<std::uint16_t, 4> FileVersion{};
  std::array<std::uint16_t, 4> ProductVersion{};
  std::uint32_t FileOS = 0;               // 4: 32-bit Windows
  std::uint32_t FileType = 0;             // 2: a library
  std::vector<std::string> StringTables;  // their keys ("041904E3"), in order
  // The strings of every table, in order.
  std::vector<std::pair<std::string, std::string>> Strings;
  // (language, code page) pairs.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Translations;

  // The value of a string (exact key); null when absent.
  [[nodiscard]] const std::string* FindString(std::string_view key) const noexcept;
};
[[nodiscard]] TVersionInfo DecodeVersionInfo(std::span<const unsigned char> data);
