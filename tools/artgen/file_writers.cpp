/*
 * Turns indexed and true-colour images and pointer shapes into the bytes of BMP, CUR and ICO
 * files, and writes those bytes to disk. Each encoder works out its sizes first, so the header
 * fields agree with the bytes that follow. It then appends fields in exact file order through a
 * LittleEndian writer: directory or file header, info header, palette, then pixel rows bottom-up,
 * written directly or through PackedRows.
 */
#include "tools/artgen/file_writers.h"

#include <fstream>
#include <stdexcept>

namespace artgen {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

// Appends each value least significant byte first; it holds a reference to the buffer, so the
// buffer must outlive it.
class LittleEndian {
 public:
  explicit LittleEndian(Bytes& out) : out_(out) {}
  void U8(unsigned v) { out_.push_back(static_cast<std::byte>(v & 0xFF)); }
  void U16(unsigned v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Pad(std::size_t count) { out_.insert(out_.end(), count, std::byte{0}); }

 private:
  Bytes& out_;
};

// Bytes per row, rounded up to a multiple of four. Example: width 13 at 24 bits is 312 bits, (312
// + 31) / 32 = 10 words, so 40 bytes: 39 of pixels and 1 of padding.
std::size_t Stride(int width, int bitsPerPixel) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 31) / 32) * 4;
}

// BITMAPFILEHEADER: the signature, the file size and where the pixels start.
void FileHeader(LittleEndian& w, std::size_t pixelOffset, std::size_t imageBytes) {
  w.U8('B');
  w.U8('M');
  w.U32(static_cast<std::uint32_t>(pixelOffset + imageBytes));
  // The two reserved 16-bit fields, both zero.
  w.U32(0);
  w.U32(static_cast<std::uint32_t>(pixelOffset));
}

// BITMAPINFOHEADER; `rows` is twice the height for icons and pointer shapes.
void InfoHeader(LittleEndian& w, int width, int rows, int bitsPerPixel, std::size_t imageBytes, unsigned colours) {
  w.U32(kInfoHeaderSize);
  w.U32(static_cast<std::uint32_t>(width));
  w.U32(static_cast<std::uint32_t>(rows));
  w.U16(1);
  w.U16(static_cast<unsigned>(bitsPerPixel));
  w.U32(0);  // uncompressed
  w.U32(static_cast<std::uint32_t>(imageBytes));
  w.U32(3780);  // 96 pixels per inch, in pixels per metre
  w.U32(3780);
  w.U32(colours);
  // Zero important colours means every palette entry counts.
  w.U32(0);
}

void Palette(LittleEndian& w, const std::vector<std::uint32_t>& palette, std::size_t entries) {
  for (std::size_t i = 0; i < entries; ++i) {
    // Slots past the palette's end are filled with zero, so exactly `entries` slots are always
    // written, as the pixel offset assumes. Low byte first, so 0xRRGGBB lands as blue, green, red,
    // then a zero byte.
    const std::uint32_t c = i < palette.size() ? palette[i] : 0;
    w.U8(c);
    w.U8(c >> 8);
    w.U8(c >> 16);
    w.U8(0);
  }
}

// Packs rows of 1- or 4-bit values bottom-up; `value(x, y)` gives each pixel.
template <typename Value>
void PackedRows(Bytes& out, int width, int height, int bitsPerPixel, Value value) {
  const std::size_t stride = Stride(width, bitsPerPixel);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const int bit = x * bitsPerPixel;
      // The first pixel goes in the high bits. For 4 bits, x = 0 shifts by 4 and x = 1 by 0,
      // sharing byte 0; for 1 bit, x = 0 shifts by 7. Values must fit in `bitsPerPixel` bits or
      // they spill into their neighbours.
      row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(value(x, y) << (8 - bitsPerPixel - bit % 8));
    }
    for (const std::uint8_t b : row) out.push_back(static_cast<std::byte>(b));
  }
}

// ICONDIR and its one ICONDIRENTRY; for pointer shapes the two middle fields
// hold the hot spot.
void Directory(LittleEndian& w, unsigned type, int width, int height, unsigned colours, unsigned field4,
               unsigned field6, std::size_t imageBytes) {
  w.U16(0);
  w.U16(type);
  w.U16(1);
  // Only the low byte is kept, so a size of 256 is written as 0.
  w.U8(static_cast<unsigned>(width));
  w.U8(static_cast<unsigned>(height));
  w.U8(colours);
  w.U8(0);
  w.U16(field4);
  w.U16(field6);
  w.U32(static_cast<std::uint32_t>(imageBytes));
  // The pixel data starts after the 6-byte directory and its single 16-byte entry.
  w.U32(6 + 16);
}

}  // namespace

