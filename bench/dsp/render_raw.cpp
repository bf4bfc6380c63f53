// Streams raw interleaved float32 through one effect at default parameters: dsp_render_raw EFFECT IN OUT [RATE] [CHANNELS].
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bassdsp/environment_reverb.h"
#include "bassdsp/processor.h"

namespace {

struct Named {
  const char* name;
  uint32_t type;
};
// No name maps to type 6; an all-digit EFFECT is passed to MakeProcessor as its number, so any
// type can still be reached that way.
constexpr Named kEffects[] = {{"chorus", 0}, {"compressor", 1}, {"distortion", 2}, {"echo", 3},
                              {"flanger", 4}, {"gargle", 5},     {"parameq", 7},    {"reverb", 8}};

int Usage() {
  std::fprintf(stderr,
               "usage: dsp_render_raw EFFECT IN OUT [RATE=44100] [CHANNELS=2]\n"
               "EFFECT: chorus compressor distortion echo flanger gargle parameq reverb eax, or a type number\n");
  // Status 2 marks a usage error, apart from the 1 returned when a file cannot be opened or
  // closed.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string effect = argv[1];
  const float rate = argc > 4 ? std::strtof(argv[4], nullptr) : 44100.0f;
  const int channels = argc > 5 ? std::atoi(argv[5]) : 2;
  // Only mono and stereo are accepted; the block buffers below are sized from this count.
  if (channels < 1 || channels > 2) return Usage();

  std::unique_ptr<bassdsp::Processor> processor;
  std::unique_ptr<bassdsp::EnvironmentReverb> eax;
  if (effect == "eax") {
    eax = std::make_unique<bassdsp::EnvironmentReverb>();
    eax->Init(rate, channels);
    eax->SetParameters(0.5f, 1.5f, 0.5f);
  } else {
    // All ones means no name matched yet; the loop does not stop at a match, but the names are
    // distinct.
    uint32_t type = 0xFFFFFFFFu;
    for (const Named& n : kEffects) {
      if (effect == n.name) type = n.type;
    }
    // Only a string made wholly of digits is read as a number: "7" gives type 7, while "7x" keeps
    // the sentinel and goes to MakeProcessor as it is.
    if (type == 0xFFFFFFFFu && !effect.empty() && effect.find_first_not_of("0123456789") == std::string::npos) {
      type = static_cast<uint32_t>(std::strtoul(effect.c_str(), nullptr, 10));
    }
    processor = bassdsp::MakeProcessor(type);
    // A null processor means MakeProcessor made nothing for this type, which is reported as a
    // usage error.
    if (!processor) return Usage();
    processor->Init(rate, channels);
  }

  FILE* in = std::fopen(argv[2], "rb");
  FILE* out = std::fopen(argv[3], "wb");
  if (in == nullptr || out == nullptr) {
    std::perror("dsp_render_raw");
    return 1;
  }
  constexpr size_t kBlock = 4096;
  std::vector<float> block(kBlock * channels), wet(kBlock * channels);
  size_t frames;
  // The element size is one whole frame, so each read returns up to 4096 complete frames, and the
  // trailing bytes of a partial frame are never processed.
  while ((frames = std::fread(block.data(), sizeof(float) * channels, kBlock, in)) > 0) {
    if (eax) {
      // Filling wet with the dry frames first is what leaves dry plus environment in it; on a
      // short last read only frames*channels samples are copied and written.
      std::memcpy(wet.data(), block.data(), frames * channels * sizeof(float));
      eax->Process(block.data(), 1.0f, wet.data(), frames);  // dry plus the environment
      std::fwrite(wet.data(), sizeof(float) * channels, frames, out);
    } else {
      processor->Process(block.data(), frames);
      std::fwrite(block.data(), sizeof(float) * channels, frames, out);
    }
  }
  std::fclose(in);
  // Closing out flushes its buffer, so a failure to write the last buffered data shows up as
  // status 1.
  return std::fclose(out) == 0 ? 0 : 1;
}
