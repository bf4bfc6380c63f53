// Streams: from memory and from audio files, pulled block by block.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "flac_length.h"
#include "harness.h"

namespace {

// Each test gets its own folder under the system temporary directory, named after the process id,
// and TearDown removes it with everything in it.
class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::EnsureAudio();
    folder_ = std::filesystem::temp_directory_path() / ("vorlix-streams-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Files are written as 32-bit float WAV, so a file read back holds exactly the floats that were
  // written.
  std::string WriteWav(const char* name, int rate, int channels, const std::vector<float>& samples) {
    return Write(name, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, channels, samples);
  }

  // Samples are interleaved and the frame count is their number divided by channels: for example,
  // 2000 samples in 2 channels write 1000 frames.
  std::string Write(const char* name, int format, int rate, int channels, const std::vector<float>& samples) {
    const std::string path = (folder_ / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(nullptr, file);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
    sf_close(file);
    return path;
  }

  std::filesystem::path folder_;
};

// Counts passed to BASS_ChannelGetData are in frames, so a request for 2 stereo frames fills 4
// floats. Pull by pull: frames 0 and 1 come first, so block[3] is the right sample of frame 1
// (-0.2). Only frame 2 is left for the second pull, so it returns 1 and block[0] is 0.3. The third
// pull returns 0.
TEST_F(Streams, MemoryStreamYieldsItsFramesThenEnds) {
  const std::vector<float> samples = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
  const HSTREAM stream = BASS_StreamCreateMemory(samples.data(), 3, 48000, 2);
  ASSERT_NE(0u, stream);
  BASS_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
  EXPECT_EQ(48000u, info.freq);
  EXPECT_EQ(2u, info.chans);
  EXPECT_EQ(3u, info.frames);

  std::vector<float> block(4);
  EXPECT_EQ(0u, BASS_ChannelGetData(stream, nullptr, 0));  // asks for nothing: no buffer needed
  // A non-zero count with a null buffer returns -1 as a DWORD and sets ILLPARAM without consuming
  // anything, because the next pull still starts at frame 0.
  EXPECT_EQ(static_cast<DWORD>(-1), BASS_ChannelGetData(stream, nullptr, 1));
  EXPECT_EQ(BASS_ERROR_ILLPARAM, BASS_ErrorGetCode());
  EXPECT_EQ(2u, BASS_ChannelGetData(stream, block.data(), 2));
  EXPECT_EQ(-0.2f, block[3]);
  EXPECT_EQ(1u, BASS_ChannelGetData(stream, block.data(), 2));
  EXPECT_EQ(0.3f, block[0]);
  EXPECT_EQ(0u, BASS_ChannelGetData(stream, block.data(), 2));
  BASS_StreamFree(stream);
}

// The float WAV keeps each ramp value exactly, so the decoded block is compared with EXPECT_EQ and
// no tolerance.
TEST_F(Streams, FileStreamDecodesTheWholeFile) {
  std::vector<float> samples(1000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i) / 1000.0f;
  const HSTREAM stream = BASS_StreamCreateFile(WriteWav("mono.wav", 22050, 1, samples).c_str());
  ASSERT_NE(0u, stream);
  BASS_CHANNELINFO info{};
  BASS_ChannelGetInfo(stream, &info);
  EXPECT_EQ(22050u, info.freq);
  EXPECT_EQ(1u, info.chans);
  std::vector<float> out(1000);
  EXPECT_EQ(1000u, BASS_ChannelGetData(stream, out.data(), 1000));
  EXPECT_EQ(samples, out);
  BASS_StreamFree(stream);
}

// The file is decoded as it is pulled, so its length is the header's word until the
// true end is reached: no claim makes the stream yield more than is there, or sizes
// anything beyond what the file's size makes plausible.
TEST_F(Streams, FileStreamYieldsTheFramesPresentWhateverTheHeaderClaims) {
  constexpr std::size_t kFrames = 1000;
  std::vector<float> samples(2 * kFrames);
  // Each value is a multiple of 1/256 between -0.25 and 199/256 - 0.25 (about 0.527), so 16-bit
  // FLAC stores it well within the 1e-4 checked below.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 200) / 256.0f - 0.25f;
  // 2^36 - 1 is the largest value the 36-bit total-samples field of a FLAC header can hold, and 0
  // there means the length is unknown.
  const struct {
    const char* what;
    std::uint64_t claimed;
  } cases[] = {
      {"the largest count the header can state", (std::uint64_t{1} << 36) - 1},
      {"an unknown length", 0},
      {"one more than present", kFrames + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("claims.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, samples);
    harness::SetFlacFrameCount(path, c.claimed);
    const HSTREAM stream = BASS_StreamCreateFile(path.c_str());
    ASSERT_NE(0u, stream) << "error " << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    // This caps the reported length at eight frames per byte of the file: a 4000-byte file may
    // report at most 32000 frames, far below 2^36 - 1.
    EXPECT_LE(info.frames, 16 * std::filesystem::file_size(path) / 2) << "a claim beyond what the file can hold";
    // Pulled in odd pieces, the decoded frames come out whole and in order, and the
    // tail follows where the file really ends.
    constexpr DWORD kTail = 5;
    ASSERT_TRUE(BASS_StreamSetTail(stream, kTail));
    // The buffer has room for one frame more than expected and starts filled with 1.0, so any
    // sample the stream leaves unwritten fails the zero check on the tail.
    std::vector<float> out(2 * (kFrames + kTail + 1), 1.0f);
    std::size_t got = 0;
    // Pieces of 333 frames give 333, 666 and 999 frames in total. The fourth request is min(333,
    // 1006 - 999) = 7 and should return 6: the last real frame plus the 5 tail frames. A last
    // request for 1 frame should return 0.
    while (got <= kFrames + kTail) {
      const DWORD n = BASS_ChannelGetData(stream, out.data() + 2 * got, std::min<DWORD>(333, kFrames + kTail + 1 - got));
      if (n == 0 || n == static_cast<DWORD>(-1)) break;
      got += n;
    }
    EXPECT_EQ(kFrames + kTail, got);
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(samples[i], out[i], 1e-4f) << "sample " << i;
    for (std::size_t i = samples.size(); i < 2 * (kFrames + kTail); ++i) ASSERT_EQ(0.0f, out[i]) << "tail sample " << i;
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    // Once the end is reached, the reported length is the frames actually decoded plus the tail,
    // whatever the header claimed.
    EXPECT_EQ(kFrames + kTail, info.frames) << "the length once the end is reached";
    BASS_StreamFree(stream);
  }
}

TEST_F(Streams, UnusableSourcesAreRefusedWithTheirCodes) {
  const std::string not_audio = (folder_ / "notes.txt").string();
  { std::ofstream(not_audio) << "not audio at all, just words\n"; }
  const std::string three_channels = WriteWav("three.wav", 44100, 3, std::vector<float>(30));
  const std::string too_slow = WriteWav("slow.wav", 4000, 1, std::vector<float>(10));
  // A single zero sample is used as a one-frame memory source; its value does not matter because
  // creation is refused for the rate or the channel count.
  const float one = 0.0f;
  const struct {
    const char* what;
    std::function<HSTREAM()> make;
    int code;
  } cases[] = {
      {"missing file", [&] { return BASS_StreamCreateFile((folder_ / "none.wav").c_str()); }, BASS_ERROR_FILEOPEN},
      {"a folder", [&] { return BASS_StreamCreateFile(folder_.c_str()); }, BASS_ERROR_FILEOPEN},
      {"not audio", [&] { return BASS_StreamCreateFile(not_audio.c_str()); }, BASS_ERROR_FILEFORM},
      {"three channels", [&] { return BASS_StreamCreateFile(three_channels.c_str()); }, BASS_ERROR_FORMAT},
      {"4 kHz", [&] { return BASS_StreamCreateFile(too_slow.c_str()); }, BASS_ERROR_FREQ},
      {"memory at 200 kHz", [&] { return BASS_StreamCreateMemory(&one, 1, 200000, 1); }, BASS_ERROR_FREQ},
      {"memory of 0 channels", [&] { return BASS_StreamCreateMemory(&one, 1, 44100, 0); }, BASS_ERROR_FORMAT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(0u, c.make()) << c.what;
    EXPECT_EQ(c.code, BASS_ErrorGetCode()) << c.what;
  }
}

}  // namespace
