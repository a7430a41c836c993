/*
 * Reads BMP pictures from the source tree's assets folder and paints them into a 16-bit expected
 * screen. That screen is widened to a 24-bit RgbImage, and a screenshot is compared with it under
 * one of four Match rules. A failure gives the number of differing pixels, the first ten with
 * coordinates and hex colours, and how many of them differ only after widening.
 */
#include "testing/screen_image.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "testing/child_process.h"
#include "testing/scaled_reference.h"
#include "ui/image.h"
#include "ui/resource_formats.h"

namespace ombrel::e2e {
namespace {

std::string Hex(ui::Rgb888 c) {
  char text[8];
  // Seven characters and the terminator fill the 8 bytes exactly: {255, 0, 16} becomes "#FF0010".
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

ui::Image16 ReadPicture(std::string_view picture) {
  const std::filesystem::path file =
      std::filesystem::path(OMBREL_SOURCE_DIR) / "assets" / (std::string(picture) + ".bmp");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw HarnessError("cannot read the picture " + file.string());
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ui::ToImage16(ui::ReadBmp({reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()}));
}

std::uint16_t Quantised(ui::Rgb888 c) { return ui::ToRgb565(c.r, c.g, c.b); }
std::uint16_t Quantised555(ui::Rgb888 c) {
  // Keeps the top five bits of each channel, with red in bits 10-14, green in 5-9 and blue in 0-4,
  // so green levels 0xFF and 0xF8 both give 31 and compare equal.
  return static_cast<std::uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
}

bool Near(ui::Rgb888 a, ui::Rgb888 b, int levels) {
  return std::abs(a.r - b.r) <= levels && std::abs(a.g - b.g) <= levels && std::abs(a.b - b.b) <= levels;
}

}  // namespace

RgbImage::RgbImage(int w, int h)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), ui::Rgb888{0, 0, 0}) {}

RgbImage RgbImage::Crop(ui::Rect area) const {
  // The area must lie wholly inside the image; nothing is clipped, so a crop that reaches past an
  // edge fails.
  if (!ui::Rect{0, 0, width, height}.Contains(area)) throw HarnessError("crop outside the image");
  RgbImage part(area.width, area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) part.At(x, y) = At(area.left + x, area.top + y);
  }
  return part;
}

void WritePpm(const RgbImage& image, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  for (const ui::Rgb888& p : image.pixels) {
    const char rgb[3] = {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
    out.write(rgb, 3);
  }
  if (!out) throw HarnessError("cannot write " + file.string());
}

ExpectedScreen::ExpectedScreen(ui::Size size)
    : size_(size), pixels_(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0) {}

ExpectedScreen& ExpectedScreen::Draw(std::string_view picture, ui::Rect element) {
  const ui::Image16 image = ReadPicture(picture);
  // The painted area is the element, cut to the picture's size at the element's top-left and then
  // to the screen: a 100x50 picture in a 120x40 element at (0, 0) paints 100x40, and the rest
  // keeps earlier pictures or the initial black.
  const ui::Rect covered = ui::Intersect(ui::Intersect(element, {element.left, element.top, image.width, image.height}),
                                         {0, 0, size_.width, size_.height});
  for (int y = covered.top; y < covered.Bottom(); ++y) {
    for (int x = covered.left; x < covered.Right(); ++x) {
      // The picture is sampled relative to the element's top-left, so a picture cut off by the
      // screen edge still lines up.
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) + static_cast<std::size_t>(x)] =
          image.At(x - element.left, y - element.top);
    }
  }
  return *this;
}

RgbImage ExpectedScreen::Image() const {
  RgbImage image(size_.width, size_.height);
  for (std::size_t i = 0; i < pixels_.size(); ++i) image.pixels[i] = ui::FromRgb565(pixels_[i]);
  return image;
}

testing::AssertionResult SameImage(const RgbImage& actual, const RgbImage& expected, Match match) {
  if (actual.Extent() != expected.Extent()) {
    return testing::AssertionFailure() << "the picture is " << actual.width << "x" << actual.height << ", expected "
                                       << expected.width << "x" << expected.height;
  }
  constexpr int kListed = 10;
  std::ostringstream first;
  long differing = 0, onlyWidened = 0;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (actual.At(x, y) == expected.At(x, y)) continue;
      // Computed before the mode is checked, so the widening count also covers the Exact, Rgb555
      // and Scaled modes.
      const bool same16 = Quantised(actual.At(x, y)) == Quantised(expected.At(x, y));
      if (same16 && match == Match::Rgb565) continue;
      if (match == Match::Rgb555 && Quantised555(actual.At(x, y)) == Quantised555(expected.At(x, y))) continue;
      if (match == Match::Scaled && Near(actual.At(x, y), expected.At(x, y), test::kScaledLevelsOff)) continue;
      // A pixel that gets here failed the chosen match but is equal in RGB565, so only its
      // widening to 24 bits differs; in Rgb565 mode this count stays at zero.
      onlyWidened += same16 ? 1 : 0;
      // Every differing pixel is counted, but only the first ten, in row order, are listed.
      if (differing++ < kListed) {
        first << "\n  (" << x << "," << y << "): expected " << Hex(expected.At(x, y)) << ", actual "
              << Hex(actual.At(x, y));
      }
    }
  }
  if (differing == 0) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure() << differing << " of " << actual.pixels.size() << " pixels differ";
  if (onlyWidened == differing) {
    failure << " (all of them only in the widening from 16 to 24 bits: the 16-bit colours are right, but the "
               "window does not widen them as ui::FromRgb565 does)";
  } else if (onlyWidened > 0) {
    failure << " (" << onlyWidened << " of them only in the widening from 16 to 24 bits)";
  }
  return failure << "; the first:" << first.str();
}

}  // namespace ombrel::e2e
