// What a picture shown larger than itself should look like, worked out from
// the definition and nothing of the program's scaler: each window pixel is
// the mean of the picture over the window pixel's area, every picture pixel
// weighted by the share of that area it covers, in floating point and rounded
// once at the end. The scaler's unit tests and the end-to-end tests on
// desktops that scale the picture compare with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "ui/geometry.h"
#include "ui/rgb565.h"

namespace ombrel::test {

// One picture pixel's share of a window pixel's width (or height).
struct Coverage {
  int pixel = 0;
  double share = 0;
};

// The picture pixels that window pixel `o` of a `scaled`-long run showing a
// `length`-long run of the picture covers, with their shares: the window
// pixel covers the stretch from o * length / scaled to (o + 1) * length /
// scaled of the picture.
inline std::vector<Coverage> CoveredPixels(int length, int scaled, int o) {
  if (scaled < length) throw std::invalid_argument("the reference shows a picture only at its size or larger");
  const double start = static_cast<double>(o) * length / scaled;
  const double end = static_cast<double>(o + 1) * length / scaled;
  std::vector<Coverage> covered;
  for (int p = static_cast<int>(std::floor(start)); p < end && p < length; ++p) {
    const double share = (std::min(end, p + 1.0) - std::max(start, static_cast<double>(p))) * scaled / length;
    if (share > 1e-12) covered.push_back({p, share});
  }
  return covered;
}

// The coverage of every window pixel of a run, in order.
inline std::vector<std::vector<Coverage>> CoverageOfRun(int length, int scaled) {
  std::vector<std::vector<Coverage>> run;
  run.reserve(static_cast<std::size_t>(scaled));
  for (int o = 0; o < scaled; ++o) run.push_back(CoveredPixels(length, scaled, o));
  return run;
}

// The picture (`at(x, y)` gives its pixels as ui::Rgb888) drawn over the
// whole `destination` rectangle: `set(x, y, colour)` receives each pixel of
// the rectangle, in the rectangle's own coordinates.
template <class PixelAt, class SetPixel>
void DrawReference(ui::Size picture, ui::Size destination, const PixelAt& at, const SetPixel& set) {
  const auto columns = CoverageOfRun(picture.width, destination.width);
  const auto rows = CoverageOfRun(picture.height, destination.height);
  for (int y = 0; y < destination.height; ++y) {
    for (int x = 0; x < destination.width; ++x) {
      double r = 0, g = 0, b = 0;
      for (const Coverage& row : rows[static_cast<std::size_t>(y)]) {
        for (const Coverage& column : columns[static_cast<std::size_t>(x)]) {
          const double share = row.share * column.share;
          const ui::Rgb888 c = at(column.pixel, row.pixel);
          r += share * c.r;
          g += share * c.g;
          b += share * c.b;
        }
      }
      const auto level = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
      set(x, y, ui::Rgb888{level(r), level(g), level(b)});
    }
  }
}

// How far the program's scaler may stray from the reference in a channel:
// it weighs in 256ths and rounds once per axis.
inline constexpr int kScaledLevelsOff = 2;

}  // namespace ombrel::test
