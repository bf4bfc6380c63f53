// The audio library: streams, their effects, the EAX environment, the error code.
#include "bass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bass_fx_params.h"
#include "bass_probe.h"
#include "bassdsp/environment_reverb.h"
#include "bassdsp/processor.h"
#include "bassdsp/sample_guard.h"
#include "bassdsp/util.h"
#include "file_source.h"

namespace {

using bass_fx::EffectParams;

// Blocks are processed in pieces of at most this many frames, so that the scratch
// memory of a stream is sized once, when it is made.
constexpr std::size_t kPieceFrames = 1024;

// An effect replaced again and again faster than its fades keeps at most this many
// voices; beyond that the quietest old one is dropped.
constexpr std::size_t kMaxVoices = 8;

// One running copy of an effect's processing. While a fade runs, an effect sounds as its
// voices, each weighted by a gain going from `from` to `to`, plus (once removed) its own
// input weighted by what the voices leave: the weights always add up to one.
struct Voice {
  std::unique_ptr<bassdsp::Processor> processor;
  float from = 1.0f;
  float to = 1.0f;
};

// An installed effect, or a removed one still fading out. A removed effect is kept until
// a call other than pulling a block frees it, so that the audio path frees nothing.
struct Effect {
  HFX handle;  // 0 once removed
  const EffectParams* type;
  int priority;
  std::array<unsigned char, bass_fx::kMaxRecordSize> params;
  std::vector<Voice> voices;  // the newest, which takes new parameters, last
  std::size_t fade_done = 0;  // frames of the current fade played, up to fade_length
  std::size_t fade_length = 0;
  bool heard = false;      // a block has passed through it
  bool claimable = false;  // removed since the last block: a new effect of its type carries it on

