// The demo's source: a few seconds of music-like sound made from nothing.
#pragma once

#include "render.h"

namespace cli {

// Stereo, 44.1 kHz: four bars of plucked-string arpeggios over a bass line, a kick
// drum with a click on every beat and a short hi-hat between, then a second and a
// half of silence for the effects' tails. Peaks at -6 dBFS. The same every time.
RenderedAudio SynthesizeDemo();

}  // namespace cli
