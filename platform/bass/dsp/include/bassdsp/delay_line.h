// Circular delay line with whole-sample and linearly interpolated reads; memory sized in Init.
#pragma once

#include <cstddef>
#include <vector>

namespace bassdsp {

// Reads come before the write of the current sample: Read(1) is the sample written last.
// Delays are clamped to 1..max_delay(), so no read leaves the buffer.
class DelayLine {
 public:
  void Init(size_t max_delay) {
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
    const size_t i = static_cast<size_t>(delay);  // delay >= 1: truncation is floor
    const float frac = delay - static_cast<float>(i);
    const float a = buffer_[(write_ - i) & mask_];
    const float b = buffer_[(write_ - i - 1) & mask_];
    return a + frac * (b - a);
  }

  void Write(float x) {
    buffer_[write_] = x;
    write_ = (write_ + 1) & mask_;
  }

 private:
  std::vector<float> buffer_;
  size_t mask_ = 0;
  size_t max_delay_ = 0;
  size_t write_ = 0;
};

}  // namespace bassdsp
