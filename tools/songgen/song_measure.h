// Renders a module the way the player does (libopenmpt, 48 kHz stereo float,
// default settings) and measures its length and levels: loudness, true peak
// and loudness range after EBU R 128 (with libebur128).
#pragma once

#include <cstdint>
#include <vector>

namespace songgen {

struct SongLevels {
  double seconds = 0.0;        // Length of one pass, up to the loop.
  double loopSeconds = 0.0;    // The part that repeats: from the restart position to the end.
  double peak = 0.0;           // Largest absolute sample; 1.0 is full scale.
  double loudness = 0.0;       // Integrated loudness of the pass, LUFS.
  double truePeakDb = 0.0;     // Largest inter-sample peak, dBTP.
  double loudnessRange = 0.0;  // LU.
  double highShareDb = 0.0;    // Energy above 5 kHz against the whole, dB.
  int channels = 0;
  int patterns = 0;               // Distinct patterns the file holds.
  double effectsPerSecond = 0.0;  // Effect commands met in one pass (both columns, plain volumes not counted).
};

// Throws std::runtime_error with libopenmpt's text when the module does not load.
SongLevels MeasureSong(const std::vector<std::uint8_t>& bytes);

// Only the integrated loudness, in LUFS: what the generator levels by.
double MeasureLoudness(const std::vector<std::uint8_t>& bytes);

}  // namespace songgen
