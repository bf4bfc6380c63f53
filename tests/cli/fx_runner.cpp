/*
 * Implements the helpers the CLI tests share. RunFx starts the vorlix-fx binary in a child process
 * inside a given folder, sends its standard output and error to two files there, then reads them
 * into a Result and removes them. The audio helpers build interleaved float samples and write or
 * read them through libsndfile. The byte helpers read, write, snapshot and truncate files. FxTest
 * makes a fresh folder in SetUp and deletes it in TearDown; Path, Fx and FxOk all work inside that
 * folder, so SetUp must run before them.
 */
#include "fx_runner.h"

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

extern char** environ;

namespace fxtest {

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty vector, because the failed stream makes the iterator
// pair empty; otherwise the whole file is read into memory.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Only the top level of dir is listed, with no recursion; keying by file name lets two snapshots
// be compared with == whatever order the directory yields.
std::map<std::string, std::vector<unsigned char>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::vector<unsigned char>> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // operator[] creates the entry first, and each branch below then fills it.
    std::vector<unsigned char>& bytes = files[entry.path().filename().string()];
    if (!entry.is_regular_file()) {
      bytes = {'<', 'n', 'o', 't', ' ', 'a', ' ', 'f', 'i', 'l', 'e', '>'};
    } else if (const std::uintmax_t size = entry.file_size(); size > kSnapshotLimit) {
      const std::string text = "<" + std::to_string(size) + " bytes>";
      bytes.assign(text.begin(), text.end());
    } else {
      bytes = ReadBytes(entry.path());
    }
  }
  return files;
}

Result RunFx(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& input) {
  const fs::path out_path = cwd / ".stdout", err_path = cwd / ".stderr";
  // argv[0] is the program path, with the test's arguments after it; argv holds pointers into
  // argv_text, so argv_text must outlive the execv call, and the closing nullptr ends the list.
  std::vector<std::string> argv_text = {VORLIX_FX};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Forked, so that the child can change into `cwd` and send its output to files.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 127 reports a failed setup in the child, and the parent reads it like any other
    // exit status.
    if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    // Without an input path the child keeps the test process's standard input.
    if (!input.empty()) {
      const int in = ::open(input.c_str(), O_RDONLY);
      if (in < 0 || ::dup2(in, 0) < 0) ::_exit(127);
      ::close(in);
    }
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Result result;
  int status = 0;
  // If fork or waitpid fails, status stays -1 and signal 0; the capture files are still read, and
  // a file that is missing gives an empty string.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  const auto text = [](const fs::path& p) {
    const std::vector<unsigned char> bytes = ReadBytes(p);
    return std::string(bytes.begin(), bytes.end());
  };
  result.out = text(out_path);
  result.err = text(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

void WriteAudio(const fs::path& path, const Audio& audio, int format) {
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  // A format of 0 selects 32-bit float WAV.
  info.format = format ? format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT returns from this void function, so nothing is written when the file cannot be opened.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(audio.Frames()));
  sf_close(file);
}

void CutWav(const fs::path& path, std::size_t data_bytes) {
  const std::vector<unsigned char> bytes = ReadBytes(path);
  const std::string tag = "data";
  const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
  ASSERT_NE(at, bytes.end()) << path;
  // The 8 skips the tag and its 4-byte length. If the tag is at offset 36, a data_bytes of 4800
  // keeps 36 + 8 + 4800 bytes, which is 2400 mono 16-bit frames.
  fs::resize_file(path, static_cast<std::uintmax_t>(at - bytes.begin()) + 8 + data_bytes);
}

Audio ReadAudio(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Audio audio;
  if (!file) {
    ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
    return audio;
  }
  audio.rate = info.samplerate;
  audio.channels = info.channels;
  audio.format = info.format;
  // For example, 11025 frames of 2 channels give 22050 floats.
  audio.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  sf_readf_float(file, audio.samples.data(), info.frames);
  sf_close(file);
  return audio;
}

Audio Impulse(int rate, int channels, double length_seconds, double at_seconds) {
  Audio audio;
  audio.rate = rate;
  audio.channels = channels;
  // Rate 22050, 2 channels, 1.0 s and an at_seconds of 0.1 give 44100 zeros; frame 2205 then sets
  // samples 4410 and 4411. at_seconds must lie inside the length.
  audio.samples.assign(static_cast<std::size_t>(length_seconds * rate) * static_cast<std::size_t>(channels), 0.0f);
  const auto frame = static_cast<std::size_t>(at_seconds * rate);
  for (int c = 0; c < channels; ++c) audio.samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = 1.0f;
  return audio;
}

Audio Tones(int rate, int channels, double length_seconds) {
  Audio audio;
  audio.rate = rate;
  audio.channels = channels;
  const auto frames = static_cast<std::size_t>(length_seconds * rate);
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    // The level rises linearly from 0 to full over the first 0.05 s.
    const double envelope = std::min(1.0, t / 0.05);
    for (int c = 0; c < channels; ++c) {
      // Channel c has its own root of 220 + 110·c Hz, so channel 0 uses 220 Hz and channel 1 uses
      // 330 Hz. Three sines at 0.2 each keep |s| at or below 0.6.
      const double s = 0.2 * envelope * (std::sin(2 * std::numbers::pi * (220.0 + 110.0 * c) * t) +
                                         std::sin(2 * std::numbers::pi * 277.2 * t) + std::sin(2 * std::numbers::pi * 330.0 * t));
      audio.samples.push_back(static_cast<float>(s));
    }
  }
  return audio;
}

void FxTest::SetUp() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp writes the random part over the XXXXXX in
  // place.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorlix-fx-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void FxTest::TearDown() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during teardown.
  fs::remove_all(dir_, ec);
}

// EXPECT rather than ASSERT, so the Result comes back for further checks even after a failure.
Result FxTest::FxOk(const std::vector<std::string>& args) const {
  Result r = Fx(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r;
}

}  // namespace fxtest
