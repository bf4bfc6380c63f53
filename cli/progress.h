// A progress bar on standard error for a render that runs longer than about a
// second, drawn from the render loop itself: an update costs a clock reading, and a
// redraw (a few times a second) one unbuffered write of a line built on the stack.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

class Progress {
 public:
  // Draws nothing unless `enabled` (not --quiet, and standard error is a terminal).
  Progress(bool enabled, std::uint64_t total, std::string label);
  // Ends the bar's line, if one was drawn.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of the total frames are finished. Allocates nothing.
  void Update(std::uint64_t done) noexcept {
    if (!enabled_) return;
    done_ = done;
    const auto now = Clock::now();
    if (now >= next_draw_) Draw(now);
  }

  // Whether a bar should be drawn for a user who did not ask for quiet.
  static bool Wanted(bool quiet);

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(Clock::time_point now) noexcept;

  bool enabled_;
  bool drawn_ = false;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::string label_;
  Clock::time_point next_draw_;
};

}  // namespace cli
