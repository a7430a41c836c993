// Where a song stands in a recording against where its clock puts it, for
// the tests that take a sound server away while the song plays.
#pragma once

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "testing/offline_render.h"
#include "testing/recording_checks.h"

namespace ombrel::test {

// How many milliseconds the song of `row`, as `recording` holds it at frame
// `at`, stands behind where its clock puts it (`expected` frames into the
// song); nothing when it is not within `window` of that place. A song may
// repeat a beat sample for sample, so the place nearest to the clock's wins.
inline std::optional<double> LateBehindItsClock(std::span<const float> recording, std::size_t at, std::size_t row,
                                                double expected, std::chrono::milliseconds window) {
  constexpr double kRate = OpenMptPlayer::kSampleRate;
  // Two samples this close are the same: the player's output, sample for
  // sample.
  constexpr float kSameSample = 1e-6F;
  const double reach = static_cast<double>(window.count()) * kRate / 1000.0;
  const auto song = OfflineRender(row, (expected + reach) / kRate + 1.0);
  const auto low = static_cast<std::size_t>(std::max(0.0, expected - reach));
  std::optional<double> late;
  for (std::size_t offset = low; offset <= static_cast<std::size_t>(expected + reach); ++offset) {
    const double behind = (expected - static_cast<double>(offset)) * 1000.0 / kRate;
    if ((!late || std::abs(behind) < std::abs(*late)) &&
        std::abs(recording[2 * at] - song[2 * offset]) <= kSameSample &&
        !FirstDifference(recording, at, std::span(song).subspan(2 * offset), OpenMptPlayer::kSampleRate / 20,
                         kSameSample)) {
      late = behind;
    }
  }
  return late;
}

// How many lines of a player's standard error hold `text`.
inline std::size_t LinesWith(const std::filesystem::path& file, std::string_view text) {
  std::ifstream in(file);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    count += line.find(text) != std::string::npos ? 1 : 0;
  }
  return count;
}

}  // namespace ombrel::test