  bool removed() const { return handle == 0; }
  bassdsp::Processor& lead() { return *voices.back().processor; }
  bool fading() const { return fade_done < fade_length; }
};

struct Stream {
  DWORD freq = 0;
  DWORD chans = 0;
  // The source: interleaved samples in memory, or a file decoded as it is pulled;
  // neither for a stream of silence.
  std::vector<float> source;
  std::unique_ptr<bass_impl::FileSource> file;
  bool has_source = false;
  // A file's length is only known for sure once a read of it comes back short; until
  // then `source_frames` is what the file states.
  bool source_ended = false;
  std::uint64_t source_frames = 0;
  std::uint64_t position = 0;  // in frames, through the source and then the tail
  std::uint64_t tail = 0;      // frames of silence after the source
  // The source's samples that were NaN or infinite, and the frame of the first.
  std::uint64_t non_finite = 0;
  std::uint64_t first_non_finite = 0;
  std::vector<Effect> effects;  // in processing order
  float eax_mix = 0.0f;
  // The environment's settings are global; each stream keeps its own reverb state,
  // since streams are pulled one at a time.
  std::unique_ptr<bassdsp::EnvironmentReverb> environment;
  unsigned environment_generation = 0;
  std::vector<float> scratch;  // kPieceFrames frames
  // For fades: a piece's input, one voice's output, and the fade's shape over the piece.
  std::vector<float> fade_input, fade_work, fade_shape;
  std::size_t fade_length = 1;  // frames
};

struct Library {
  bool initialised = false;
  bool eax = false;
  DWORD freq = 0;
  DWORD next_handle = 1;
  std::map<DWORD, Stream> streams;
  std::unordered_map<HFX, DWORD> effect_owner;
  bass_probe::Calls calls;
  bass_probe::ParametersCall last_parameters;
  bass_probe::EaxParameters environment{0, 0.5f, 1.493f, 0.5f};
  unsigned environment_generation = 1;  // streams compare theirs to pick up new settings
  std::optional<int> fail_eax_mix;         // bass_probe::FailNextCall
  std::optional<int> fail_eax_parameters;
};

Library& Lib() {
  static Library library;
  return library;
}

thread_local int g_error = BASS_OK;

template <class T>
T Fail(int code, T result) {
  g_error = code;
  return result;
}

// The failure that bass_probe::FailNextCall asked of this call, used up once taken.
std::optional<int> TakeInjected(std::optional<int>& pending) {
  const std::optional<int> code = pending;
  pending.reset();
  return code;
}

template <class T>
T Ok(T result) {
  g_error = BASS_OK;
  return result;
}

DWORD NewHandle() {
  Library& lib = Lib();
  // Skip 0 and any handle still alive after the counter wraps.
  do {
    ++lib.next_handle;
  } while (lib.next_handle == 0 || lib.streams.count(lib.next_handle) ||
           lib.effect_owner.count(lib.next_handle));
  return lib.next_handle;
}

Stream* FindStream(DWORD handle) {
  auto it = Lib().streams.find(handle);
  return it == Lib().streams.end() ? nullptr : &it->second;
}

Effect* FindEffect(HFX fx) {
  auto owner = Lib().effect_owner.find(fx);
  if (owner == Lib().effect_owner.end()) return nullptr;
  Stream* stream = FindStream(owner->second);
  for (Effect& e : stream->effects)
    if (e.handle == fx) return &e;
  return nullptr;
}

bool ValidFormat(DWORD freq, DWORD chans, int* error) {
  if (freq < 8000 || freq > 192000) {
    *error = BASS_ERROR_FREQ;
    return false;
  }
  if (chans < 1 || chans > 2) {
    *error = BASS_ERROR_FORMAT;
    return false;
  }
  return true;
}

// Adds `stream`, whose format and source are set, with its processing state.
HSTREAM AddStream(Stream stream) {
  // A replacement and a removal are heard as a crossfade as long as a processor's glide.
  stream.fade_length = static_cast<std::size_t>(std::max(1.0f, std::round(bassdsp::kGlideSeconds * static_cast<float>(stream.freq))));
  try {
    stream.environment = std::make_unique<bassdsp::EnvironmentReverb>();
    stream.environment->Init(static_cast<float>(stream.freq), static_cast<int>(stream.chans), kPieceFrames);
    stream.scratch.resize(kPieceFrames * stream.chans);
    stream.fade_input.resize(kPieceFrames * stream.chans);
    stream.fade_work.resize(kPieceFrames * stream.chans);
    stream.fade_shape.resize(kPieceFrames);
  } catch (const std::bad_alloc&) {
    return Fail(BASS_ERROR_MEM, 0u);
  }
  const DWORD handle = NewHandle();
  Lib().streams.emplace(handle, std::move(stream));
  return Ok(handle);
}

}  // namespace

BOOL BASS_Init(DWORD freq, DWORD flags) {
  Library& lib = Lib();
  if (lib.initialised) return Fail(BASS_ERROR_ALREADY, 0);
  if (freq < 8000 || freq > 192000) return Fail(BASS_ERROR_FREQ, 0);
  lib.initialised = true;
  lib.freq = freq;
  lib.eax = (flags & BASS_DEVICE_EAX) != 0;
  lib.environment = {0, 0.5f, 1.493f, 0.5f};
  ++lib.environment_generation;
  return Ok(1);
}

BOOL BASS_Free() {
  Library& lib = Lib();
  if (!lib.initialised) return Fail(BASS_ERROR_INIT, 0);
  lib.streams.clear();
  lib.effect_owner.clear();
  lib.initialised = false;
  lib.eax = false;
  return Ok(1);
}

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans) {
  if (!Lib().initialised) return Fail(BASS_ERROR_INIT, 0u);
  int error;
  if (!ValidFormat(freq, chans, &error)) return Fail(error, 0u);
  Stream stream;
  stream.freq = freq;
  stream.chans = chans;
  return AddStream(std::move(stream));
}

