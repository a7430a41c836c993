#include "ui/picture_scaling.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "ui/rgb565.h"

namespace ui {
namespace {

// Floor division for a positive divisor.
constexpr std::int64_t FloorDiv(std::int64_t n, std::int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// Floor and ceiling of n * mul / div for non-negative values.
constexpr int ScaleDown(std::int64_t n, std::int64_t mul, std::int64_t div) { return static_cast<int>(n * mul / div); }
constexpr int ScaleUp(std::int64_t n, std::int64_t mul, std::int64_t div) {
  return static_cast<int>((n * mul + div - 1) / div);
}

// One window pixel's view of the picture along one axis: the two picture
// pixels it takes its colour from, and how much of the second (0 to 256).
struct Tap {
  int first = 0, second = 0;
  std::uint32_t weight = 0;
};

// The taps of window positions [from, to) of a `scaled`-long run showing a
// `length`-long run of the picture. Window pixel o covers the stretch
// [o, o + 1) * length / scaled of the picture: inside one picture pixel it
// shows that pixel alone; across the border of two it takes the second by the
// share of its width that lies beyond the border. So a picture shown at least
// its own size is blended only where two of its pixels meet. Shown smaller,
// a window pixel spans more than two, and blends the two about its centre.
std::vector<Tap> AxisTaps(int length, int scaled, int from, int to) {
  std::vector<Tap> taps;
  taps.reserve(static_cast<std::size_t>(std::max(0, to - from)));
  const std::int64_t l = length, s = scaled;
  for (int o = from; o < to; ++o) {
    Tap tap;
    if (scaled >= length) {
      // In units of 1 / scaled of a picture pixel: the window pixel starts at
      // o * length and is `length` wide.
      const std::int64_t end = (o + 1) * l;
      tap.first = static_cast<int>(o * l / s);
      tap.second = tap.first;
      const std::int64_t border = (tap.first + 1) * s;
      if (end > border) {
        tap.second = tap.first + 1;
        tap.weight = static_cast<std::uint32_t>(((end - border) * 256 + l / 2) / l);
      }
    } else {
      // The centre, half a pixel back: (o + 1/2) * length / scaled - 1/2,
      // as a fraction over 2 * scaled.
      const std::int64_t numerator = (2 * std::int64_t{o} + 1) * l - s;
      const std::int64_t before = FloorDiv(numerator, 2 * s);
      const std::int64_t remainder = numerator - before * 2 * s;
      tap.first = static_cast<int>(std::clamp<std::int64_t>(before, 0, l - 1));
      tap.second = static_cast<int>(std::clamp<std::int64_t>(before + 1, 0, l - 1));
      if (tap.first != tap.second) tap.weight = static_cast<std::uint32_t>((remainder * 256 + s) / (2 * s));
    }
    taps.push_back(tap);
  }
  return taps;
}

// The window positions [first, last) of a `scaled`-long run whose colour a
// change of picture positions [from, to) can reach: those that cover any of
// them, and where the picture is shown smaller, those whose blend takes in a
// neighbour of them too.
std::pair<int, int> AxisReach(int length, int scaled, int from, int to) {
  if (scaled < length) {
    from = std::max(0, from - 1);
    to = std::min(length, to + 1);
  }
  return {ScaleDown(from, scaled, length), ScaleUp(to, scaled, length)};
}

constexpr std::uint32_t Widen(std::uint16_t pixel) {
  const Rgb888 c = FromRgb565(pixel);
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

PictureFit FitPicture(Size picture, Size window) {
  PictureFit fit{picture, window, {}};
  if (picture.width <= 0 || picture.height <= 0 || window.width <= 0 || window.height <= 0) return fit;
  int width = window.width, height = window.height;
  if (std::int64_t{window.width} * picture.height <= std::int64_t{window.height} * picture.width)
    height = ScaleDown(window.width, picture.height, picture.width);
  else
    width = ScaleDown(window.height, picture.width, picture.height);
  fit.destination = {(window.width - width) / 2, (window.height - height) / 2, width, height};
  return fit;
}

std::optional<Point> WindowToPicture(const PictureFit& fit, Point window) {
  const Rect& d = fit.destination;
  if (!d.Contains(window)) return std::nullopt;
  // The picture pixel that holds the window pixel's centre.
  return Point{ScaleDown(2 * (window.x - d.left) + 1, fit.picture.width, 2 * std::int64_t{d.width}),
               ScaleDown(2 * (window.y - d.top) + 1, fit.picture.height, 2 * std::int64_t{d.height})};
}

Point NearestPicturePixel(const PictureFit& fit, Point window) {
  const Rect& d = fit.destination;
  if (d.IsEmpty()) return {0, 0};
  const Point inside{std::clamp(window.x, d.left, d.Right() - 1), std::clamp(window.y, d.top, d.Bottom() - 1)};
  return WindowToPicture(fit, inside).value_or(Point{0, 0});
}

Point PointerInPicture(const PictureFit& fit, PlatformEvent::Type type, Point window) {
  if (type == PlatformEvent::Type::PointerMove) return NearestPicturePixel(fit, window);
  return WindowToPicture(fit, window).value_or(kOffWindow);
}

Rect PictureToWindow(const PictureFit& fit, Rect area) {
  const Rect changed = Intersect(area, {0, 0, fit.picture.width, fit.picture.height});
  if (changed.IsEmpty()) return {};
  const Rect& d = fit.destination;
  const auto [left, right] = AxisReach(fit.picture.width, d.width, changed.left, changed.Right());
  const auto [top, bottom] = AxisReach(fit.picture.height, d.height, changed.top, changed.Bottom());
  return Intersect({d.left + left, d.top + top, right - left, bottom - top}, d);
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
  const std::vector<Tap> columns = AxisTaps(fit.picture.width, d.width, inside.left - d.left, inside.Right() - d.left);
  const std::vector<Tap> rows = AxisTaps(fit.picture.height, d.height, inside.top - d.top, inside.Bottom() - d.top);
  ScaledRows scaled(source, columns);
  for (int y = inside.top; y < inside.Bottom(); ++y) {
    std::uint32_t* row = out.first + static_cast<std::ptrdiff_t>(y - area.top) * out.pitch;
    std::fill(row, row + (inside.left - area.left), kOpaqueBlack);
    std::fill(row + (inside.Right() - area.left), row + area.width, kOpaqueBlack);
    const Tap& t = rows[static_cast<std::size_t>(y - inside.top)];
    const std::vector<std::uint32_t>& upper = scaled.Row(t.first);
    const std::vector<std::uint32_t>& lower = scaled.Row(t.second);
    std::uint32_t* pixel = row + (inside.left - area.left);
    if (t.weight == 0) {
      for (std::size_t i = 0; i < columns.size(); ++i) pixel[i] = kOpaqueBlack | upper[i];
      continue;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) pixel[i] = kOpaqueBlack | Blend(upper[i], lower[i], t.weight);
  }
}

int PointerScale(const PictureFit& fit) {
  if (fit.picture.width <= 0 || fit.picture.height <= 0) return 1;
  const Rect& d = fit.destination;
  return std::max(1, std::min(d.width / fit.picture.width, d.height / fit.picture.height));
}

CursorShape ScaleCursor(const CursorShape& shape, int times) {
  if (times <= 1) return shape;
  CursorShape scaled;
  scaled.width = shape.width * times;
  scaled.height = shape.height * times;
  // The middle of the repeated hot-spot pixel, so that the pointer's place
  // maps back to the hot-spot pixel of the picture-sized shape.
  scaled.hotX = shape.hotX * times + times / 2;
  scaled.hotY = shape.hotY * times + times / 2;
  const std::size_t bytes = static_cast<std::size_t>(scaled.RowBytes()) * static_cast<std::size_t>(scaled.height);
  // Transparent where nothing is set: and 1, xor 0.
  scaled.andMask.assign(bytes, 0xFF);
  scaled.xorMask.assign(bytes, 0x00);
  const auto set = [&](std::vector<std::uint8_t>& mask, int x, int y, bool bit) {
    std::uint8_t& byte = mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(scaled.RowBytes()) +
                              static_cast<std::size_t>(x / 8)];
    const auto flag = static_cast<std::uint8_t>(0x80U >> (x % 8));
    byte = static_cast<std::uint8_t>(bit ? (byte | flag) : (byte & ~flag));
  };
  for (int y = 0; y < scaled.height; ++y) {
    for (int x = 0; x < scaled.width; ++x) {
      set(scaled.andMask, x, y, shape.AndBit(x / times, y / times));
      set(scaled.xorMask, x, y, shape.XorBit(x / times, y / times));
    }
  }
  return scaled;
}

Size DesktopWindowSize(Size picture, Size usable) {
  // The room a window's frame takes (its title bar and edges), and a little
  // of the desktop around it.
  constexpr Size kFrameRoom{32, 64};
  if (picture.width <= 0 || picture.height <= 0) return picture;
  const int times = std::max(1, std::min((usable.width - kFrameRoom.width) / picture.width,
                                         (usable.height - kFrameRoom.height) / picture.height));
  return {picture.width * times, picture.height * times};
}

}  // namespace ui
