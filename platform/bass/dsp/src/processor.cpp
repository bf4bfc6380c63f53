// Factory for the per-stream effect processors.
#include "bassdsp/processor.h"

#include "bassdsp/chorus.h"
#include "bassdsp/compressor.h"
#include "bassdsp/distortion.h"
#include "bassdsp/echo.h"
#include "bassdsp/gargle.h"
#include "bassdsp/param_eq.h"
#include "bassdsp/reverb.h"

namespace bassdsp {

std::unique_ptr<Processor> MakeProcessor(uint32_t type) {
  // Maps an effect type to a new processor. Chorus and flanger share one class, told apart by its
  // kind. Any type without a case yields nullptr, which callers must check before use.
  switch (type) {
    case kChorus: return std::make_unique<Chorus>(Chorus::Kind::kChorus);
    case kCompressor: return std::make_unique<Compressor>();
    case kDistortion: return std::make_unique<Distortion>();
    case kEcho: return std::make_unique<Echo>();
    case kFlanger: return std::make_unique<Chorus>(Chorus::Kind::kFlanger);
    case kGargle: return std::make_unique<Gargle>();
    case kParamEq: return std::make_unique<ParamEq>();
    case kReverb: return std::make_unique<Reverb>();
    default: return nullptr;
  }
}

}  // namespace bassdsp
