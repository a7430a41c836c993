/*
 * Parses BMP, ICO and CUR files held in memory into a Bitmap, an IconImage or a CursorShape, and
 * throws std::runtime_error for anything malformed or unsupported. ByteReader bounds-checks each
 * header read and puts the format's name in every message. ReadDibHeader checks the info header
 * that all three formats share; ReadBmpLayout and ReadIconDib add the container's own checks and
 * find the palette and the pixels. The public readers then walk image rows top-down, and FileRow
 * maps each one to its place in the file. Pixel bytes are read with the unchecked U8Raw, so the
 * layout readers Require every range those reads touch before they happen.
 */
#include "ui/resource_formats.h"

#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace ui {
namespace {

// No picture of this program comes near this; the limit keeps a hostile
// header from asking for gigabytes before the size check can refuse it.
constexpr int kMaxDimension = 16384;
// The BI_RGB compression value: uncompressed pixels.
constexpr std::uint32_t kBiRgb = 0;
// The size of a BITMAPINFOHEADER. Larger headers are accepted: only their first 40 bytes are read,
// and the palette starts after the header's stated size.
constexpr std::size_t kInfoHeaderSize = 40;

// Messages read as "BMP: the number of planes is not 1".
[[noreturn]] void Fail(const std::string& format, const std::string& what) {
  throw std::runtime_error(format + ": " + what);
}

// Little-endian reads that refuse to leave the file.
class ByteReader {
 public:
  ByteReader(std::span<const std::byte> bytes, std::string format) : bytes_(bytes), format_(std::move(format)) {}

  std::size_t Size() const { return bytes_.size(); }
  const std::string& Format() const { return format_; }

  // Checks the offset first, then compares the length with what is left, so the check never adds
  // offset and length. Offset 10, length 4 on a 12-byte file fails with "needs 14 bytes, has 12".
  void Require(std::size_t offset, std::size_t length, const char* what) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      Fail(format_, std::string("the file ends inside the ") + what + " (needs " + std::to_string(offset + length) +
                        " bytes, has " + std::to_string(bytes_.size()) + ")");
    }
  }
  std::uint8_t U8(std::size_t offset) const {
    Require(offset, 1, "header");
    return static_cast<std::uint8_t>(bytes_[offset]);
  }
  std::uint16_t U16(std::size_t offset) const {
    Require(offset, 2, "header");
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(U8Raw(offset) | (U8Raw(offset + 1) << 8));
  }
  std::uint32_t U32(std::size_t offset) const {
    Require(offset, 4, "header");
    return static_cast<std::uint32_t>(U8Raw(offset)) | (static_cast<std::uint32_t>(U8Raw(offset + 1)) << 8) |
           (static_cast<std::uint32_t>(U8Raw(offset + 2)) << 16) |
           (static_cast<std::uint32_t>(U8Raw(offset + 3)) << 24);
  }
  // Reinterprets the bits as two's complement: 0xFFFFFF80 gives -128. BMP heights use this sign
  // for top-down pictures.
  std::int32_t I32(std::size_t offset) const {
    const std::uint32_t u = U32(offset);
    std::int32_t s;
    std::memcpy(&s, &u, sizeof s);
    return s;
  }
  // No bounds check; the caller must have Required the range.
  std::uint8_t U8Raw(std::size_t offset) const { return static_cast<std::uint8_t>(bytes_[offset]); }

 private:
  std::span<const std::byte> bytes_;
  std::string format_;
};

// The part of a BITMAPINFOHEADER this program uses.
struct DibHeader {
  int width = 0;
  // The height of the image alone; for icons the header's count of mask rows has already been
  // divided out.
  int height = 0;  // always positive; see topDown
  bool topDown = false;
  int bitsPerPixel = 0;
  // Straight after the info header, at the offset plus the header's stated size.
  std::size_t paletteOffset = 0;
  // Zero above 8 bits per pixel, where no palette is read.
  std::size_t paletteSize = 0;
};

// Rows are padded to a multiple of 4 bytes. Width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes. Width 10 at 1 bit is 4 bytes.
std::size_t RowStride(int width, int bitsPerPixel) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32) * 4;
}

