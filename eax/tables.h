// The EAX presets and the audio library's error texts, as the plug-in passes and reports them.
#pragma once

namespace eax {

// What BASS_SetEAXParameters receives after the environment number.
struct Preset {
  float volume;
  float decay;
  float damping;
};

// The row for `environment` -1 to 25; null for any other number.
const Preset* FindPreset(int environment);

// The text reported for an error code; "Unknown error" for a code without one.
const char* ErrorText(int code);

}  // namespace eax
