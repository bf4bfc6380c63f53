// GUIDs in the Windows layout, as they cross the module boundary, and their text form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vorlix/export.h"

// A 32-bit and two 16-bit numbers in the machine's (little-endian) order, then eight
// bytes. On Windows it is the system's own GUID, so that code using both the host's
// headers and the system's sees one type.
#if defined(_WIN32)
#include <guiddef.h>
#else
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
#endif
static_assert(sizeof(GUID) == 16 && alignof(GUID) == 4);
static_assert(sizeof(GUID::Data1) == 4 && sizeof(GUID::Data2) == 2 && sizeof(GUID::Data3) == 2);

namespace vorlix {

// Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hex digits of either case, no braces).
// Anything else is not a GUID: the host refuses it before building a path from it.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::uint8_t bytes[16] = {};
  int nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return std::nullopt;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else return std::nullopt;
    bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
    ++nibble;
  }
  GUID g{};
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
            (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

// Upper-case, hyphenated, without braces: the form of module file names.
VORLIX_API std::string FormatGuid(const GUID& guid);

}  // namespace vorlix
