// The peak limiter after the mixer: it keeps the output within the ceiling
// without clipping.
#pragma once

#include <algorithm>
#include <cmath>

#include "playback/mix_format.h"

namespace ombrel {

// The gain drops at once to what the loudest channel of a frame allows and
// recovers with a 50 ms time constant. Both channels share the gain, so the
// stereo image holds.
class PeakLimiter {
 public:
  void Process(float* frame) {
    const float peak = std::max(std::abs(frame[0]), std::abs(frame[1]));
    if (peak * gain_ > kOutputCeiling) {
      gain_ = kOutputCeiling / peak;
    }
    // The clamp only catches the rounding of the division above.
    frame[0] = std::clamp(frame[0] * gain_, -kOutputCeiling, kOutputCeiling);
    frame[1] = std::clamp(frame[1] * gain_, -kOutputCeiling, kOutputCeiling);
    gain_ += (1.0F - gain_) * kRecovery;
    // The recovery only approaches 1; close enough, it is 1, so that an idle
    // limiter can be recognised and skipped.
    if (gain_ > kIdleGain) {
      gain_ = 1.0F;
    }
  }

  // True when the limiter is not reducing the gain: for output known to stay
  // below the ceiling it then changes nothing.
  bool Idle() const { return gain_ == 1.0F; }

  void Reset() { gain_ = 1.0F; }

 private:
  static constexpr float kRecovery = 1.0F / (0.050F * kMixRate);
  static constexpr float kIdleGain = 0.99999F;
  float gain_ = 1.0F;
};

}  // namespace ombrel
