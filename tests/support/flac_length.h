// Making a FLAC file state a length it does not hold, for tests of files that lie.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace harness {

// FLAC, because libsndfile takes its header's length on trust (a WAV's data size is
// checked against the file's). The 36-bit count of frames sits in the low bits of the
// eight bytes at offset 18: past "fLaC", the block header and the block and frame sizes.
inline void SetFlacFrameCount(const std::string& path, std::uint64_t frames) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  unsigned char field[8];
  file.seekg(18);
  file.read(reinterpret_cast<char*>(field), sizeof field);
  field[3] = static_cast<unsigned char>((field[3] & 0xF0) | ((frames >> 32) & 0x0F));
  for (int i = 0; i < 4; ++i) field[4 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
  file.seekp(18);
  file.write(reinterpret_cast<const char*>(field), sizeof field);
  ASSERT_TRUE(file.good()) << path;
}

}  // namespace harness
