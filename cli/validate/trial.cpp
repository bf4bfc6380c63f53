// Trial values and the judgement of one stream operation.
#include "trial.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "audio.h"

namespace validate {
namespace {

// The range trials use: the child's, or -1..1 when it is not known.
ChildRange TrialRange(const ChildRange& range) { return range.known ? range : ChildRange{false, false, -1.0f, 1.0f}; }

// A field's value as a number, and whether it lies near enough its range.
struct FieldValue {
  // The value is widened to double so that an integer field up to 4294967295 is held exactly, next
  // to float fields.
  double value;
  // This is set only for float fields; an integer field is never NaN.
  bool is_nan;
};

FieldValue ReadField(const bass_fx::FieldRange& range, const unsigned char* bytes) {
  if (range.integer) {
    std::uint32_t v;
    // memcpy reads the 4 bytes without relying on the record's alignment.
    std::memcpy(&v, bytes, 4);
    return {static_cast<double>(v), false};
  }
  float v;
  std::memcpy(&v, bytes, 4);
  return {static_cast<double>(v), std::isnan(v)};
}

void RequireRecord(const EffectKind& kind, const bass_probe::ParametersCall& call, const std::string& trial) {
  // The library may take the record or refuse it as out of range; any other error means the record
  // did not reach the installed effect.
  Require(call.error == BASS_OK || call.error == BASS_ERROR_ILLPARAM,
          trial + ": the audio library answered the record with error " + std::to_string(call.error) +
              ": it was not handed to the effect the stream operation installed");
  Require(call.type == kind.type, trial + ": the record went to an effect of type " + std::to_string(call.type));
  // A record the library accepted needs no field check; only a refused one is checked for how far
  // out its fields lie.
  if (call.error == BASS_OK) return;
  for (std::size_t i = 0; i < kind.fields->field_count; ++i) {
    const bass_fx::FieldRange& range = kind.fields->ranges[i];
    const FieldValue field = ReadField(range, call.record.data() + 4 * i);
    if (field.is_nan) continue;  // a child that is not a number is passed on as it is, by the frame's rule
    // A refused field may lie at most one range width past either bound: for 0..100, values from
    // -100 to 200 pass and 250 fails.
    const double width = static_cast<double>(range.hi) - range.lo;
    Require(field.value >= range.lo - width && field.value <= range.hi + width,
            trial + ": the record reached the audio library with field " + std::to_string(i) + " = " +
                Show(static_cast<float>(field.value)) + ", far outside its range " + Show(range.lo) + ".." +
                Show(range.hi) + " (refused, error 20): the plug-in does not clamp it");
  }
}

}  // namespace

float RandomAround(const ChildRange& range, std::mt19937_64& random) {
  const ChildRange r = TrialRange(range);
  // For an unknown range of -1..1 the margin is 0.2, so values are drawn from -1.2 to 1.2.
  const float margin = 0.1f * (r.hi - r.lo);
  std::uniform_real_distribution<float> value(r.lo - margin, r.hi + margin);
  return value(random);
}

std::vector<float> TrialValues(const ChildRange& range, std::size_t random_count, std::mt19937_64& random) {
  const ChildRange r = TrialRange(range);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // These values sit just outside each bound. Integer fields step a whole unit, so 0..3 gives -1
  // and 4; float fields take the adjacent float, so 1.0f gives 0.99999994 below.
  const float below = r.integer ? r.lo - 1.0f : std::nextafter(r.lo, -kInf);
  const float above = r.integer ? r.hi + 1.0f : std::nextafter(r.hi, kInf);
  std::vector<float> values = {r.lo,
                               r.hi,
                               below,
                               above,
                               0.0f,
                               -0.0f,
                               1e38f,
                               -1e38f,
                               kInf,
                               -kInf,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::denorm_min() * 3.0f,
                               r.lo,
                               r.hi};
  // This ties the literal list's length to kSpecialValues, so the random values always start at
  // index 14.
  static_assert(kSpecialValues == 14);
  // RandomAround applies TrialRange itself, so passing the raw range draws from the same interval.
  for (std::size_t i = 0; i < random_count; ++i) values.push_back(RandomAround(range, random));
  return values;
}

void RequireSoundOperation(const Subject& subject, const Observed& observed, const Stream& stream,
                           const std::string& trial) {
  Require(observed.exception.empty(), trial + ": the stream operation let " + observed.exception + " escape");
  RequireQuick(observed, trial);
  const std::optional<EffectKind>& kind = subject.Kind();
  // With no known effect fields there is no record to judge, so only the exception and time checks
  // apply.
  if (!kind || !kind->fields) return;
  if (observed.parameters) RequireRecord(*kind, *observed.parameters, trial);
  // The slot is checked only when this operation installed an effect, and the record must then
  // have gone to that same handle.
  if (observed.calls.set_fx > 0) {
    const HFX fx = stream.record.fx[kind->slot];
    Require(fx != 0 && stream.Holds(fx), trial + ": after the installation the stream's slot " +
                                             std::to_string(kind->slot) + " holds no effect that is on the stream");
    if (observed.parameters)
      Require(observed.parameters->fx == fx, trial + ": the record went to another effect than the one in the slot");
  }
}

std::string SlowestOperation(double seconds) {
  char text[48];
  // Seconds are shown as milliseconds with two decimals: 0.00006 s prints "0.06 ms".
  std::snprintf(text, sizeof text, "slowest stream operation %.2f ms", seconds * 1e3);
  return text;
}

}  // namespace validate