HSTREAM BASS_StreamCreateMemory(const float* samples, DWORD frames, DWORD freq, DWORD chans) {
  if (!Lib().initialised) return Fail(BASS_ERROR_INIT, 0u);
  int error;
  if (!ValidFormat(freq, chans, &error)) return Fail(error, 0u);
  if (!samples && frames > 0) return Fail(BASS_ERROR_ILLPARAM, 0u);
  Stream stream;
  stream.freq = freq;
  stream.chans = chans;
  stream.has_source = true;
  stream.source_frames = frames;
  try {
    stream.source.assign(samples, samples + std::size_t{frames} * chans);
  } catch (const std::bad_alloc&) {
    return Fail(BASS_ERROR_MEM, 0u);
  }
  return AddStream(std::move(stream));
}

HSTREAM BASS_StreamCreateFile(const char* path) {
  if (!Lib().initialised) return Fail(BASS_ERROR_INIT, 0u);
  Stream stream;
  if (const int error = bass_impl::OpenFile(path, &stream.file); error != BASS_OK) return Fail(error, 0u);
  stream.freq = stream.file->Freq();
  stream.chans = stream.file->Chans();
  stream.has_source = true;
  stream.source_frames = stream.file->StatedFrames();
  return AddStream(std::move(stream));
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
  const Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, 0);
  if (!info) return Fail(BASS_ERROR_ILLPARAM, 0);
  info->freq = stream->freq;
  info->chans = stream->chans;
  info->frames = stream->has_source ? stream->source_frames + stream->tail : 0;
  return Ok(1);
}

BOOL BASS_StreamSetTail(HSTREAM handle, DWORD frames) {
  Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, 0);
  stream->tail = frames;
  return Ok(1);
}

BOOL BASS_StreamGetNonFinite(HSTREAM handle, BASS_NONFINITE* info) {
  const Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, 0);
  if (!info) return Fail(BASS_ERROR_ILLPARAM, 0);
  info->count = stream->non_finite;
  info->first_frame = stream->first_non_finite;
  return Ok(1);
}

BOOL BASS_StreamFree(HSTREAM handle) {
  Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, 0);
  for (const Effect& e : stream->effects) Lib().effect_owner.erase(e.handle);
  Lib().streams.erase(handle);
  return Ok(1);
}

