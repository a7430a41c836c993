// Pixel buffers, the Cairo canvas the artwork is drawn on, and the steps that
// turn a drawing into what the program stores: a 256-colour picture or a
// true-colour picture, both already on the 16-bit screen's colour grid.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace artgen {

struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, CairoDeleter>;

// An image surface with a drawing context on it. Format ARGB32 for colour,
// A8 for masks.
class Canvas {
 public:
  Canvas(int width, int height, cairo_format_t format = CAIRO_FORMAT_ARGB32);
  cairo_t* Cr() const { return cr_.get(); }
  cairo_surface_t* Surface() const { return surface_.get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Finishes drawing and returns the raw rows (premultiplied for ARGB32).
  const std::uint8_t* Data() const;
  int Stride() const;

 private:
  int width_, height_;
  SurfacePtr surface_;
  ContextPtr cr_;
};

// Straight (not premultiplied) 8-bit RGBA, rows top-down, no padding.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  std::uint32_t Rgb(int x, int y) const;  // 0x00RRGGBB
};

RgbaImage ToRgba(const Canvas& canvas);
RgbaImage Crop(const RgbaImage& image, int left, int top, int width, int height);

// A 256-colour picture: 0x00RRGGBB palette, one index per pixel.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> indices;

  std::uint32_t Rgb(int x, int y) const { return palette[indices[static_cast<std::size_t>(y * width + x)]]; }
};

// A true-colour picture, R, G, B per pixel.
struct TrueColourImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Snaps a colour to the nearest one the 16-bit screen shows exactly.
std::uint32_t OnScreenGrid(std::uint32_t rgb);

// Reduces an image to at most `colours` palette entries, all on the screen's
// colour grid, with error-diffusion dithering so gradients do not band.
// `fixed` colours (already on the grid) are kept in the palette as they are.
IndexedImage Quantize(const RgbaImage& image, int colours, const std::vector<std::uint32_t>& fixed = {},
                      float dithering = 1.0f);

// Dithers a true-colour drawing onto the screen's 5-6-5 grid, so that the
// program's plain conversion shows it without banding.
TrueColourImage DitherToScreenGrid(const Canvas& canvas);

// Blurs an 8-bit coverage mask (A8 canvas) with three box passes of the given
// radius, which together reach 3 * radius pixels and look like a Gaussian.
std::vector<float> BlurredCoverage(const Canvas& mask, int radius);

}  // namespace artgen
