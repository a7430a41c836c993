/*
 * Renders a module with libopenmpt at 48 kHz stereo in blocks of 4096 frames and feeds each block
 * to a libebur128 meter. MeasureSong also walks every order, row and channel to count effect
 * commands. It also tracks the largest sample and runs each sample through a two-section high pass
 * to find the share of energy above 5 kHz. MeasureLoudness keeps only the integrated loudness. The
 * meter lives in a unique_ptr, so it is freed on every exit, thrown ones included.
 */
#include "tools/songgen/song_measure.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace songgen {
namespace {

constexpr std::int32_t kRate = 48000;
constexpr std::size_t kFrames = 4096;

struct Ebur128Deleter {
  // ebur128_destroy takes the address of the pointer; here that is the deleter's own copy.
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, Ebur128Deleter>;

Meter MakeMeter(int mode) {
  // Two channels match read_interleaved_stereo's output; a null state means libebur128 could not
  // set one up.
  Meter meter(ebur128_init(2, kRate, mode));
  if (!meter) throw std::runtime_error("libebur128 could not set up a loudness meter");
  return meter;
}

// Fourth-order high pass at 5 kHz (two Butterworth sections) for the share
// of energy in the top of the spectrum.
class HighPass {
 public:
  HighPass() {
    const double w = 2.0 * std::numbers::pi * 5000.0 / kRate;
    for (int s = 0; s < 2; ++s) {
      // 0.5412 and 1.3066 are the Q values of the two pole pairs of a fourth-order Butterworth
      // filter.
      const double q = s == 0 ? 0.5412 : 1.3066;
      const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1 + alpha;
      // High-pass biquad coefficients divided by a0, stored in the order b0, b1, b2, a1, a2.
      sections_[s] = {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
    }
  }
  // channel must be 0 or 1; each channel keeps its own history per section, so left and right
  // never mix, and the sample passes through both sections in turn.
  double operator()(int channel, double x) {
    for (int s = 0; s < 2; ++s) {
      const Coefficients& k = sections_[s];
      State& z = state_[channel][s];
      const double y = k.b0 * x + k.b1 * z.x1 + k.b2 * z.x2 - k.a1 * z.y1 - k.a2 * z.y2;
      // Shifts the history: the new input and output become x1 and y1, and the previous ones move
      // to x2 and y2.
      z = {x, z.x1, y, z.y1};
      x = y;
    }
    return x;
  }

 private:
  struct Coefficients {
    double b0, b1, b2, a1, a2;
  };
  struct State {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  Coefficients sections_[2]{};
  State state_[2][2]{};
};

}  // namespace

SongLevels MeasureSong(const std::vector<std::uint8_t>& bytes) {
  openmpt::module module(bytes);
  SongLevels levels;
  levels.seconds = module.get_duration_seconds();
  // Reads the XM restart position as a little-endian word at bytes 66 and 67; a file of 66 bytes
  // or fewer counts as restarting at order 0.
  const std::int32_t restart = static_cast<std::int32_t>(bytes.size() > 66 ? bytes[66] | bytes[67] << 8 : 0);
  // set_position_order_row returns the time of that position, so the loop is the length minus the
  // time where the restart order begins.
  levels.loopSeconds = levels.seconds - module.set_position_order_row(restart, 0);
  // Seeks back to the start after the seek above, so the render covers the whole pass.
  module.set_position_seconds(0.0);
  levels.channels = module.get_num_channels();
  levels.patterns = module.get_num_patterns();
  long effects = 0;
  // Walking orders rather than stored patterns counts a pattern once each time it plays.
  for (std::int32_t order = 0; order < module.get_num_orders(); ++order) {
    const std::int32_t pattern = module.get_order_pattern(order);
    for (std::int32_t row = 0; row < module.get_pattern_num_rows(pattern); ++row) {
      for (std::int32_t channel = 0; channel < levels.channels; ++channel) {
        if (module.get_pattern_row_channel_command(pattern, row, channel, openmpt::module::command_effect) != 0)
          ++effects;
        const int volumeEffect =
            module.get_pattern_row_channel_command(pattern, row, channel, openmpt::module::command_volumeffect);
        if (volumeEffect > 1) ++effects;  // 1 is the plain volume.
      }
    }
  }
  // The floor keeps a zero-length module from dividing by zero.
  levels.effectsPerSecond = static_cast<double>(effects) / std::max(levels.seconds, 1e-9);
  Meter meter = MakeMeter(EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  HighPass highPass;
  std::vector<float> buffer(kFrames * 2);
  double all = 0.0, high = 0.0;
  for (;;) {
    const std::size_t frames = module.read_interleaved_stereo(kRate, kFrames, buffer.data());
    if (frames == 0) break;
    // Samples alternate left and right, so i % 2 picks the filter history of the right channel.
    for (std::size_t i = 0; i < frames * 2; ++i) {
      const double v = buffer[i];
      levels.peak = std::max(levels.peak, std::abs(v));
      all += v * v;
      const double h = highPass(static_cast<int>(i % 2), v);
      high += h * h;
    }
    // frames counts stereo frames, not floats, matching what libebur128 expects.
    ebur128_add_frames_float(meter.get(), buffer.data(), frames);
  }
  ebur128_loudness_global(meter.get(), &levels.loudness);
  ebur128_loudness_range(meter.get(), &levels.loudnessRange);
  double truePeak = 0.0;
  for (unsigned channel = 0; channel < 2; ++channel) {
    double p = 0.0;
    ebur128_true_peak(meter.get(), channel, &p);
    truePeak = std::max(truePeak, p);
  }
  // The floor keeps log10 finite on silence: a silent render gives -180 dBTP.
  levels.truePeakDb = 20.0 * std::log10(std::max(truePeak, 1e-9));
  // When both sums are zero the floors make the share come out as 0 dB.
  levels.highShareDb = 10.0 * std::log10(std::max(high, 1e-12) / std::max(all, 1e-12));
  return levels;
}

// Same render as MeasureSong but with only the integrated mode; MakeSongFile levels every song by
// this value.
double MeasureLoudness(const std::vector<std::uint8_t>& bytes) {
  openmpt::module module(bytes);
  Meter meter = MakeMeter(EBUR128_MODE_I);
  std::vector<float> buffer(kFrames * 2);
  for (;;) {
    const std::size_t frames = module.read_interleaved_stereo(kRate, kFrames, buffer.data());
    if (frames == 0) break;
    ebur128_add_frames_float(meter.get(), buffer.data(), frames);
  }
  double loudness = 0.0;
  ebur128_loudness_global(meter.get(), &loudness);
  return loudness;
}

}  // namespace songgen
