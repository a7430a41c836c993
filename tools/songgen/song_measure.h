// Renders a module the way the player does (libopenmpt, 48 kHz stereo float,
// default settings) and measures its length and levels.
#pragma once

#include <cstdint>
#include <vector>

namespace songgen {

struct SongLevels {
  double seconds = 0.0;  // Length of one pass, up to the loop.
  double peak = 0.0;     // Largest absolute sample; 1.0 is full scale.
  double rmsDb = 0.0;    // Loudness of the whole pass, dB below full scale.
};

// Throws std::runtime_error with libopenmpt's text when the module does not load.
SongLevels MeasureSong(const std::vector<std::uint8_t>& bytes);

}  // namespace songgen
