#include "known_effects.h"

#include "bass_fx_params.h"
#include "text.h"

namespace cli {
namespace {

// The DirectX 8 effects' children are their records' fields in order, so they start at
// the audio library's defaults (the echo plug-in then holds the 500 ms delays to 333).
constexpr std::span<const float> Dx8(DWORD type) { return bass_fx::DefaultValues(type); }
constexpr float kEax[] = {0.0f};  // generic

// Keys a user can type without reading the display texts, which are misspelt in
// places ("Thresold", "BandWith") and in the chorus call the phase a "Delay".
using Key = std::string_view;
constexpr Key kReverbKeys[] = {"gain", "mix", "time", "hfratio"};
constexpr Key kCompressorKeys[] = {"gain", "attack", "release", "threshold", "ratio", "predelay"};
constexpr Key kModulatedDelayKeys[] = {"mix", "depth", "feedback", "frequency", "waveform", "delay", "phase"};
constexpr Key kEchoKeys[] = {"mix", "feedback", "left", "right", "pan"};
constexpr Key kGargleKeys[] = {"rate", "shape"};
constexpr Key kDistortionKeys[] = {"gain", "edge", "center", "bandwidth", "lowpass"};
constexpr Key kParamEqKeys[] = {"center", "bandwidth", "gain"};
constexpr Key kEaxKeys[] = {"environment"};

// Not constexpr: a sanitizer build cannot evaluate the library table's lookups at compile time.
const KnownEffect kKnown[] = {
    {"ReverbStream", "", Dx8(BASS_FX_DX8_REVERB), kReverbKeys},
    {"CompressorStream", "", Dx8(BASS_FX_DX8_COMPRESSOR), kCompressorKeys},
    {"ChorusStream", "", Dx8(BASS_FX_DX8_CHORUS), kModulatedDelayKeys},
    {"FlangerStream", "", Dx8(BASS_FX_DX8_FLANGER), kModulatedDelayKeys},
    {"EchoStream", "", Dx8(BASS_FX_DX8_ECHO), kEchoKeys},
    {"GargleStream", "", Dx8(BASS_FX_DX8_GARGLE), kGargleKeys},
    {"DistorsionStream", "distortion", Dx8(BASS_FX_DX8_DISTORTION), kDistortionKeys},
    {"ParamEQStream", "", Dx8(BASS_FX_DX8_PARAMEQ), kParamEqKeys},
    {"EAXStream", "", kEax, kEaxKeys, true, true},
};

constexpr std::string_view kEnvironments[] = {
    "none",          "generic",   "paddedcell", "room",          "bathroom",      "livingroom",
    "stoneroom",     "auditorium", "concerthall", "cave",        "arena",         "hangar",
    "carpetedhallway", "hallway", "stonecorridor", "alley",      "forest",        "city",
    "mountains",     "quarry",    "plain",      "parkinglot",    "sewerpipe",     "underwater",
    "drugged",       "dizzy",     "psychotic",
};
static_assert(std::size(kEnvironments) == kLastEnvironment - kFirstEnvironment + 1);

}  // namespace

std::span<const KnownEffect> KnownEffects() { return kKnown; }

const KnownEffect* FindKnownEffect(std::string_view channel_name) {
  for (const KnownEffect& effect : kKnown)
    if (effect.channel_name == channel_name) return &effect;
  return nullptr;
}

std::optional<int> EnvironmentNumber(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kEnvironments)); ++i)
    if (EqualsNoCase(name, kEnvironments[i])) return i + kFirstEnvironment;
  return std::nullopt;
}

std::vector<std::string> EnvironmentList() {
  std::vector<std::string> list;
  for (int i = kFirstEnvironment; i <= kLastEnvironment; ++i) list.push_back(std::to_string(i) + " " + std::string(EnvironmentName(i)));
  return list;
}

std::string_view EnvironmentName(int number) {
  if (number < kFirstEnvironment || number > kLastEnvironment) return {};
  return kEnvironments[number - kFirstEnvironment];
}

}  // namespace cli
