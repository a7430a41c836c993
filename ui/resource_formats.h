// Readers for the three Windows file formats the program carries its artwork
// in: uncompressed BMP pictures, monochrome CUR pointer shapes and ICO icons.
// They take the whole file as bytes and return plain pixel data; any file that
// is malformed, truncated or of an unsupported kind throws std::runtime_error
// with a message naming the fault, and no byte outside the span is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ui {

// A decoded .bmp picture.
struct Bitmap {
  int width = 0, height = 0;
  int bitsPerPixel = 0;                // 8 or 24
  std::vector<std::uint32_t> palette;  // 8 bits only: 0x00RRGGBB, up to 256 entries
  std::vector<std::uint8_t> pixels;    // rows top-down; 8 bits: one palette index per
                                       // pixel; 24 bits: R, G, B per pixel
};

// Reads an uncompressed 8-bit (palette) or 24-bit BMP with a 40-byte or larger
// info header, stored bottom-up or top-down. Every palette index must lie
// inside the palette.
Bitmap ReadBmp(std::span<const std::byte> file);

// Reads the same BMPs as ReadBmp without keeping a decoded copy: `size` gets
// the picture's size first, then `row` each row from the top as colours
// (0x00RRGGBB), in a buffer that is reused for the next row.
void ReadBmpRows(std::span<const std::byte> file, const std::function<void(int width, int height)>& size,
                 const std::function<void(int y, std::span<const std::uint32_t> rgb)>& row);

// A decoded monochrome .cur pointer shape.
struct CursorShape {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  // One bit per pixel, rows top-down, most significant bit first,
  // (width + 7) / 8 bytes per row. With the Windows meaning: and 1, xor 0 is
  // transparent; and 0 shows black (xor 0) or white (xor 1); and 1, xor 1
  // inverts the screen.
  std::vector<std::uint8_t> andMask, xorMask;

  int RowBytes() const { return (width + 7) / 8; }
  bool AndBit(int x, int y) const { return Bit(andMask, x, y); }
  bool XorBit(int x, int y) const { return Bit(xorMask, x, y); }

 private:
  bool Bit(const std::vector<std::uint8_t>& mask, int x, int y) const {
    const auto byte =
        mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(RowBytes()) + static_cast<std::size_t>(x / 8)];
    return ((byte >> (7 - x % 8)) & 1u) != 0;
  }
};

// Reads the first image of a .cur file, which must be a 1-bit image whose two
// palette colours are black and white (in either order).
CursorShape ReadCur(std::span<const std::byte> file);

// A decoded .ico image.
struct IconImage {
  int width = 0, height = 0, bitsPerPixel = 0;
  std::vector<std::uint32_t> argb;  // top-down, 0xAARRGGBB; alpha 0 where the AND mask is set
};

// Reads the first image of an .ico file: a 1-, 4- or 8-bit palette image or a
// 24-bit image with its AND mask (PNG-compressed images are rejected).
IconImage ReadIco(std::span<const std::byte> file);

}  // namespace ui
