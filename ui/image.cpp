/*
 * Converts pictures to 16-bit RGB565 images and draws into them: palette and 24-bit bitmaps and
 * BMP files become Image16, Fill paints a rectangle and Blit copies a picture, both clipped to the
 * target.
 */
#include "ui/image.h"

#include <algorithm>
#include <stdexcept>

#include "ui/rgb565.h"

namespace ui {

Image16 ToImage16(const Bitmap& bitmap) {
  Image16 image(bitmap.width, bitmap.height);
  const std::size_t count = image.pixels.size();
  if (bitmap.bitsPerPixel == 8) {
    // Palette entries hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; entries past
    // the end of the palette stay 0, so an index beyond it gives black instead of reading outside.
    std::vector<std::uint16_t> lookup(256, 0);
    for (std::size_t i = 0; i < bitmap.palette.size() && i < lookup.size(); ++i) {
      const std::uint32_t c = bitmap.palette[i];
      lookup[i] =
          ToRgb565(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c));
    }
    if (bitmap.pixels.size() < count) throw std::runtime_error("The picture has fewer pixels than its size says.");
    for (std::size_t i = 0; i < count; ++i) image.pixels[i] = lookup[bitmap.pixels[i]];
  } else if (bitmap.bitsPerPixel == 24) {
    if (bitmap.pixels.size() < count * 3) throw std::runtime_error("The picture has fewer pixels than its size says.");
    for (std::size_t i = 0; i < count; ++i) {
      // Three bytes per pixel, in red, green, blue order.
      const std::uint8_t* rgb = &bitmap.pixels[i * 3];
      image.pixels[i] = ToRgb565(rgb[0], rgb[1], rgb[2]);
    }
  } else {
    throw std::runtime_error("Only 8-bit and 24-bit pictures can be shown.");
  }
  return image;
}

Image16 DecodeBmpToImage16(std::span<const std::byte> file) {
  Image16 image;
  // Rows are written into the image the size callback made, so they rely on that callback coming
  // first.
  ReadBmpRows(
      file, [&](int width, int height) { image = Image16(width, height); },
      [&](int y, std::span<const std::uint32_t> rgb) {
        std::uint16_t* out = image.Row(y);
        for (const std::uint32_t c : rgb) {
          *out++ = ToRgb565(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                            static_cast<std::uint8_t>(c));
        }
      });
  return image;
}

void Fill(Image16& target, Rect area, std::uint16_t colour) {
  const Rect r = Intersect(area, Rect{0, 0, target.width, target.height});
  for (int y = r.top; y < r.Bottom(); ++y) std::fill_n(target.Row(y) + r.left, r.width, colour);
}

void Blit(Image16& target, const Image16& picture, Point origin, Rect clip) {
  Rect r = Intersect(clip, Rect{0, 0, target.width, target.height});
  // The drawn area is the clip, the target and the picture placed at origin, all intersected; a
  // 10x10 picture at (-3,0) fills target columns 0 to 6 from picture columns 3 to 9.
  r = Intersect(r, Rect{origin.x, origin.y, picture.width, picture.height});
  for (int y = r.top; y < r.Bottom(); ++y) {
    const std::uint16_t* from = picture.Row(y - origin.y) + (r.left - origin.x);
    std::copy_n(from, r.width, target.Row(y) + r.left);
  }
}

}  // namespace ui