namespace {

float FadeShape(std::size_t done, std::size_t length) {
  return bassdsp::SmoothStep(static_cast<float>(done) / static_cast<float>(length));
}

float CurrentGain(const Effect& e, const Voice& v) {
  return v.from + (v.to - v.from) * FadeShape(e.fade_done, e.fade_length);
}

// Every voice of `e` fades from where it is now to nothing, over the stream's fade length.
void StartFadeOut(const Stream& stream, Effect& e) {
  for (Voice& v : e.voices) {
    v.from = CurrentGain(e, v);
    v.to = 0.0f;
  }
  e.fade_done = 0;
  e.fade_length = stream.fade_length;
}

// One piece through an effect that is fading: each voice runs on its own copy of the
// input and the outputs are summed with their gains.
void Crossfade(Stream& stream, Effect& e, float* at, std::size_t piece) {
  const std::size_t chans = stream.chans;
  const std::size_t samples = piece * chans;
  float* input = stream.fade_input.data();
  float* work = stream.fade_work.data();
  float* shape = stream.fade_shape.data();
  std::memcpy(input, at, samples * sizeof(float));
  for (std::size_t n = 0; n < piece; ++n) shape[n] = FadeShape(e.fade_done + n, e.fade_length);

  // What the voices leave goes to the input itself, which is nothing unless removed.
  float input_from = 1.0f, input_to = 1.0f;
  for (const Voice& v : e.voices) input_from -= v.from, input_to -= v.to;
  if (!e.removed()) input_from = input_to = 0.0f;
  for (std::size_t n = 0; n < piece; ++n) {
    const float g = input_from + (input_to - input_from) * shape[n];
    for (std::size_t c = 0; c < chans; ++c) at[n * chans + c] = g * input[n * chans + c];
  }
  for (Voice& v : e.voices) {
    if (v.from == 0.0f && v.to == 0.0f) continue;  // silent for good: waits to be freed
    std::memcpy(work, input, samples * sizeof(float));
    v.processor->Process(work, piece);
    for (std::size_t n = 0; n < piece; ++n) {
      const float g = v.from + (v.to - v.from) * shape[n];
      for (std::size_t c = 0; c < chans; ++c) at[n * chans + c] += g * work[n * chans + c];
    }
  }
  e.fade_done = std::min(e.fade_done + piece, e.fade_length);
  if (!e.fading())
    for (Voice& v : e.voices) v.from = v.to;
}

void RunEffect(Stream& stream, Effect& e, float* at, std::size_t piece) {
  e.heard = true;
  if (e.fading()) {
    Crossfade(stream, e, at, piece);
  } else if (!e.removed()) {
    e.lead().Process(at, piece);  // the voices before it have faded to nothing
  }
}

// Frees what has faded out: silent voices, and removed effects with no voice left.
// Never called while pulling a block.
void Purge(Stream& stream) {
  for (Effect& e : stream.effects)
    std::erase_if(e.voices, [](const Voice& v) { return v.from == 0.0f && v.to == 0.0f; });
  std::erase_if(stream.effects, [](const Effect& e) { return e.removed() && e.voices.empty(); });
}

// The stream's effects in order, then its share of the environment. Allocates
// nothing, frees nothing, locks nothing.
void Process(Stream& stream, float* frames, std::size_t count) {
  Library& lib = Lib();
  if (count > 0)
    for (Effect& e : stream.effects) e.claimable = false;
  if (stream.environment_generation != lib.environment_generation) {
    stream.environment->SetParameters(lib.environment.volume, lib.environment.decay, lib.environment.damping);
    stream.environment_generation = lib.environment_generation;
  }
  const bool environment = lib.eax && stream.eax_mix > 0.0f;
  for (std::size_t done = 0; done < count;) {
    const std::size_t piece = std::min(kPieceFrames, count - done);
    float* at = frames + done * stream.chans;
    for (Effect& e : stream.effects) RunEffect(stream, e, at, piece);
    if (environment) {
      std::memcpy(stream.scratch.data(), at, piece * stream.chans * sizeof(float));
      stream.environment->Process(stream.scratch.data(), stream.eax_mix, at, piece);
    }
    done += piece;
  }
}

}  // namespace

namespace {

// Where a stream's samples enter its effects: what no effect could hold is taken out
// (bassdsp::GuardSamples) and counted. `count` frames from the stream's position.
void Guard(Stream& stream, float* frames, std::size_t count) {
  const bassdsp::GuardedSamples found = bassdsp::GuardSamples(frames, count * stream.chans);
  if (found.non_finite == 0) return;
  if (stream.non_finite == 0) stream.first_non_finite = stream.position + found.first / stream.chans;
  stream.non_finite += found.non_finite;
}

// Up to `frames` frames of the source into `buffer`; fewer only where the source
// ends, which is then recorded with the source's true length.
std::size_t PullSource(Stream& stream, float* buffer, std::size_t frames) {
  std::size_t got = 0;
  if (stream.file) {
    got = stream.file->Read(buffer, frames);
  } else {
    got = static_cast<std::size_t>(std::min<std::uint64_t>(frames, stream.source_frames - stream.position));
    std::memcpy(buffer, stream.source.data() + stream.position * stream.chans, got * stream.chans * sizeof(float));
  }
  if (got < frames) {
    stream.source_ended = true;
    stream.source_frames = stream.position + got;
  }
  return got;
}

}  // namespace