// Takes a 64-bit value so that a negative or very large header value compares correctly before it
// is narrowed to int.
void CheckDimension(const ByteReader& in, const char* name, std::int64_t value) {
  if (value < 1 || value > kMaxDimension) {
    Fail(in.Format(), std::string(name) + " " + std::to_string(value) + " is out of range (1 to " +
                          std::to_string(kMaxDimension) + ")");
  }
}

// Reads an info header at `offset`. `heightDivisor` is 2 for icons and
// pointer shapes, whose header counts the AND mask's rows as well.
DibHeader ReadDibHeader(const ByteReader& in, std::size_t offset, int heightDivisor) {
  const std::uint32_t headerSize = in.U32(offset);
  if (headerSize < kInfoHeaderSize) {
    Fail(in.Format(), "info header of " + std::to_string(headerSize) + " bytes is not supported (needs 40 or more)");
  }
  // The whole stated header must lie in the file before any field past its size is read.
  in.Require(offset, headerSize, "info header");
  DibHeader dib;
  // Read as 64-bit so that negating a height of -2147483648 cannot overflow.
  const std::int64_t width = in.I32(offset + 4);
  std::int64_t height = in.I32(offset + 8);
  dib.topDown = height < 0;
  if (dib.topDown) height = -height;
  // Icon and pointer images must be stored bottom-up.
  if (heightDivisor == 2 && dib.topDown) Fail(in.Format(), "a top-down image is not allowed here");
  // A stated height of 64 with divisor 2 gives a 32-row image; 65 is refused.
  if (height % heightDivisor != 0) {
    Fail(in.Format(), "image height " + std::to_string(height) + " does not hold an image and its mask");
  }
  height /= heightDivisor;
  CheckDimension(in, "width", width);
  CheckDimension(in, "height", height);
  dib.width = static_cast<int>(width);
  dib.height = static_cast<int>(height);
  if (in.U16(offset + 12) != 1) Fail(in.Format(), "the number of planes is not 1");
  dib.bitsPerPixel = in.U16(offset + 14);
  const std::uint32_t compression = in.U32(offset + 16);
  if (compression != kBiRgb) {
    Fail(in.Format(), "compression " + std::to_string(compression) + " is not supported (only uncompressed)");
  }
  dib.paletteOffset = offset + headerSize;
  // biClrUsed sits at offset 32, and 0 there means the full palette: 256 colours at 8 bits, 2 at 1
  // bit.
  if (dib.bitsPerPixel <= 8) {
    const std::uint32_t used = in.U32(offset + 32);
    const std::size_t maximum = std::size_t{1} << dib.bitsPerPixel;
    if (used > maximum) {
      Fail(in.Format(), "palette of " + std::to_string(used) + " colours is too large for " +
                            std::to_string(dib.bitsPerPixel) + " bits per pixel");
    }
    dib.paletteSize = used == 0 ? maximum : used;
  }
  return dib;
}

std::vector<std::uint32_t> ReadPalette(const ByteReader& in, const DibHeader& dib) {
  in.Require(dib.paletteOffset, dib.paletteSize * 4, "palette");
  std::vector<std::uint32_t> palette(dib.paletteSize);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Each entry is stored blue, green, red, reserved. A little-endian read gives 0xXXRRGGBB, and
    // the mask drops the reserved byte.
    palette[i] = in.U32(dib.paletteOffset + i * 4) & 0x00FFFFFFu;
  }
  return palette;
}

// The file row that holds image row `y` (top-down) of a picture.
std::size_t FileRow(const DibHeader& dib, int y) {
  // A bottom-up file stores the last image row first: with height 100, image row 0 is file row 99.
  return static_cast<std::size_t>(dib.topDown ? y : dib.height - 1 - y);
}

// Reads the palette index of pixel x in a 1-, 4- or 8-bit row and checks it.
std::uint8_t IndexAt(const ByteReader& in, std::size_t rowStart, int x, int bitsPerPixel, std::size_t paletteSize) {
  // Pixels are packed from the high bits of each byte. At 4 bits, x = 3 is bit 12: byte 1, shift 8
  // - 4 - 4 = 0, so the low nibble. At 8 bits the shift is always 0.
  const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bitsPerPixel);
  const std::uint8_t byte = in.U8Raw(rowStart + bit / 8);
  const int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
  const auto index = static_cast<std::uint8_t>((byte >> shift) & ((1u << bitsPerPixel) - 1));
  // The palette may hold fewer than 2^bitsPerPixel colours, so each index is checked against its
  // real size.
  if (index >= paletteSize) {
    Fail(in.Format(), "palette index " + std::to_string(index) + " lies outside the palette of " +
                          std::to_string(paletteSize) + " colours");
  }
  return index;
}

