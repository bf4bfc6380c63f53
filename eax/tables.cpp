// The preset table and the error-text table.
#include "tables.h"

#include <iterator>

namespace eax {
namespace {

constexpr int kLowest = -1;

// Environment -1 (leave everything as it is), then EAX_ENVIRONMENT_GENERIC (0) to
// EAX_ENVIRONMENT_PSYCHOTIC (25).
constexpr Preset kPresets[] = {
    {-1.0f, -1.0f, -1.0f},     // -1
    {0.5f, 1.493f, 0.5f},      // 0 generic
    {0.25f, 0.1f, 0.0f},       // 1 padded cell
    {0.417f, 0.4f, 0.666f},    // 2 room
    {0.653f, 1.499f, 0.166f},  // 3 bathroom
    {0.208f, 0.478f, 0.0f},    // 4 living room
    {0.5f, 2.309f, 0.888f},    // 5 stone room
    {0.403f, 4.279f, 0.5f},    // 6 auditorium
    {0.5f, 3.961f, 0.5f},      // 7 concert hall
    {0.5f, 2.886f, 1.304f},    // 8 cave
    {0.361f, 7.284f, 0.332f},  // 9 arena
    {0.5f, 10.0f, 0.3f},       // 10 hangar
    {0.153f, 0.259f, 2.0f},    // 11 carpeted hallway
    {0.361f, 1.493f, 0.0f},    // 12 hallway
    {0.444f, 2.697f, 0.638f},  // 13 stone corridor
    {0.25f, 1.752f, 0.776f},   // 14 alley
    {0.111f, 3.145f, 0.472f},  // 15 forest
    {0.111f, 2.767f, 0.224f},  // 16 city
    {0.194f, 7.841f, 0.472f},  // 17 mountains
    {1.0f, 1.499f, 0.5f},      // 18 quarry
    {0.097f, 2.767f, 0.224f},  // 19 plain
    {0.208f, 1.652f, 1.5f},    // 20 parking lot
    {0.652f, 2.886f, 0.25f},   // 21 sewer pipe
    {1.0f, 1.499f, 0.0f},      // 22 underwater
    {0.875f, 8.392f, 1.388f},  // 23 drugged
    {0.139f, 17.234f, 0.666f}, // 24 dizzy
    {0.486f, 7.563f, 0.806f},  // 25 psychotic
};
static_assert(std::size(kPresets) == 27);

struct ErrorEntry {
  int code;
  const char* text;
};

// Spelled as the host's users know them.
constexpr ErrorEntry kErrors[] = {
    {0, "Ok"},
    {1, "Memory error"},
    {2, "Open file error"},
    {3, "Driver error"},
    {4, "Buffer lost"},
    {5, "Bad handle"},
    {6, "Format error"},
    {7, "Position error"},
    {8, "Not initializated"},
    {9, "Not started"},
    {14, "Already error"},
    {16, "not paused"},
    {18, "not channel error"},
    {19, "ILLTYPE"},
    {20, "ILLPARM"},
    {21, "No 3d support"},
    {22, "No eax support"},
    {23, "Device error"},
    {24, "Not playing"},
    {25, "Bad frequency"},
    {27, "Bad file"},
    {29, "Not hardware support"},
    {31, "Empty"},
    {32, "No net error"},
    {33, "Create error"},
    {34, "No fx support"},
    {35, "Stream playing"},
    {37, "Not avaliable error"},
    {38, "Decode error"},
    {39, "Directsound error"},
    {40, "Timeout error"},
    {41, "Fileform error"},
    {42, "Speaker error"},
};

}  // namespace

const Preset* FindPreset(int environment) {
  // Checked before indexing: any other number has no row.
  if (environment < kLowest || environment >= kLowest + static_cast<int>(std::size(kPresets))) return nullptr;
  return &kPresets[environment - kLowest];
}

const char* ErrorText(int code) {
  for (const ErrorEntry& entry : kErrors)
    if (entry.code == code) return entry.text;
  return "Unknown error";
}

}  // namespace eax
