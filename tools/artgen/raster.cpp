#include "tools/artgen/raster.h"

#include <libimagequant.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ui/rgb565.h"

namespace artgen {
namespace {

struct LiqAttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageDeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

liq_color ToLiq(std::uint32_t rgb) {
  return {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8), static_cast<unsigned char>(rgb),
          255};
}

void Check(liq_error error, const char* what) {
  if (error != LIQ_OK) throw std::runtime_error(std::string("libimagequant failed to ") + what);
}

// One run of the quantiser: a palette of at most `colours` entries that
// contains every `fixed` colour, and the image remapped onto it.
IndexedImage RunQuantiser(const RgbaImage& image, int colours, const std::vector<std::uint32_t>& fixed,
                          float dithering) {
  std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
  Check(liq_set_max_colors(attr.get(), colours), "set the palette size");
  Check(liq_set_speed(attr.get(), 1), "set the speed");
  std::unique_ptr<liq_image, LiqImageDeleter> input(
      liq_image_create_rgba(attr.get(), image.rgba.data(), image.width, image.height, 0));
  if (!input) throw std::runtime_error("libimagequant refused the image");
  for (const std::uint32_t c : fixed) Check(liq_image_add_fixed_color(input.get(), ToLiq(c)), "add a fixed colour");
  liq_result* raw = nullptr;
  Check(liq_image_quantize(input.get(), attr.get(), &raw), "build a palette");
  std::unique_ptr<liq_result, LiqResultDeleter> result(raw);
  Check(liq_set_dithering_level(result.get(), dithering), "set the dithering");
  IndexedImage out;
  out.width = image.width;
  out.height = image.height;
  out.indices.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  Check(liq_write_remapped_image(result.get(), input.get(), out.indices.data(), out.indices.size()), "remap");
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count; ++i) {
    const liq_color& c = palette->entries[i];
    out.palette.push_back(Pack(c.r, c.g, c.b));
  }
  return out;
}

}  // namespace

Canvas::Canvas(int width, int height, cairo_format_t format)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(format, width, height)),
      cr_(cairo_create(surface_.get())) {
  if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("Cairo could not create a canvas");
}

const std::uint8_t* Canvas::Data() const {
  cairo_surface_flush(surface_.get());
  return cairo_image_surface_get_data(surface_.get());
}

int Canvas::Stride() const { return cairo_image_surface_get_stride(surface_.get()); }

std::uint32_t RgbaImage::Rgb(int x, int y) const {
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return Pack(rgba[at], rgba[at + 1], rgba[at + 2]);
}

RgbaImage ToRgba(const Canvas& canvas) {
  RgbaImage image;
  image.width = canvas.Width();
  image.height = canvas.Height();
  image.rgba.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
  const std::uint8_t* data = canvas.Data();
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * canvas.Stride());
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      // Cairo stores premultiplied colour; undo it for the quantiser.
      const auto straight = [a](unsigned c) {
        return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255u + a / 2) / a));
      };
      image.rgba.push_back(straight((p >> 16) & 0xFF));
      image.rgba.push_back(straight((p >> 8) & 0xFF));
      image.rgba.push_back(straight(p & 0xFF));
      image.rgba.push_back(static_cast<std::uint8_t>(a));
    }
  }
  return image;
}

RgbaImage Crop(const RgbaImage& image, int left, int top, int width, int height) {
  RgbaImage out;
  out.width = width;
  out.height = height;
  for (int y = top; y < top + height; ++y) {
    const auto begin = image.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + left) * 4;
    out.rgba.insert(out.rgba.end(), begin, begin + static_cast<std::ptrdiff_t>(width) * 4);
  }
  return out;
}

std::uint32_t OnScreenGrid(std::uint32_t rgb) {
  const ui::Rgb888 c = ui::FromRgb565(ui::ToRgb565(
      static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)));
  return Pack(c.r, c.g, c.b);
}

