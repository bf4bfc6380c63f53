#include "known_effects.h"

#include "text.h"

namespace cli {
namespace {

// The DirectX 8 defaults, in child index order (which is the order of each effect's record).
constexpr float kReverb[] = {0.0f, 0.0f, 1000.0f, 0.001f};
constexpr float kCompressor[] = {0.0f, 10.0f, 200.0f, -20.0f, 3.0f, 4.0f};
constexpr float kChorus[] = {50.0f, 10.0f, 25.0f, 1.1f, 1.0f, 16.0f, 3.0f};
constexpr float kFlanger[] = {50.0f, 100.0f, -50.0f, 0.25f, 1.0f, 2.0f, 2.0f};
constexpr float kEcho[] = {50.0f, 50.0f, 500.0f, 500.0f, 0.0f};  // the plug-in holds delays to 333
constexpr float kGargle[] = {20.0f, 0.0f};
constexpr float kDistortion[] = {-18.0f, 15.0f, 2400.0f, 2400.0f, 8000.0f};
constexpr float kParamEq[] = {8000.0f, 12.0f, 0.0f};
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

constexpr KnownEffect kKnown[] = {
    {"ReverbStream", "", kReverb, kReverbKeys},
    {"CompressorStream", "", kCompressor, kCompressorKeys},
    {"ChorusStream", "", kChorus, kModulatedDelayKeys},
    {"FlangerStream", "", kFlanger, kModulatedDelayKeys},
    {"EchoStream", "", kEcho, kEchoKeys},
    {"GargleStream", "", kGargle, kGargleKeys},
    {"DistorsionStream", "distortion", kDistortion, kDistortionKeys},
    {"ParamEQStream", "", kParamEq, kParamEqKeys},
    {"EAXStream", "", kEax, kEaxKeys, true, true},
};
static_assert([] {
  for (const KnownEffect& e : kKnown)
    if (e.keys.size() != e.defaults.size()) return false;
  return true;
}());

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
