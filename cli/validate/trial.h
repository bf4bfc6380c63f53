// The values a child is tried with, and what every stream operation of a trial must
// keep; shared by the parameter fuzz and the automation.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "subject.h"

namespace validate {

// Number of values TrialValues gives before its random ones, for any range.
inline constexpr std::size_t kSpecialValues = 14;

// A child's trial values, the same count and order for every child: its range's
// bounds, just beyond them (a whole step for an integer field), 0, -0, ±1e38,
// ±infinity, NaN, a denormal, then `random_count` seeded values around the range.
// A child whose range is not known is tried around -1..1.
std::vector<float> TrialValues(const ChildRange& range, std::size_t random_count, std::mt19937_64& random);

// A value drawn around a child's range (a tenth of its width beyond either end).
float RandomAround(const ChildRange& range, std::mt19937_64& random);

// What a stream operation of a trial (described by `trial`) must keep, as seen from
// the host and the audio library: no exception, the time bound, any record handed to
// the library inside its documented ranges or refused (error 20) with every field
// outside them not a number or within one range's width of it (a bound a little off
// the library's; a value farther out was not clamped), and the effect in its slot on
// the stream. A Failure otherwise.
void RequireSoundOperation(const Subject& subject, const Observed& observed, const Stream& stream,
                           const std::string& trial);

// "slowest stream operation 0.06 ms", for a pass line.
std::string SlowestOperation(double seconds);

}  // namespace validate
