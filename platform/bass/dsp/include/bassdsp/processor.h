// One effect instance on one stream, and the factory that makes one per effect type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace bassdsp {

// Effect type numbers, as the library numbers its DirectX 8 effects.
enum EffectType : uint32_t {
  kChorus = 0,
  kCompressor = 1,
  kDistortion = 2,
  kEcho = 3,
  kFlanger = 4,
  kGargle = 5,
  kParamEq = 7,
  kReverb = 8,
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
  // `record` points at this effect's BASS_DX8_* record. No allocation; applies from the next Process.
  virtual void SetParameters(const void* record) = 0;
  // In place on interleaved frames; no allocation, lock or I/O.
  virtual void Process(float* interleaved, size_t frames) = 0;
};

// nullptr for an unknown type (including 6, the I3DL2 reverb, which nothing offers).
std::unique_ptr<Processor> MakeProcessor(uint32_t type);

}  // namespace bassdsp
