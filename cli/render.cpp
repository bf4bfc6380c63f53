#include "render.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <optional>

#include "error.h"
#include "progress.h"
#include "text.h"

namespace cli {
namespace {

// 128 KB of stereo floats: few enough write calls, and the block still sits in the
// cache between decoding, the effects and encoding.
constexpr DWORD kBlockFrames = 16384;

struct PendingChange {
  std::uint64_t frame;
  const TimedChange* change;  // in the caller's list, alive through the render
};

std::string BassError(int code) {
  switch (code) {
    case BASS_ERROR_MEM: return "out of memory";
    case BASS_ERROR_FILEOPEN: return "cannot open the file";
    case BASS_ERROR_FILEFORM: return "not an audio file that can be read";
    case BASS_ERROR_FORMAT: return "only mono and stereo audio can be rendered";
    case BASS_ERROR_FREQ: return "the sample rate is outside 8000 to 192000 Hz";
    case BASS_ERROR_HANDLE: return "the stream is gone";
    default: return "audio library error " + std::to_string(code);
  }
}

}  // namespace

BASS_CHANNELINFO StreamInfo(HSTREAM stream) {
  BASS_CHANNELINFO info{};
  if (!BASS_ChannelGetInfo(stream, &info)) Fail("cannot read the stream: " + BassError(BASS_ErrorGetCode()));
  return info;
}

AudioLibrary::AudioLibrary() {
  if (!BASS_Init(44100, BASS_DEVICE_EAX))
    Fail("cannot start the audio library: " + BassError(BASS_ErrorGetCode()));
}

AudioLibrary::~AudioLibrary() { BASS_Free(); }

StreamHandle::~StreamHandle() {
  if (handle_) BASS_StreamFree(handle_);
}

HSTREAM OpenInput(const std::string& path, const std::string& name) {
  const std::string& shown = name.empty() ? path : name;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail("cannot open input " + shown + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail("input " + shown + " is a directory");
  if (S_ISREG(st.st_mode) && st.st_size == 0) Fail("input " + shown + " is empty");
  {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) Fail("cannot read input " + shown + ": " + std::strerror(errno));
  }
  const HSTREAM stream = BASS_StreamCreateFile(path.c_str());
  if (!stream) Fail("input " + shown + ": " + BassError(BASS_ErrorGetCode()));
  BASS_CHANNELINFO info{};
  if (BASS_ChannelGetInfo(stream, &info) && info.frames == 0) {
    BASS_StreamFree(stream);
    Fail("input " + shown + " holds no audio: its header announces no frames");
  }
  return stream;
}

void WarnOfDeviations(const RenderReport& report, const EffectChain& chain) {
  InstallWarnings warnings;
  for (const Deviation& d : report.deviations)
    warnings.Warn(chain[d.effect], d.installed, report.rate ? static_cast<double>(d.frame) / report.rate : 0.0);
}

void WarnOfNonFinite(const RenderReport& report, const std::string& what) {
  const std::uint64_t count = report.non_finite.count;
  if (count == 0) return;
  const double first = report.rate ? static_cast<double>(report.non_finite.first_frame) / report.rate : 0.0;
  std::fprintf(stderr,
               "vorlix-fx: warning: %s: %llu %s not finite (NaN or infinite), the first at %.3f s; taken as silence\n",
               what.c_str(), static_cast<unsigned long long>(count), count == 1 ? "sample" : "samples", first);
}

void ChangePastTheEnd(const TimedChange& change, double length_seconds) {
  if (change.from_project) {
    std::fprintf(stderr,
                 "vorlix-fx: warning: the project's change at %s s lies outside the input (%s s long) and is skipped\n",
                 FormatDouble(change.seconds).c_str(), FormatDouble(length_seconds).c_str());
    return;
  }
  UsageFail("a change at " + FormatDouble(change.seconds) + " s lies outside the input (" +
            FormatDouble(length_seconds) + " s long; a change must come before its end)");
}

void CheckInputLength(const RenderReport& report, std::uint64_t tail_frames, const std::string& name) {
  // The stream's length with its tail; once the source has ended, its true length.
  const std::uint64_t stated = report.stated - std::min(report.stated, tail_frames);
  const std::uint64_t read = report.frames - std::min(report.frames, tail_frames);
  const auto seconds = [&](std::uint64_t frames) {
    return FormatDouble(report.rate ? static_cast<double>(frames) / report.rate : 0.0);
  };
  if (read == 0)
    Fail("input " + name + " holds no audio: it ends before its first frame, where its header says " + seconds(stated) +
         " s");
  if (read < stated)
    std::fprintf(stderr,
                 "vorlix-fx: warning: input %s ends after %s s, before the %s s its header says; it may be cut short\n",
                 name.c_str(), seconds(read).c_str(), seconds(stated).c_str());
}

std::uint64_t SetTail(HSTREAM stream, const std::string& seconds) {
  // An hour of tail is far beyond any effect's decay; the bound also keeps the frame
  // count within what the library takes at any rate.
  constexpr double kLongest = 3600.0;
  const std::optional<double> value = ParseNumber(seconds);
  if (!value || !(*value >= 0.0 && *value <= kLongest))
    UsageFail("--tail " + seconds + ": the length is not a number of seconds from 0 to 3600");
  const BASS_CHANNELINFO info = StreamInfo(stream);
  const auto frames = static_cast<DWORD>(std::llround(*value * static_cast<double>(info.freq)));
  if (!BASS_StreamSetTail(stream, frames)) Fail("cannot add a tail: " + BassError(BASS_ErrorGetCode()));
  return frames;
}

RenderReport Render(HSTREAM stream, EffectChain& chain, const std::vector<TimedChange>& changes, BlockSink& sink,
                    Progress* progress, BassStream* kept) {
  const BASS_CHANNELINFO info = StreamInfo(stream);
  const auto seconds = [&](std::uint64_t frames) { return static_cast<double>(frames) / info.freq; };
  // The length as the stream states it before the first block: a file's header.
  const std::uint64_t stated = info.frames;

  std::vector<PendingChange> pending;
  pending.reserve(changes.size());
  for (const TimedChange& change : changes) {
    const double frame = change.seconds * static_cast<double>(info.freq);
    // The loop applies a change before the block at its frame, so a change must fall
    // on a frame before the end (after rounding) or it would never be heard.
    const bool inside = frame >= 0.0 && frame < static_cast<double>(stated) &&
                        static_cast<std::uint64_t>(std::llround(frame)) < stated;
    if (!inside) {
      ChangePastTheEnd(change, seconds(stated));
      continue;
    }
    pending.push_back({static_cast<std::uint64_t>(std::llround(frame)), &change});
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const PendingChange& a, const PendingChange& b) { return a.frame < b.frame; });

