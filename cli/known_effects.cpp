#include "known_effects.h"

#include "bass_fx_params.h"
#include "text.h"

namespace cli {
namespace {

// The DirectX 8 effects' children are their records' fields in order, so they start at
// the audio library's defaults (the echo plug-in then holds the 500 ms delays to 333).
constexpr std::span<const float> Dx8(DWORD type) { return bass_fx::DefaultValues(type); }
constexpr float kEax[] = {0.0f};  // generic

constexpr KnownEffect kKnown[] = {
    {"ReverbStream", "", Dx8(BASS_FX_DX8_REVERB)},
    {"CompressorStream", "", Dx8(BASS_FX_DX8_COMPRESSOR)},
    {"ChorusStream", "", Dx8(BASS_FX_DX8_CHORUS)},
    {"FlangerStream", "", Dx8(BASS_FX_DX8_FLANGER)},
    {"EchoStream", "", Dx8(BASS_FX_DX8_ECHO)},
    {"GargleStream", "", Dx8(BASS_FX_DX8_GARGLE)},
    {"DistorsionStream", "distortion", Dx8(BASS_FX_DX8_DISTORTION)},
    {"ParamEQStream", "", Dx8(BASS_FX_DX8_PARAMEQ)},
    {"EAXStream", "", kEax, true, true},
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

std::string_view EnvironmentName(int number) {
  if (number < kFirstEnvironment || number > kLastEnvironment) return {};
  return kEnvironments[number - kFirstEnvironment];
}

}  // namespace cli