DWORD BASS_ChannelGetData(DWORD handle, float* buffer, DWORD frames) {
  Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
  if (!buffer && frames > 0) return Fail(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
  if (frames == 0) return Ok(0u);  // the buffer may be null: nothing to copy into
  std::size_t count = frames;
  if (stream->has_source) {
    const std::size_t from_source = stream->source_ended ? 0 : PullSource(*stream, buffer, frames);
    Guard(*stream, buffer, from_source);
    std::size_t silence = 0;
    if (stream->source_ended) {
      const std::uint64_t end = stream->source_frames + stream->tail;
      const std::uint64_t at = stream->position + from_source;
      silence = at < end ? static_cast<std::size_t>(std::min<std::uint64_t>(frames - from_source, end - at)) : 0;
    }
    count = from_source + silence;
    std::memset(buffer + from_source * stream->chans, 0, silence * stream->chans * sizeof(float));
    stream->position += count;
  } else {
    std::memset(buffer, 0, count * stream->chans * sizeof(float));
  }
  Process(*stream, buffer, count);
  return Ok(static_cast<DWORD>(count));
}

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority) {
  ++Lib().calls.set_fx;
  Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, 0u);
  const EffectParams* info = bass_fx::Find(type);
  if (!info) return Fail(BASS_ERROR_ILLTYPE, 0u);
  Purge(*stream);
  const auto defaults = bass_fx::DefaultBytes(*info);
  // A removed effect of this type that no block has passed since carries on in the new
  // one: its voices fade out from where they are while a copy of the newest fades in,
  // so the new parameters come in as a change of the same sound.
  auto claimed = std::find_if(stream->effects.begin(), stream->effects.end(),
                              [&](const Effect& e) { return e.claimable && e.type == info; });
  Effect effect{0, info, priority, defaults, {}};
  try {
    std::unique_ptr<bassdsp::Processor> processor;
    if (claimed != stream->effects.end()) {
      processor = claimed->lead().Clone();
      effect.voices.reserve(claimed->voices.size() + 1);
    } else {
      processor = bassdsp::MakeProcessor(type);
      processor->Init(static_cast<float>(stream->freq), static_cast<int>(stream->chans));
    }
    processor->SetParameters(defaults.data());
    effect.voices.push_back({std::move(processor), 1.0f, 1.0f});
  } catch (const std::bad_alloc&) {
    return Fail(BASS_ERROR_MEM, 0u);
  }
  if (claimed != stream->effects.end()) {
    Voice incoming = std::move(effect.voices.back());
    effect.voices = std::move(claimed->voices);
    if (effect.voices.size() >= kMaxVoices)
      effect.voices.erase(std::min_element(effect.voices.begin(), effect.voices.end(),
                                           [](const Voice& a, const Voice& b) { return a.from < b.from; }));
    effect.voices.push_back(std::move(incoming));
    effect.voices.back().from = 0.0f;
    effect.fade_done = 0;
    effect.fade_length = stream->fade_length;
    effect.heard = true;
  }
  const HFX fx = NewHandle();
  effect.handle = fx;
  if (claimed != stream->effects.end() && claimed->priority == priority) {
    *claimed = std::move(effect);  // in the removed one's place, so the order sounds the same
  } else {
    if (claimed != stream->effects.end()) stream->effects.erase(claimed);
    // Higher priorities run first; an equal priority goes after those already there.
    auto at = std::find_if(stream->effects.begin(), stream->effects.end(),
                           [&](const Effect& e) { return e.priority < priority; });
    stream->effects.insert(at, std::move(effect));
  }
  Lib().effect_owner.emplace(fx, handle);
  return Ok(fx);
}

BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx) {
  ++Lib().calls.remove_fx;
  Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, 0);
  auto owner = Lib().effect_owner.find(fx);
  if (owner == Lib().effect_owner.end() || owner->second != handle) return Fail(BASS_ERROR_HANDLE, 0);
  Lib().effect_owner.erase(owner);
  Purge(*stream);
  auto removed = std::find_if(stream->effects.begin(), stream->effects.end(),
                              [&](const Effect& e) { return e.handle == fx; });
  if (!removed->heard) {
    stream->effects.erase(removed);  // nothing of it was heard: nothing to fade
    return Ok(1);
  }
  // Fades out to its input from the next block on, unless a new effect of its type
  // carries it on first.
  StartFadeOut(*stream, *removed);
  removed->handle = 0;
  removed->claimable = true;
  return Ok(1);
}

