// Running vorlix-fx as a user does, and the audio files the tests make and read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fxtest {

struct Result {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  int signal = 0;   // the signal that ended the program, 0 when it exited
  std::string out;
  std::string err;
};

// Runs vorlix-fx with `args` in `cwd`, standard output and error captured, standard
// input read from `input` when one is given.
Result RunFx(const std::vector<std::string>& args, const std::filesystem::path& cwd,
             const std::filesystem::path& input = {});

struct Audio {
  std::vector<float> samples;  // interleaved
  int rate = 0;
  int channels = 0;
  int format = 0;  // SF_FORMAT_*
  std::size_t Frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  float At(std::size_t frame, int channel) const { return samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)]; }
};

// 32-bit float WAV unless `format` says otherwise.
void WriteAudio(const std::filesystem::path& path, const Audio& audio, int format = 0);
Audio ReadAudio(const std::filesystem::path& path);
// Silence with one full-scale sample per channel at `seconds`.
Audio Impulse(int rate, int channels, double length_seconds, double at_seconds);
// A short chord of sines with a rising envelope: something every effect changes.
Audio Tones(int rate, int channels, double length_seconds);

// Cuts the WAV file at `path` `data_bytes` into its data chunk, leaving the length its
// header announces as it was: a file cut short.
void CutWav(const std::filesystem::path& path, std::size_t data_bytes);

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
// Every file in `dir` with its bytes; a folder or device by a mark, a file larger
// than kSnapshotLimit by its size, so that a large sparse file is not read.
inline constexpr std::uintmax_t kSnapshotLimit = 1 << 20;
std::map<std::string, std::vector<unsigned char>> Snapshot(const std::filesystem::path& dir);

// A fixture with a fresh folder of its own, removed afterwards.
class FxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  Result Fx(const std::vector<std::string>& args) const { return RunFx(args, dir_); }
  // Runs and expects success with nothing on standard error.
  Result FxOk(const std::vector<std::string>& args) const;

  std::filesystem::path dir_;
};

}  // namespace fxtest
