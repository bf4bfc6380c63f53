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

constexpr DWORD kBlockFrames = 4096;

struct PendingChange {
  std::uint64_t frame;
  std::size_t effect;
  int child;
  float value;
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

BASS_CHANNELINFO StreamInfo(HSTREAM stream) {
  BASS_CHANNELINFO info{};
  if (!BASS_ChannelGetInfo(stream, &info)) Fail("cannot read the stream: " + BassError(BASS_ErrorGetCode()));
  return info;
}

}  // namespace

AudioLibrary::AudioLibrary() {
  if (!BASS_Init(44100, BASS_DEVICE_EAX))
    Fail("cannot start the audio library: " + BassError(BASS_ErrorGetCode()));
}

AudioLibrary::~AudioLibrary() { BASS_Free(); }

StreamHandle::~StreamHandle() {
  if (handle_) BASS_StreamFree(handle_);
}

HSTREAM OpenInput(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) Fail("cannot open input " + path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail("input " + path + " is a directory");
  {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) Fail("cannot read input " + path + ": " + std::strerror(errno));
  }
  const HSTREAM stream = BASS_StreamCreateFile(path.c_str());
  if (!stream) Fail("input " + path + ": " + BassError(BASS_ErrorGetCode()));
  return stream;
}

void WarnOfDeviations(const RenderedAudio& audio, const EffectChain& chain) {
  InstallWarnings warnings;
  for (const Deviation& d : audio.deviations)
    warnings.Warn(chain[d.effect], d.installed, audio.rate ? static_cast<double>(d.frame) / audio.rate : 0.0);
}

std::uint64_t StreamFrames(HSTREAM stream) { return StreamInfo(stream).frames; }

void SetTail(HSTREAM stream, const std::string& seconds) {
  // An hour of tail is far beyond any effect's decay; the bound also keeps the frame
  // count within what the library takes at any rate.
  constexpr double kLongest = 3600.0;
  const std::optional<double> value = ParseNumber(seconds);
  if (!value || !(*value >= 0.0 && *value <= kLongest))
    UsageFail("--tail " + seconds + ": the length is not a number of seconds from 0 to 3600");
  const BASS_CHANNELINFO info = StreamInfo(stream);
  const auto frames = static_cast<DWORD>(std::llround(*value * static_cast<double>(info.freq)));
  if (!BASS_StreamSetTail(stream, frames)) Fail("cannot add a tail: " + BassError(BASS_ErrorGetCode()));
}

RenderedAudio Render(HSTREAM stream, EffectChain& chain, const std::vector<TimedChange>& changes,
                     Progress* progress, BassStream* kept) {
  const BASS_CHANNELINFO info = StreamInfo(stream);
  const std::uint64_t total = info.frames;
  if (info.chans == 0 || total > std::numeric_limits<std::size_t>::max() / sizeof(float) / info.chans)
    Fail("the input is too long to render");

  std::vector<PendingChange> pending;
  pending.reserve(changes.size());
  for (const TimedChange& change : changes) {
    const double frame = change.seconds * static_cast<double>(info.freq);
    // The loop applies a change before the block at its frame, so a change must fall
    // on a frame before the end (after rounding) or it would never be heard.
    const bool inside = frame >= 0.0 && frame < static_cast<double>(total) &&
                        static_cast<std::uint64_t>(std::llround(frame)) < total;
    if (!inside)
      UsageFail("a change at " + FormatDouble(change.seconds) + " s lies outside the input (" +
                FormatDouble(static_cast<double>(total) / info.freq) + " s long; a change must come before its end)");
    pending.push_back({static_cast<std::uint64_t>(std::llround(frame)), change.effect, change.child, change.value});
  }
  std::stable_sort(pending.begin(), pending.end(),
                   [](const PendingChange& a, const PendingChange& b) { return a.frame < b.frame; });

  RenderedAudio audio;
  audio.rate = info.freq;
  audio.channels = info.chans;
  try {
    audio.samples.assign(static_cast<std::size_t>(total) * info.chans, 0.0f);
  } catch (const std::bad_alloc&) {
    Fail("not enough memory to render the input");
  }
  std::vector<unsigned char> touched(chain.Size(), 0);
  // At most one per effect at the start and one per change: the loop never grows it.
  audio.deviations.reserve(chain.Size() + pending.size());

  BassStream record{};
  record.handle = stream;
  // Every plug-in starts with its change flag up, so its first stream operation
  // installs the effect with the children's values.
  for (std::size_t i = 0; i < chain.Size(); ++i)
    if (const Installed installed = chain[i].StreamOperation(record); installed.Differs())
      audio.deviations.push_back({0, i, installed});

  // From here to the end of the loop: no allocation, no lock, no output of ours. A
  // change that makes a plug-in reinstall its effect lets the audio library create
  // the new effect (delay lines included), as the real library does.
  std::uint64_t position = 0;
  std::size_t next = 0;
  int error = BASS_OK;
  while (position < total) {
    bool changed = false;
    for (; next < pending.size() && pending[next].frame <= position; ++next) {
      const PendingChange& change = pending[next];
      chain[change.effect].Set(change.child, change.value);
      touched[change.effect] = 1;
      changed = true;
    }
    if (changed) {
      for (std::size_t i = 0; i < chain.Size(); ++i) {
        if (!touched[i]) continue;
        if (const Installed installed = chain[i].StreamOperation(record); installed.Differs())
          audio.deviations.push_back({position, i, installed});
        touched[i] = 0;
      }
    }
    std::uint64_t end = std::min<std::uint64_t>(total, position + kBlockFrames);
    if (next < pending.size()) end = std::min(end, pending[next].frame);
    const auto want = static_cast<DWORD>(end - position);
    float* at = audio.samples.data() + static_cast<std::size_t>(position) * info.chans;
    const DWORD got = BASS_ChannelGetData(stream, at, want);
    if (got == static_cast<DWORD>(-1)) {
      error = BASS_ErrorGetCode();
      break;
    }
    if (got == 0 || got > want) break;  // the source ended early
    position += got;
    if (progress) progress->Update(position);
  }
  if (error != BASS_OK) Fail("rendering failed: " + BassError(error));
  audio.samples.resize(static_cast<std::size_t>(position) * info.chans);
  if (kept) *kept = record;
  return audio;
}

}  // namespace cli