  RenderReport report;
  report.rate = info.freq;
  report.stated = stated;
  std::vector<float> block(std::size_t{kBlockFrames} * info.chans);
  std::vector<unsigned char> touched(chain.Size(), 0);
  // At most one per effect at the start and one per change: the loop never grows it.
  report.deviations.reserve(chain.Size() + pending.size());

  BassStream record{};
  record.handle = stream;
  // Every plug-in starts with its change flag up, so its first stream operation
  // installs the effect with the children's values.
  for (std::size_t i = 0; i < chain.Size(); ++i)
    if (const Installed installed = chain[i].StreamOperation(record); installed.Differs())
      report.deviations.push_back({0, i, installed});

  // From here to the end of the loop: no allocation, no lock, no output of ours but
  // the sink's and the progress display's. A change that makes a plug-in reinstall
  // its effect lets the audio library create the new effect (delay lines included),
  // as the real library does.
  std::uint64_t position = 0;
  std::size_t next = 0;
  int error = BASS_OK;
  for (;;) {
    bool changed = false;
    for (; next < pending.size() && pending[next].frame <= position; ++next) {
      const TimedChange& change = *pending[next].change;
      chain[change.effect].Set(change.child, change.value);
      touched[change.effect] = 1;
      changed = true;
    }
    if (changed) {
      for (std::size_t i = 0; i < chain.Size(); ++i) {
        if (!touched[i]) continue;
        if (const Installed installed = chain[i].StreamOperation(record); installed.Differs())
          report.deviations.push_back({position, i, installed});
        touched[i] = 0;
      }
    }
    // A block ends early at the next change, so that the change falls on its frame.
    std::uint64_t want = kBlockFrames;
    if (next < pending.size()) want = std::min(want, pending[next].frame - position);
    const DWORD got = BASS_ChannelGetData(stream, block.data(), static_cast<DWORD>(want));
    if (got == static_cast<DWORD>(-1)) {
      error = BASS_ErrorGetCode();
      break;
    }
    if (got > want) break;  // never: the library fills at most what was asked
    if (got > 0) sink.Put(block.data(), got);
    position += got;
    if (progress) progress->Update(position);
    if (got < want) break;  // the stream ended
  }
  if (error != BASS_OK) Fail("rendering failed: " + BassError(error));
  // A file may end before its header said: changes never reached lie past its end.
  for (; next < pending.size(); ++next) ChangePastTheEnd(*pending[next].change, seconds(position));
  report.frames = position;
  if (!BASS_StreamGetNonFinite(stream, &report.non_finite))
    Fail("cannot read the stream: " + BassError(BASS_ErrorGetCode()));
  if (kept) *kept = record;
  return report;
}

}  // namespace cli