Bytes EncodeBmp(const IndexedImage& image) {
  if (image.palette.size() > 256) throw std::logic_error("an 8-bit picture with more than 256 colours");
  const std::size_t stride = Stride(image.width, 8);
  // Room for 256 palette entries is always reserved; Palette pads shorter palettes to match.
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + 256 * 4;
  const std::size_t imageBytes = stride * static_cast<std::size_t>(image.height);
  Bytes out;
  LittleEndian w(out);
  FileHeader(w, offset, imageBytes);
  InfoHeader(w, image.width, image.height, 8, imageBytes, 256);
  Palette(w, image.palette, 256);
  // `indices` is stored top row first, so this loop reverses it into BMP's bottom-up order.
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) w.U8(image.indices[static_cast<std::size_t>(y * image.width + x)]);
    w.Pad(stride - static_cast<std::size_t>(image.width));
  }
  return out;
}

Bytes EncodeBmp(const TrueColourImage& image) {
  const std::size_t stride = Stride(image.width, 24);
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;
  const std::size_t imageBytes = stride * static_cast<std::size_t>(image.height);
  Bytes out;
  LittleEndian w(out);
  FileHeader(w, offset, imageBytes);
  InfoHeader(w, image.width, image.height, 24, imageBytes, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * image.width + x) * 3;
      // `rgb` holds red, green, blue; BMP wants blue, green, red.
      w.U8(image.rgb[at + 2]);
      w.U8(image.rgb[at + 1]);
      w.U8(image.rgb[at]);
    }
    w.Pad(stride - static_cast<std::size_t>(image.width) * 3);
  }
  return out;
}

Bytes EncodeCur(const ui::CursorShape& shape) {
  const std::size_t maskBytes = Stride(shape.width, 1) * static_cast<std::size_t>(shape.height);
  // Info header, the two-entry palette, then the XOR and AND bitmaps of `maskBytes` each.
  const std::size_t imageBytes = kInfoHeaderSize + 2 * 4 + 2 * maskBytes;
  Bytes out;
  LittleEndian w(out);
  Directory(w, 2, shape.width, shape.height, 2, static_cast<unsigned>(shape.hotX), static_cast<unsigned>(shape.hotY),
            imageBytes);
  // The doubled height spans both bitmaps.
  InfoHeader(w, shape.width, shape.height * 2, 1, 2 * maskBytes, 2);
  Palette(w, {0x000000u, 0xFFFFFFu}, 2);
  // The XOR bitmap must come before the AND mask.
  PackedRows(out, shape.width, shape.height, 1, [&](int x, int y) { return shape.XorBit(x, y) ? 1u : 0u; });
  PackedRows(out, shape.width, shape.height, 1, [&](int x, int y) { return shape.AndBit(x, y) ? 1u : 0u; });
  return out;
}

Bytes EncodeIco(const IndexedImage& image, const std::vector<bool>& transparent) {
  if (image.palette.size() > 16) throw std::logic_error("a 16-colour icon with more than 16 colours");
  const std::size_t imageBytes = kInfoHeaderSize + 16 * 4 +
                                 Stride(image.width, 4) * static_cast<std::size_t>(image.height) +
                                 Stride(image.width, 1) * static_cast<std::size_t>(image.height);
  Bytes out;
  LittleEndian w(out);
  // For icons the middle fields are one plane and 4 bits per pixel.
  Directory(w, 1, image.width, image.height, 16, 1, 4, imageBytes);
  InfoHeader(w, image.width, image.height * 2, 4, imageBytes - kInfoHeaderSize - 16 * 4, 16);
  Palette(w, image.palette, 16);
  const auto at = [&](int x, int y) { return static_cast<std::size_t>(y * image.width + x); };
  // Transparent pixels carry black in the XOR bitmap, as Windows expects.
  unsigned black = 0;
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    // The last black entry wins; with no black entry, index 0 is used.
    if (image.palette[i] == 0) black = static_cast<unsigned>(i);
  }
  PackedRows(out, image.width, image.height, 4, [&](int x, int y) {
    return transparent[at(x, y)] ? black : static_cast<unsigned>(image.indices[at(x, y)]);
  });
  // In the AND mask, 1 marks a transparent pixel.
  PackedRows(out, image.width, image.height, 1, [&](int x, int y) { return transparent[at(x, y)] ? 1u : 0u; });
  return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // The stream state is checked after closing, so a failure to open, write or flush is reported.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace artgen
