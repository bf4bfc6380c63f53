// The validator's checks, each a small unit: it returns what it found when the
// module passes and throws Failure with the reason when it does not.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "subject.h"
#include "validator.h"

namespace validate {

struct Context {
  const Subject& subject;
  const Options& options;
  std::mt19937_64 random;  // seeded from the options' seed and the module's file name
};

using CheckFn = std::string (*)(Context&);

// Contract.
std::string CheckFileName(Context& context);
std::string CheckGetType(Context& context);
std::string CheckInitDll(Context& context);
std::string CheckChildren(Context& context);
std::string CheckDependency(Context& context);
std::string CheckDestroy(Context& context);

// Change discipline.
std::string CheckHasChanged(Context& context);
std::string CheckNothingChanged(Context& context);
std::string CheckChangeConsumed(Context& context);
std::string CheckSharedSlot(Context& context);

// Parameter fuzz.
std::string CheckRecordOrder(Context& context);
std::string CheckFuzzEach(Context& context);
std::string CheckFuzzAll(Context& context);

// State.
std::string CheckStateRoundTrip(Context& context);
std::string CheckStateGarbage(Context& context);

// Automation.
std::string CheckAutomation(Context& context);

}  // namespace validate