// Stored blue, green, red; returned as 0x00RRGGBB.
std::uint32_t Bgr24At(const ByteReader& in, std::size_t at) {
  return (static_cast<std::uint32_t>(in.U8Raw(at + 2)) << 16) | (static_cast<std::uint32_t>(in.U8Raw(at + 1)) << 8) |
         in.U8Raw(at);
}

// An icon or pointer image: its header, its XOR bitmap and its AND mask.
struct IconDib {
  DibHeader dib;
  std::vector<std::uint32_t> palette;
  // The XOR bitmap follows the palette, and the AND mask follows the XOR bitmap's rows.
  std::size_t xorOffset = 0;
  std::size_t andOffset = 0;
};

IconDib ReadIconDib(const ByteReader& in, std::uint16_t expectedType) {
  // The directory header: a reserved 0, then the type, 1 for icons and 2 for pointer shapes.
  if (in.U16(0) != 0 || in.U16(2) != expectedType) {
    Fail(in.Format(), expectedType == 1 ? "not an icon file (bad directory header)"
                                        : "not a pointer-shape file (bad directory header)");
  }
  // Only the first directory entry, at offset 6, is read.
  if (in.U16(4) == 0) Fail(in.Format(), "the file holds no image");
  const std::size_t entry = 6;
  // A width or height byte of 0 in the directory stands for 256.
  const int entryWidth = in.U8(entry) == 0 ? 256 : in.U8(entry);
  const int entryHeight = in.U8(entry + 1) == 0 ? 256 : in.U8(entry + 1);
  const std::size_t imageSize = in.U32(entry + 8);
  const std::size_t imageOffset = in.U32(entry + 12);
  in.Require(imageOffset, imageSize, "image");
  static constexpr std::array<std::uint8_t, 4> kPngSignature{0x89, 'P', 'N', 'G'};
  // An image that starts with the PNG signature is refused before its bytes are taken as an info
  // header.
  if (imageSize >= 4 && in.U8(imageOffset) == kPngSignature[0] && in.U8(imageOffset + 1) == kPngSignature[1] &&
      in.U8(imageOffset + 2) == kPngSignature[2] && in.U8(imageOffset + 3) == kPngSignature[3]) {
    Fail(in.Format(), "PNG-compressed images are not supported");
  }
  // The image's own bytes, so nothing past the directory's stated size is read.
  IconDib icon;
  // Divisor 2: the header's height counts the AND mask's rows as well as the image's.
  icon.dib = ReadDibHeader(in, imageOffset, 2);
  if (icon.dib.width != entryWidth || icon.dib.height != entryHeight) {
    Fail(in.Format(), "the directory says " + std::to_string(entryWidth) + "x" + std::to_string(entryHeight) +
                          " but the image is " + std::to_string(icon.dib.width) + "x" +
                          std::to_string(icon.dib.height));
  }
  icon.palette = ReadPalette(in, icon.dib);
  icon.xorOffset = icon.dib.paletteOffset + icon.dib.paletteSize * 4;
  // For 32x32 at 4 bits the XOR bitmap is 16-byte rows, 512 bytes in all; the AND mask that
  // follows is 4-byte rows, 128 bytes.
  icon.andOffset = icon.xorOffset + RowStride(icon.dib.width, icon.dib.bitsPerPixel) * icon.dib.height;
  const std::size_t end = icon.andOffset + RowStride(icon.dib.width, 1) * icon.dib.height;
  // Keeps every later raw read inside the bytes the directory assigns to the image.
  if (end > imageOffset + imageSize) {
    Fail(in.Format(), "the image's bitmaps need " + std::to_string(end - imageOffset) +
                          " bytes but the directory gives it " + std::to_string(imageSize));
  }
  return icon;
}

