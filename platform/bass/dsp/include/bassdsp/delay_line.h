// Circular delay line with whole-sample and linearly interpolated reads; memory sized in Init.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bassdsp {

// Reads come before the write of the current sample: Read(1) is the sample written last.
// Delays are clamped to 1..max_delay(), so no read leaves the buffer.
class DelayLine {
 public:
  void Init(size_t max_delay) {
    // Held where a delay converts to a 32-bit integer (4 GB of samples: never reached).
    if (max_delay > kLongest) max_delay = kLongest;
    size_t size = 1;
    while (size < max_delay + 2) size <<= 1;
    buffer_.assign(size, 0.0f);
    mask_ = size - 1;
    max_delay_ = size - 2;
    write_ = 0;
  }

  void Reset() {
    for (float& s : buffer_) s = 0.0f;
    write_ = 0;
  }

  size_t max_delay() const { return max_delay_; }

  float Read(size_t delay) const {
    if (delay < 1) delay = 1;
    if (delay > max_delay_) delay = max_delay_;
    return buffer_[(write_ - delay) & mask_];
  }

  float ReadLinear(float delay) const {
    if (!(delay >= 1.0f)) delay = 1.0f;  // also catches NaN
    if (delay > static_cast<float>(max_delay_)) delay = static_cast<float>(max_delay_);
    // delay is in 1..max_delay_ (below 2^31), so truncation is floor and the 32-bit
    // conversion (one instruction on every x86, unlike the 64-bit unsigned one) is defined.
    const auto whole = static_cast<std::int32_t>(delay);
    const auto i = static_cast<size_t>(whole);
    const float frac = delay - static_cast<float>(whole);
    const float a = buffer_[(write_ - i) & mask_];
    const float b = buffer_[(write_ - i - 1) & mask_];
    return a + frac * (b - a);
  }

  void Write(float x) {
    buffer_[write_] = x;
    write_ = (write_ + 1) & mask_;
  }

 private:
  static constexpr size_t kLongest = size_t{1} << 30;
  std::vector<float> buffer_;
  size_t mask_ = 0;
  size_t max_delay_ = 0;
  size_t write_ = 0;
};

}  // namespace bassdsp
