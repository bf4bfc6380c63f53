#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace cli {

namespace {
constexpr auto kDelay = std::chrono::milliseconds(1000);  // shorter renders show no bar
constexpr auto kTick = std::chrono::milliseconds(50);
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kWidth = 40;
}  // namespace

bool Progress::Wanted(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

Progress::Progress(bool enabled, std::uint64_t total, std::string label) : total_(total), label_(std::move(label)) {
  if (enabled && total_ > 0) thread_ = std::thread([this] { Run(); });
}

Progress::~Progress() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void Progress::Run() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto next_draw = start + kDelay;
  bool drawn = false;
  while (!stop_.load()) {
    std::this_thread::sleep_for(kTick);
    if (Clock::now() < next_draw) continue;
    Draw(done_.load(std::memory_order_relaxed));
    drawn = true;
    next_draw = Clock::now() + kRedraw;
  }
  if (drawn) {
    Draw(done_.load(std::memory_order_relaxed));
    std::fputc('\n', stderr);
  }
}

void Progress::Draw(std::uint64_t done) const {
  const double fraction = total_ ? static_cast<double>(done > total_ ? total_ : done) / static_cast<double>(total_) : 1.0;
  const int filled = static_cast<int>(fraction * kWidth);  // 0..kWidth: fraction is within 0..1
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '-';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar, static_cast<int>(fraction * 100.0));
  std::fflush(stderr);
}

}  // namespace cli
