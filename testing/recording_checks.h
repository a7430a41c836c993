// What the tests and benchmarks that record a sound server read from a
// recording (interleaved stereo float at 48 kHz): where sound begins and
// ends, runs of silence, clicks, and where a reference render appears.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "testing/audio_measures.h"

namespace ombrel::test {

inline constexpr std::size_t kRecordingRate = 48000;
// A sample above this (about -80 dBFS) counts as audible, as the player
// itself counts it.
inline constexpr float kAudibleLevel = 1e-4F;
// A run of exact silence this long inside a song is a gap in the sound.
inline constexpr std::size_t kGapFrames = kRecordingRate / 500;

// The first audible frame at or after `from`.
inline std::optional<std::size_t> FirstAudible(std::span<const float> samples, std::size_t from = 0) {
  for (std::size_t i = 2 * from; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > kAudibleLevel) {
      return i / 2;
    }
  }
  return std::nullopt;
}

inline std::optional<std::size_t> LastAudible(std::span<const float> samples) {
  for (std::size_t i = samples.size(); i-- > 0;) {
    if (std::abs(samples[i]) > kAudibleLevel) {
      return i / 2;
    }
  }
  return std::nullopt;
}

// The frames where runs of at least kGapFrames of exact silence begin,
// between `from` and `to`.
inline std::vector<std::size_t> Gaps(std::span<const float> samples, std::size_t from, std::size_t to) {
  std::vector<std::size_t> gaps;
  std::size_t run = 0;
  for (std::size_t frame = from; frame < to && 2 * frame + 1 < samples.size(); ++frame) {
    if (samples[2 * frame] == 0.0F && samples[2 * frame + 1] == 0.0F) {
      if (++run == kGapFrames) {
        gaps.push_back(frame + 1 - kGapFrames);
      }
    } else {
      run = 0;
    }
  }
  return gaps;
}

// The first frame, within `frames`, from which `recording` (from frame `at`)
// departs from `reference` by more than `tolerance`.
inline std::optional<std::size_t> FirstDifference(std::span<const float> recording, std::size_t at,
                                                  std::span<const float> reference, std::size_t frames,
                                                  float tolerance) {
  frames = std::min({frames, recording.size() / 2 - std::min(at, recording.size() / 2), reference.size() / 2});
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    if (std::abs(recording[2 * at + i] - reference[i]) > tolerance) {
      return i / 2;
    }
  }
  return std::nullopt;
}

// The first frame of `haystack` from `from` to `to` at which 20 ms of
// `needle` begin, each sample within `tolerance`.
inline std::optional<std::size_t> FindStart(std::span<const float> haystack, std::span<const float> needle,
                                            std::size_t from, std::size_t to, float tolerance) {
  constexpr std::size_t kProbe = kRecordingRate / 50;
  for (std::size_t at = from; at < to && 2 * (at + kProbe) <= haystack.size(); ++at) {
    if (std::abs(haystack[2 * at] - needle[0]) <= tolerance &&
        !FirstDifference(haystack, at, needle, kProbe, tolerance)) {
      return at;
    }
  }
  return std::nullopt;
}

}  // namespace ombrel::test
