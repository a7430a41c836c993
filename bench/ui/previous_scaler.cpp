#include "bench/ui/previous_scaler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "ui/rgb565.h"

namespace ombrel::previous_scaler {

using ui::Image16;
using ui::kOpaqueBlack;
using ui::PictureFit;
using ui::PixelRows32;
using ui::Rect;

namespace {

// Floor division for a positive divisor.
constexpr std::int64_t FloorDiv(std::int64_t n, std::int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// Floor and ceiling of n * mul / div for non-negative values.
constexpr int ScaleDown(std::int64_t n, std::int64_t mul, std::int64_t div) { return static_cast<int>(n * mul / div); }
constexpr int ScaleUp(std::int64_t n, std::int64_t mul, std::int64_t div) {
  return static_cast<int>((n * mul + div - 1) / div);
}

// One window pixel's view of the picture along one axis: the two picture
// pixels it lies between, and how much of the second it takes (0 to 256).
struct Tap {
  int first = 0, second = 0;
  std::uint32_t weight = 0;
};

// The taps of window positions [from, to) of a `scaled`-long run showing a
// `length`-long run of the picture repeated `whole` times. The window pixel's
// centre is found in the repeated image, and it blends the two repeated
// pixels on either side of it; inside a repeated block both are one picture
// pixel, so only the borders between picture pixels blend.
std::vector<Tap> AxisTaps(int length, int scaled, int whole, int from, int to) {
  std::vector<Tap> taps;
  taps.reserve(static_cast<std::size_t>(std::max(0, to - from)));
  const std::int64_t denominator = 2 * std::int64_t{scaled};
  for (int o = from; o < to; ++o) {
    // The centre in the repeated image, half a pixel back: (o + 1/2) * length
    // * whole / scaled - 1/2, as a fraction over `denominator`.
    const std::int64_t numerator = (2 * std::int64_t{o} + 1) * length * whole - scaled;
    const std::int64_t repeated = FloorDiv(numerator, denominator);
    const std::int64_t remainder = numerator - repeated * denominator;
    Tap tap;
    tap.first = static_cast<int>(std::clamp<std::int64_t>(FloorDiv(repeated, whole), 0, length - 1));
    tap.second = static_cast<int>(std::clamp<std::int64_t>(FloorDiv(repeated + 1, whole), 0, length - 1));
    if (tap.first != tap.second)
      tap.weight = static_cast<std::uint32_t>((remainder * 256 + denominator / 2) / denominator);
    taps.push_back(tap);
  }
  return taps;
}

constexpr std::uint32_t Widen(std::uint16_t pixel) {
  const ui::Rgb888 c = ui::FromRgb565(pixel);
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

// Blends two 0x00RRGGBB pixels, red and blue in one go and green beside them.
constexpr std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  if (weight == 0) return a;
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0xFF00FFU) * keep + (b & 0xFF00FFU) * weight + 0x800080U) >> 8) & 0xFF00FFU;
  const std::uint32_t green = (((a & 0xFF00U) * keep + (b & 0xFF00U) * weight + 0x8000U) >> 8) & 0xFF00U;
  return redBlue | green;
}

// One picture row scaled across the window's columns, kept for the window
// rows that need it again (each picture row serves several).
class ScaledRows {
 public:
  ScaledRows(const Image16& source, const std::vector<Tap>& columns) : source_(source), columns_(columns) {
    for (Slot& slot : slots_) slot.pixels.resize(columns.size());
  }

  const std::vector<std::uint32_t>& Row(int y) {
    // Two slots, the one used longer ago taken for a new row: a window row
    // reads two neighbouring picture rows, and the next one reads one of them
    // again.
    for (int i = 0; i < 2; ++i) {
      if (slots_[i].row != y) continue;
      next_ = 1 - i;
      return slots_[i].pixels;
    }
    Slot& slot = slots_[next_];
    next_ = 1 - next_;
    slot.row = y;
    const std::uint16_t* row = source_.Row(y);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const Tap& t = columns_[i];
      slot.pixels[i] = Blend(Widen(row[t.first]), Widen(row[t.second]), t.weight);
    }
    return slot.pixels;
  }

 private:
  struct Slot {
    int row = -1;
    std::vector<std::uint32_t> pixels;
  };
  const Image16& source_;
  const std::vector<Tap>& columns_;
  std::array<Slot, 2> slots_;
  int next_ = 0;
};

}  // namespace

Rect PictureToWindow(const PictureFit& fit, Rect area) {
  const Rect picture{0, 0, fit.picture.width, fit.picture.height};
  if (Intersect(area, picture).IsEmpty()) return {};
  // A window pixel blends the picture pixels within one pixel of its centre,
  // so a changed pixel reaches as far as its neighbours' areas.
  const Rect reach = Intersect({area.left - 1, area.top - 1, area.width + 2, area.height + 2}, picture);
  const Rect& d = fit.destination;
  const int left = d.left + ScaleDown(reach.left, d.width, fit.picture.width);
  const int top = d.top + ScaleDown(reach.top, d.height, fit.picture.height);
  const int right = d.left + ScaleUp(reach.Right(), d.width, fit.picture.width);
  const int bottom = d.top + ScaleUp(reach.Bottom(), d.height, fit.picture.height);
  return Intersect({left, top, right - left, bottom - top}, d);
}

void DrawScaled(const Image16& source, const PictureFit& fit, Rect area, PixelRows32 out) {
  const Rect& d = fit.destination;
  const Rect inside = Intersect(area, d);
  const bool fits = fit.picture.width <= source.width && fit.picture.height <= source.height;
  for (int y = area.top; y < area.Bottom(); ++y) {
    std::uint32_t* row = out.first + static_cast<std::ptrdiff_t>(y - area.top) * out.pitch;
    if (inside.IsEmpty() || !fits || y < inside.top || y >= inside.Bottom()) std::fill_n(row, area.width, kOpaqueBlack);
  }
  if (inside.IsEmpty() || !fits) return;
  const int whole = std::max(1, std::min(d.width / fit.picture.width, d.height / fit.picture.height));
  const std::vector<Tap> columns =
      AxisTaps(fit.picture.width, d.width, whole, inside.left - d.left, inside.Right() - d.left);
  const std::vector<Tap> rows =
      AxisTaps(fit.picture.height, d.height, whole, inside.top - d.top, inside.Bottom() - d.top);
  ScaledRows scaled(source, columns);
  for (int y = inside.top; y < inside.Bottom(); ++y) {
    std::uint32_t* row = out.first + static_cast<std::ptrdiff_t>(y - area.top) * out.pitch;
    std::fill(row, row + (inside.left - area.left), kOpaqueBlack);
    std::fill(row + (inside.Right() - area.left), row + area.width, kOpaqueBlack);
    const Tap& t = rows[static_cast<std::size_t>(y - inside.top)];
    const std::vector<std::uint32_t>& upper = scaled.Row(t.first);
    const std::vector<std::uint32_t>& lower = scaled.Row(t.second);
    std::uint32_t* pixel = row + (inside.left - area.left);
    for (std::size_t i = 0; i < columns.size(); ++i) pixel[i] = kOpaqueBlack | Blend(upper[i], lower[i], t.weight);
  }
}

}  // namespace ombrel::previous_scaler
