// A picture in the screen's 16-bit format, and the conversion of decoded
// picture files into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// Decodes an 8-bit or 24-bit BMP file straight into the screen format, with
// no decoded copy of the file on the way; the same pixels as
// ToImage16(ReadBmp(file)).
Image16 DecodeBmpToImage16(std::span<const std::byte> file);

// A BMP picture file that is decoded into the screen format only when it is
// first drawn, and then kept. Pictures that start hidden (a title screen, the
// credits, the highlights) cost nothing until they are shown: neither their
// decoded pixels nor the pages of the file itself. The file must outlive it.
class PictureFile {
 public:
  explicit PictureFile(std::span<const std::byte> bmp) : file_(bmp) {}

  // The decoded picture; a file that is not a picture we can show throws
  // std::runtime_error, as ReadBmp does.
  const Image16& Decoded() const {
    if (!image_) image_ = DecodeBmpToImage16(file_);
    return *image_;
  }
  bool IsDecoded() const { return image_.has_value(); }

 private:
  std::span<const std::byte> file_;
  mutable std::optional<Image16> image_;
};

// Fills the part of `area` that lies inside the image.
void Fill(Image16& target, Rect area, std::uint16_t colour);

// Copies `picture` opaque and unscaled with its top-left at `origin`, only
// where it falls inside `clip` (and inside the target).
void Blit(Image16& target, const Image16& picture, Point origin, Rect clip);

}  // namespace ui