bool AndMaskBit(const ByteReader& in, const IconDib& icon, int x, int y) {
  const std::size_t row = icon.andOffset + FileRow(icon.dib, y) * RowStride(icon.dib.width, 1);
  // The most significant bit is the leftmost pixel; a set bit marks the pixel transparent.
  return ((in.U8Raw(row + static_cast<std::size_t>(x / 8)) >> (7 - x % 8)) & 1u) != 0;
}

}  // namespace

namespace {

// A BMP's header, checked: its pixel format, palette and where its pixels lie.
struct BmpLayout {
  DibHeader dib;
  std::vector<std::uint32_t> palette;
  std::size_t pixelOffset = 0;
  std::size_t stride = 0;
};

BmpLayout ReadBmpLayout(const ByteReader& in) {
  // A BMP's 14-byte file header starts with "BM"; the info header follows at offset 14.
  if (in.U8(0) != 'B' || in.U8(1) != 'M') Fail(in.Format(), "not a BMP file (no \"BM\" signature)");
  BmpLayout layout;
  // The file header's offset of the pixel data, which need not follow the palette directly.
  layout.pixelOffset = in.U32(10);
  layout.dib = ReadDibHeader(in, 14, 1);
  // The readers below handle only these two depths.
  if (layout.dib.bitsPerPixel != 8 && layout.dib.bitsPerPixel != 24) {
    Fail(in.Format(), std::to_string(layout.dib.bitsPerPixel) + " bits per pixel is not supported (only 8 and 24)");
  }
  if (layout.dib.bitsPerPixel == 8) layout.palette = ReadPalette(in, layout.dib);
  layout.stride = RowStride(layout.dib.width, layout.dib.bitsPerPixel);
  // Covers every row that the pixel loops read with U8Raw.
  in.Require(layout.pixelOffset, layout.stride * static_cast<std::size_t>(layout.dib.height), "pixel data");
  return layout;
}

}  // namespace

Bitmap ReadBmp(std::span<const std::byte> file) {
  const ByteReader in(file, "BMP");
  const BmpLayout layout = ReadBmpLayout(in);
  const DibHeader& dib = layout.dib;
  Bitmap bitmap;
  bitmap.width = dib.width;
  bitmap.height = dib.height;
  bitmap.bitsPerPixel = dib.bitsPerPixel;
  bitmap.palette = layout.palette;
  // The pixels hold one palette index per pixel at 8 bits, or red, green and blue bytes at 24
  // bits.
  const std::size_t bytesPerPixel = static_cast<std::size_t>(dib.bitsPerPixel / 8);
  bitmap.pixels.resize(static_cast<std::size_t>(dib.width) * static_cast<std::size_t>(dib.height) * bytesPerPixel);
  auto out = bitmap.pixels.begin();
  for (int y = 0; y < dib.height; ++y) {
    const std::size_t row = layout.pixelOffset + FileRow(dib, y) * layout.stride;
    for (int x = 0; x < dib.width; ++x) {
      if (dib.bitsPerPixel == 8) {
        *out++ = IndexAt(in, row, x, 8, bitmap.palette.size());
      } else {
        const std::uint32_t rgb = Bgr24At(in, row + static_cast<std::size_t>(x) * 3);
        *out++ = static_cast<std::uint8_t>(rgb >> 16);
        *out++ = static_cast<std::uint8_t>(rgb >> 8);
        *out++ = static_cast<std::uint8_t>(rgb);
      }
    }
  }
  return bitmap;
}

// Calls `size` once before any row, then `row` once per image row, top-down, with colours as
// 0x00RRGGBB. The same buffer is reused for each row, so the span holds only for the length of the
// call.
void ReadBmpRows(std::span<const std::byte> file, const std::function<void(int width, int height)>& size,
                 const std::function<void(int y, std::span<const std::uint32_t> rgb)>& row) {
  const ByteReader in(file, "BMP");
  const BmpLayout layout = ReadBmpLayout(in);
  const DibHeader& dib = layout.dib;
  size(dib.width, dib.height);
  std::vector<std::uint32_t> colours(static_cast<std::size_t>(dib.width));
  for (int y = 0; y < dib.height; ++y) {
    const std::size_t at = layout.pixelOffset + FileRow(dib, y) * layout.stride;
    for (int x = 0; x < dib.width; ++x) {
      colours[static_cast<std::size_t>(x)] = dib.bitsPerPixel == 8
                                                 ? layout.palette[IndexAt(in, at, x, 8, layout.palette.size())]
                                                 : Bgr24At(in, at + static_cast<std::size_t>(x) * 3);
    }
    row(y, colours);
  }
}

