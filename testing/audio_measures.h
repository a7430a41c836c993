// Measures of rendered or recorded sound, 32-bit float samples with the two
// channels interleaved, as the player writes them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace ombrel::test {

// The largest magnitude of any sample.
inline float Peak(std::span<const float> samples) {
  float peak = 0.0F;
  for (const float s : samples) {
    peak = std::max(peak, std::abs(s));
  }
  return peak;
}

// The largest step between neighbouring samples of one channel: a click shows
// as a step far larger than the waveform itself ever makes.
inline float LargestStep(std::span<const float> interleaved) {
  float step = 0.0F;
  for (std::size_t i = 2; i < interleaved.size(); ++i) {
    step = std::max(step, std::abs(interleaved[i] - interleaved[i - 2]));
  }
  return step;
}

}  // namespace ombrel::test