IndexedImage Quantize(const RgbaImage& image, int colours, const std::vector<std::uint32_t>& fixed, float dithering) {
  // The first run finds the colours the picture needs. Snapped to the screen
  // grid they become the whole palette of the second run, which dithers
  // against exactly the colours the screen will show.
  const IndexedImage first = RunQuantiser(image, colours, fixed, 0.0f);
  std::vector<std::uint32_t> grid;
  for (const std::uint32_t c : first.palette) grid.push_back(OnScreenGrid(c));
  std::sort(grid.begin(), grid.end());
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
  IndexedImage out = RunQuantiser(image, static_cast<int>(grid.size()), grid, dithering);
  // The quantiser works in floating point; snapping again removes any
  // rounding it brought back into the palette.
  for (std::uint32_t& c : out.palette) c = OnScreenGrid(c);
  return out;
}

TrueColourImage DitherToScreenGrid(const Canvas& canvas) {
  const RgbaImage image = ToRgba(canvas);
  const int w = image.width, h = image.height;
  TrueColourImage out;
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  // Floyd-Steinberg error diffusion in integers, so every machine gets the
  // same bytes. (pixman's dithering is skipped on its fast path from 32 to 16
  // bits, which left the gradients banded.) Errors are kept in sixteenths of
  // an 8-bit step, for this row and the next, with one spare column either
  // side for the edges.
  const auto slot = [](int x, int channel) { return static_cast<std::size_t>((x + 1) * 3 + channel); };
  std::vector<int> thisRow(static_cast<std::size_t>(w + 2) * 3, 0), nextRow(thisRow.size(), 0);
  for (int y = 0; y < h; ++y) {
    // Serpentine order: alternate rows run right to left, which keeps the
    // error from drifting into diagonal streaks.
    const int step = y % 2 == 0 ? 1 : -1;
    std::fill(nextRow.begin(), nextRow.end(), 0);
    for (int i = 0; i < w; ++i) {
      const int x = step > 0 ? i : w - 1 - i;
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      int wanted[3];
      std::uint8_t level[3];
      for (int c = 0; c < 3; ++c) {
        wanted[c] = image.rgba[at * 4 + static_cast<std::size_t>(c)] * 16 + thisRow[slot(x, c)];
        level[c] = static_cast<std::uint8_t>(std::clamp((wanted[c] + 8) / 16, 0, 255));
      }
      const ui::Rgb888 shown = ui::FromRgb565(ui::ToRgb565(level[0], level[1], level[2]));
      const std::uint8_t shownChannels[3] = {shown.r, shown.g, shown.b};
      for (int c = 0; c < 3; ++c) {
        out.rgb[at * 3 + static_cast<std::size_t>(c)] = shownChannels[c];
        const int error = wanted[c] - shownChannels[c] * 16;
        thisRow[slot(x + step, c)] += error * 7 / 16;
        nextRow[slot(x - step, c)] += error * 3 / 16;
        nextRow[slot(x, c)] += error * 5 / 16;
        nextRow[slot(x + step, c)] += error / 16;
      }
    }
    std::swap(thisRow, nextRow);
  }
  return out;
}

std::vector<float> BlurredCoverage(const Canvas& mask, int radius) {
  const int w = mask.Width(), h = mask.Height();
  std::vector<float> a(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const std::uint8_t* data = mask.Data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      a[static_cast<std::size_t>(y * w + x)] = data[static_cast<std::ptrdiff_t>(y) * mask.Stride() + x] / 255.0f;
    }
  }
  std::vector<float> b(a.size());
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  // A box pass along one axis; `step` is 1 for rows and w for columns.
  const auto pass = [&](const std::vector<float>& in, std::vector<float>& out, int lines, int length, int lineStep,
                        int step) {
    for (int line = 0; line < lines; ++line) {
      for (int i = 0; i < length; ++i) {
        float sum = 0.0f;
        for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
          sum += in[static_cast<std::size_t>(line * lineStep + k * step)];
        }
        out[static_cast<std::size_t>(line * lineStep + i * step)] = sum * scale;
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    pass(a, b, h, w, w, 1);
    pass(b, a, w, h, 1, w);
  }
  return a;
}

}  // namespace artgen
