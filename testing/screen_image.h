// Screen pictures for the end-to-end tests: what a screenshot holds, and what
// the screen should show, built from the picture files without the program's
// drawing code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "ui/geometry.h"
#include "ui/rgb565.h"

namespace ombrel::e2e {

// 8 bits per channel, rows top-down.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<ui::Rgb888> pixels;

  RgbImage() = default;
  RgbImage(int w, int h);  // black

  ui::Rgb888& At(int x, int y) { return pixels[Index(x, y)]; }
  const ui::Rgb888& At(int x, int y) const { return pixels[Index(x, y)]; }
  ui::Size Extent() const { return {width, height}; }
  // The part inside `area`, which must lie within the image.
  RgbImage Crop(ui::Rect area) const;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  }
};

// Writes a binary PPM (P6), which every image viewer opens.
void WritePpm(const RgbImage& image, const std::filesystem::path& file);

// The screen the program should show, painted by the menu's drawing rule:
// black first, then each picture opaque and unscaled at its element's
// top-left, clipped to the element, lowest first. Every picture goes through
// the screen's 16-bit format and is widened back by bit replication
// (ui::FromRgb565), which is what the window should show.
class ExpectedScreen {
 public:
  explicit ExpectedScreen(ui::Size size);

  // Paints the picture file assets/<picture>.bmp into `element`.
  ExpectedScreen& Draw(std::string_view picture, ui::Rect element);
  RgbImage Image() const;

 private:
  ui::Size size_;
  std::vector<std::uint16_t> pixels_;  // RGB565
};

enum class Match {
  Exact,   // every channel of every pixel equal
  Rgb565,  // equal once rounded to the screen's 16-bit format: the right
           // picture is drawn, however the 16 bits were widened to 24
  Rgb555,  // equal in the top five bits of each channel: what Wine shows in
           // its 16-bit display mode on a 24-bit X server, which keeps five
           // bits of green
  Scaled,  // each channel within two levels: a picture the program scales
           // with weights in 256ths, against testing/scaled_reference.h,
           // which computes it exactly
};

// Equal images, or a failure that names the first differing pixels with
// their coordinates, the expected and the actual colour, and how many differ
// (in an exact match also how many of them differ only in the widening).
testing::AssertionResult SameImage(const RgbImage& actual, const RgbImage& expected, Match match = Match::Exact);

}  // namespace ombrel::e2e
