// Little-endian 32-bit numbers as the project file and its blocks store them, whatever
// the machine's own byte order. Header-only: the host library, the modules' frame and
// the command-line host each compile it in.
#pragma once

#include <cstdint>

namespace vorlix {

// Writes `v` into out[0..3], least significant byte first.
constexpr void StoreLe32(unsigned char* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads in[0..3], least significant byte first.
constexpr std::uint32_t LoadLe32(const unsigned char* in) {
  return std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16) |
         (std::uint32_t{in[3]} << 24);
}

}  // namespace vorlix
