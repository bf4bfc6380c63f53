// One effect instance on one stream, the base the DirectX 8 effects share, and the
// factory that makes one per effect type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "bass.h"
#include "bass_fx_params.h"
#include "bassdsp/util.h"

namespace bassdsp {

// Effect type numbers, as the library numbers its DirectX 8 effects.
enum EffectType : uint32_t {
  kChorus = BASS_FX_DX8_CHORUS,
  kCompressor = BASS_FX_DX8_COMPRESSOR,
  kDistortion = BASS_FX_DX8_DISTORTION,
  kEcho = BASS_FX_DX8_ECHO,
  kFlanger = BASS_FX_DX8_FLANGER,
  kGargle = BASS_FX_DX8_GARGLE,
  kParamEq = BASS_FX_DX8_PARAMEQ,
  kReverb = BASS_FX_DX8_REVERB,
};

// Lifecycle: Init (may allocate), then SetParameters / Process any number of times.
// Before the first SetParameters a processor uses its effect's default parameters.
// Process before Init leaves the audio untouched.
class Processor {
 public:
  virtual ~Processor() = default;
  virtual uint32_t Type() const = 0;
  // channels 1 or 2, rate 8000..192000 (others are clamped); sizes all memory; starts silent.
  virtual void Init(float sample_rate, int channels) = 0;
  // Back to silence (empty delay lines), keeps the parameters.
  virtual void Reset() = 0;
  // `record` points at this effect's BASS_DX8_* record; each field is held within its
  // documented range. No allocation; applies from the next Process.
  virtual void SetParameters(const void* record) = 0;
  // In place on interleaved frames; no allocation, lock or I/O.
  virtual void Process(float* interleaved, size_t frames) = 0;
  // A copy that carries on from the same state and parameters (allocates).
  virtual std::unique_ptr<Processor> Clone() const = 0;
};

// What every DirectX 8 effect repeats: its record (starting at the documented defaults),
// the rate and channel count it was initialised for, and the rule that new parameters are
// turned into processing values at once when initialised, else at Init. `Derived` is the
// effect's own class.
template <class Derived, class Record>
class EffectProcessor : public Processor {
 public:
  uint32_t Type() const final { return effect_->type; }

  void Init(float sample_rate, int channels) final {
    sample_rate_ = ClampSampleRate(sample_rate);
    channels_ = ClampChannels(channels);
    glide_steps_ = static_cast<size_t>(kGlideSeconds * sample_rate_);
    running_ = false;
    Allocate();
    Update();
    Reset();
  }

  void SetParameters(const void* record) final {
    if (record == nullptr) return;
    std::memcpy(&params_, record, sizeof(params_));
    bass_fx::ClampIntoRange(*effect_, &params_);
    if (channels_ != 0) Update();
  }

  std::unique_ptr<Processor> Clone() const final {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }

 protected:
  // `type` is one of the offered DirectX 8 types whose record is `Record`.
  explicit EffectProcessor(uint32_t type)
      : effect_(bass_fx::Find(type)), params_(bass_fx::DefaultRecord<Record>(type)) {}

  // Sizes the memory for sample_rate_ (may allocate); called by Init before Update.
  virtual void Allocate() {}
  // Turns params_ into processing values; allocates nothing.
  virtual void Update() = 0;

  // Samples over which a processor that glides moves to a new setting: none until it
  // has processed audio, so that a new processor starts at its parameters.
  size_t GlideSteps() const { return running_ ? glide_steps_ : 0; }

  const bass_fx::EffectParams* effect_;
  Record params_;
  float sample_rate_ = 44100.0f;
  int channels_ = 0;  // 0 until Init
  bool running_ = false;  // set by a gliding processor's Process
  size_t glide_steps_ = 0;
};

// nullptr for an unknown type (including 6, the I3DL2 reverb, which nothing offers).
std::unique_ptr<Processor> MakeProcessor(uint32_t type);

}  // namespace bassdsp
