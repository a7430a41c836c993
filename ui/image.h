// A picture in the screen's 16-bit format, and the conversion of decoded
// picture files into it.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/geometry.h"
#include "ui/resource_formats.h"

namespace ui {

struct Image16 {
  int width = 0, height = 0;
  std::vector<std::uint16_t> pixels;  // rows top-down, RGB565

  Image16() = default;
  Image16(int w, int h, std::uint16_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  Size Extent() const { return {width, height}; }
  std::uint16_t At(int x, int y) const { return pixels[Index(x, y)]; }
  std::uint16_t& At(int x, int y) { return pixels[Index(x, y)]; }
  std::uint16_t* Row(int y) { return pixels.data() + Index(0, y); }
  const std::uint16_t* Row(int y) const { return pixels.data() + Index(0, y); }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  }
};

// Converts an 8-bit (palette) or 24-bit picture to the screen format.
Image16 ToImage16(const Bitmap& bitmap);

// Fills the part of `area` that lies inside the image.
void Fill(Image16& target, Rect area, std::uint16_t colour);

// Copies `picture` opaque and unscaled with its top-left at `origin`, only
// where it falls inside `clip` (and inside the target).
void Blit(Image16& target, const Image16& picture, Point origin, Rect clip);

}  // namespace ui
