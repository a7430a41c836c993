#include "tools/songgen/song_measure.h"

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>

namespace songgen {

SongLevels MeasureSong(const std::vector<std::uint8_t>& bytes) {
  constexpr std::int32_t kRate = 48000;
  constexpr std::size_t kFrames = 4096;
  openmpt::module module(bytes);
  SongLevels levels;
  levels.seconds = module.get_duration_seconds();
  std::vector<float> buffer(kFrames * 2);
  double sumSquares = 0.0;
  std::size_t samples = 0;
  for (;;) {
    const std::size_t frames = module.read_interleaved_stereo(kRate, kFrames, buffer.data());
    if (frames == 0) break;
    for (std::size_t i = 0; i < frames * 2; ++i) {
      levels.peak = std::max(levels.peak, static_cast<double>(std::abs(buffer[i])));
      sumSquares += static_cast<double>(buffer[i]) * buffer[i];
    }
    samples += frames * 2;
  }
  levels.rmsDb = 10.0 * std::log10(std::max(sumSquares / static_cast<double>(std::max<std::size_t>(samples, 1)), 1e-12));
  return levels;
}

}  // namespace songgen
