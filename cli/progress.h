// A progress bar on standard error for a render that runs longer than about a
// second. The render loop only stores how far it is (a lock-free atomic); a thread
// of the bar's own draws it, so the loop itself does no output.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace cli {

class Progress {
 public:
  // Draws nothing unless `enabled` (not --quiet, and standard error is a terminal).
  Progress(bool enabled, std::uint64_t total, std::string label);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(std::uint64_t done) noexcept { done_.store(done, std::memory_order_relaxed); }

  // Whether a bar should be drawn for a user who did not ask for quiet.
  static bool Wanted(bool quiet);

 private:
  void Run();
  void Draw(std::uint64_t done) const;

  std::uint64_t total_;
  std::string label_;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

}  // namespace cli
