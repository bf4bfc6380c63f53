/*
 * Draws a text progress bar on standard error, starting only after a delay and redrawing at most
 * every kRedraw. Update records the frames done and calls Draw once the deadline has passed. The
 * destructor draws the final state and ends the line.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace cli {

namespace {
constexpr auto kDelay = std::chrono::milliseconds(1000);  // shorter renders show no bar
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kWidth = 40;
}  // namespace

bool Progress::Wanted(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

Progress::Progress(bool enabled, std::uint64_t total, std::string label)
    : enabled_(enabled && total > 0), total_(total), label_(std::move(label)), next_draw_(Clock::now() + kDelay) {}

Progress::~Progress() {
  if (!drawn_) return;
  Draw(Clock::now());
  std::fputc('\n', stderr);
}

void Progress::Draw(Clock::time_point now) noexcept {
  // Done is clamped to the total, so reporting more frames than expected still shows 100%.
  const double fraction = static_cast<double>(done_ > total_ ? total_ : done_) / static_cast<double>(total_);
  const int filled = static_cast<int>(fraction * kWidth);  // 0..kWidth: fraction is within 0..1
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[kWidth] = '\0';
  // The leading carriage return makes each draw overwrite the previous one on the same line.
  std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar, static_cast<int>(fraction * 100.0));
  std::fflush(stderr);
  drawn_ = true;
  next_draw_ = now + kRedraw;
}

}  // namespace cli