BOOL BASS_FXSetParameters(HFX fx, const void* params) {
  ++Lib().calls.set_parameters;
  bass_probe::ParametersCall& seen = Lib().last_parameters;
  seen = {fx, 0, 0, {}, BASS_OK};
  Effect* effect = FindEffect(fx);
  if (!effect) return Fail(seen.error = BASS_ERROR_HANDLE, 0);
  seen.type = effect->type->type;
  if (params) {
    seen.size = effect->type->record_size();
    std::memcpy(seen.record.data(), params, seen.size);
  }
  if (!params || !bass_fx::InRange(*effect->type, params)) return Fail(seen.error = BASS_ERROR_ILLPARAM, 0);
  std::memcpy(effect->params.data(), params, effect->type->record_size());
  effect->lead().SetParameters(effect->params.data());
  return Ok(1);
}

BOOL BASS_FXGetParameters(HFX fx, void* params) {
  Effect* effect = FindEffect(fx);
  if (!effect) return Fail(BASS_ERROR_HANDLE, 0);
  if (!params) return Fail(BASS_ERROR_ILLPARAM, 0);
  std::memcpy(params, effect->params.data(), effect->type->record_size());
  return Ok(1);
}

BOOL BASS_ChannelSetEAXMix(DWORD handle, float mix) {
  ++Lib().calls.set_eax_mix;
  if (const auto code = TakeInjected(Lib().fail_eax_mix)) return Fail(*code, 0);
  if (!Lib().initialised) return Fail(BASS_ERROR_INIT, 0);
  Stream* stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE, 0);
  if (!Lib().eax) return Fail(BASS_ERROR_NOEAX, 0);
  if (!(mix >= 0.0f && mix <= 1.0f)) return Fail(BASS_ERROR_ILLPARAM, 0);
  stream->eax_mix = mix;
  return Ok(1);
}

BOOL BASS_SetEAXParameters(int env, float vol, float decay, float damp) {
  ++Lib().calls.set_eax_parameters;
  Library& lib = Lib();
  if (const auto code = TakeInjected(lib.fail_eax_parameters)) return Fail(*code, 0);
  if (!lib.initialised) return Fail(BASS_ERROR_INIT, 0);
  if (!lib.eax) return Fail(BASS_ERROR_NOEAX, 0);
  // -1 leaves a setting as it is.
  auto valid = [](float v, float lo, float hi) { return v == -1.0f || (v >= lo && v <= hi); };
  if (env < -1 || env > 25 || !valid(vol, 0.0f, 1.0f) || !valid(decay, 0.1f, 20.0f) ||
      !valid(damp, 0.0f, 2.0f))
    return Fail(BASS_ERROR_ILLPARAM, 0);
  if (env != -1) lib.environment.environment = env;
  if (vol != -1.0f) lib.environment.volume = vol;
  if (decay != -1.0f) lib.environment.decay = decay;
  if (damp != -1.0f) lib.environment.damping = damp;
  ++lib.environment_generation;
  return Ok(1);
}

int BASS_ErrorGetCode() { return g_error; }

namespace bass_probe {

std::vector<Effect> Effects(DWORD handle) {
  std::vector<Effect> result;
  if (const Stream* stream = FindStream(handle)) {
    for (const ::Effect& e : stream->effects)
      if (!e.removed()) result.push_back({e.handle, e.type->type, e.priority, e.type->record_size(), e.params});
  }
  return result;
}

Calls CallCounts() { return Lib().calls; }
void ResetCallCounts() { Lib().calls = {}; }
ParametersCall LastParametersCall() { return Lib().last_parameters; }

float EaxMix(DWORD handle) {
  const Stream* stream = FindStream(handle);
  return stream ? stream->eax_mix : -1.0f;
}

EaxParameters Eax() { return Lib().environment; }

std::size_t RecordSize(DWORD type) {
  const EffectParams* info = bass_fx::Find(type);
  return info ? info->record_size() : 0;
}

void FailNextCall(Entry entry, int code) {
  (entry == Entry::kSetEaxMix ? Lib().fail_eax_mix : Lib().fail_eax_parameters) = code;
}

}  // namespace bass_probe