CursorShape ReadCur(std::span<const std::byte> file) {
  const ByteReader in(file, "CUR");
  // Type 2: a pointer-shape file.
  const IconDib icon = ReadIconDib(in, 2);
  if (icon.dib.bitsPerPixel != 1) {
    Fail(in.Format(), std::to_string(icon.dib.bitsPerPixel) + " bits per pixel is not supported (only monochrome)");
  }
  if (icon.palette.size() != 2) Fail(in.Format(), "a monochrome image needs a palette of two colours");
  // Exact comparisons hold because ReadPalette has already cleared the reserved byte.
  const auto isWhite = [&](std::uint32_t c) { return c == 0xFFFFFFu; };
  const auto isBlack = [&](std::uint32_t c) { return c == 0u; };
  // Either palette order is accepted: the XOR bit is taken from the pixel's colour, not from its
  // index.
  if (!((isBlack(icon.palette[0]) && isWhite(icon.palette[1])) ||
        (isWhite(icon.palette[0]) && isBlack(icon.palette[1])))) {
    Fail(in.Format(), "the palette's two colours are not black and white");
  }
  CursorShape shape;
  shape.width = icon.dib.width;
  shape.height = icon.dib.height;
  const std::size_t entry = 6;
  // In a pointer-shape directory entry, the fields an icon uses for planes and bit count hold the
  // hot spot.
  shape.hotX = in.U16(entry + 4);
  shape.hotY = in.U16(entry + 6);
  if (shape.hotX >= shape.width || shape.hotY >= shape.height) {
    Fail(in.Format(),
         "hot spot (" + std::to_string(shape.hotX) + "," + std::to_string(shape.hotY) + ") lies outside the shape");
  }
  const std::size_t rowBytes = static_cast<std::size_t>(shape.RowBytes());
  // The masks are packed at shape.RowBytes() per row, top-down, and not in the file's
  // 4-byte-padded bottom-up rows.
  shape.andMask.assign(rowBytes * static_cast<std::size_t>(shape.height), 0);
  shape.xorMask.assign(rowBytes * static_cast<std::size_t>(shape.height), 0);
  const std::size_t stride = RowStride(shape.width, 1);
  for (int y = 0; y < shape.height; ++y) {
    const std::size_t xorRow = icon.xorOffset + FileRow(icon.dib, y) * stride;
    for (int x = 0; x < shape.width; ++x) {
      const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
      const std::size_t at = static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8);
      if (AndMaskBit(in, icon, x, y)) shape.andMask[at] |= bit;
      if (isWhite(icon.palette[IndexAt(in, xorRow, x, 1, 2)])) shape.xorMask[at] |= bit;
    }
  }
  return shape;
}

IconImage ReadIco(std::span<const std::byte> file) {
  const ByteReader in(file, "ICO");
  const IconDib icon = ReadIconDib(in, 1);
  const int bpp = icon.dib.bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) {
    Fail(in.Format(), std::to_string(bpp) + " bits per pixel is not supported (only 1, 4, 8 and 24)");
  }
  IconImage image;
  image.width = icon.dib.width;
  image.height = icon.dib.height;
  image.bitsPerPixel = bpp;
  image.argb.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  const std::size_t stride = RowStride(image.width, bpp);
  auto out = image.argb.begin();
  for (int y = 0; y < image.height; ++y) {
    const std::size_t row = icon.xorOffset + FileRow(icon.dib, y) * stride;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = bpp == 24 ? Bgr24At(in, row + static_cast<std::size_t>(x) * 3)
                                          : icon.palette[IndexAt(in, row, x, bpp, icon.palette.size())];
      *out++ = AndMaskBit(in, icon, x, y) ? 0u : (0xFF000000u | rgb);
    }
  }
  return image;
}

}  // namespace ui
