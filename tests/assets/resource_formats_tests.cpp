// The picture, pointer and icon readers on files that are broken in the ways
// a file can be: each is refused with a message naming the fault, and no
// reader looks past the end of the bytes it was given.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/assets/asset_file.h"
#include "ui/resource_formats.h"

namespace {

using Bytes = std::vector<std::byte>;

// Put16 writes little-endian, low byte first, and Put32 writes as two such halves. For example,
// Put32 of 0x00010002 stores the bytes 02 00 01 00.
void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::byte>(v & 0xFF);
  b[at + 1] = static_cast<std::byte>((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A valid 3x2 8-bit BMP with a 4-colour palette, stored bottom-up:
// top row indices 0 1 2, bottom row 3 2 1.
Bytes SmallBmp() {
  // The buffer is 14 bytes of file header, 40 of info header, 16 of palette (4 entries of 4 bytes)
  // and 2 rows of 4 bytes, since 3 one-byte pixels are padded to 4: 78 bytes in all.
  Bytes b(14 + 40 + 4 * 4 + 2 * 4, std::byte{0});
  b[0] = std::byte{'B'};
  b[1] = std::byte{'M'};
  // These are the standard BMP fields: file size at 2, pixel-data offset 70 at 10, info-header
  // size at 14, width at 18, height at 22, planes at 26, bits per pixel at 28 and palette colours
  // used at 46. A positive height means the rows are stored bottom-up.
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, 14 + 40 + 16);
  Put32(b, 14, 40);
  Put32(b, 18, 3);
  Put32(b, 22, 2);
  Put16(b, 26, 1);
  Put16(b, 28, 8);
  Put32(b, 46, 4);
  // Entry i holds 0x102030*(i+1), so entry 1 is 0x204060, which the test below checks.
  for (std::uint32_t i = 0; i < 4; ++i) Put32(b, 54 + i * 4, 0x102030u * (i + 1));
  const std::size_t rows = 70;
  const unsigned char bottom[] = {3, 2, 1}, top[] = {0, 1, 2};
  for (int x = 0; x < 3; ++x) {
    b[rows + static_cast<std::size_t>(x)] = static_cast<std::byte>(bottom[x]);
    // The first stored row is the picture's bottom row; the top row follows 4 bytes later because
    // of the padding.
    b[rows + 4 + static_cast<std::size_t>(x)] = static_cast<std::byte>(top[x]);
  }
  return b;
}

TEST(ResourceFormats, ReadsAPaletteBmpTopDown) {
  const ui::Bitmap bmp = ui::ReadBmp(SmallBmp());
  EXPECT_EQ(bmp.width, 3);
  EXPECT_EQ(bmp.height, 2);
  EXPECT_EQ(bmp.palette.size(), 4u);
  EXPECT_EQ(bmp.palette[1], 0x204060u);
  // ReadBmp returns the rows top first, so the file's second stored row comes out first.
  EXPECT_EQ(bmp.pixels, (std::vector<std::uint8_t>{0, 1, 2, 3, 2, 1}));
}

struct BrokenCase {
  std::string name;
  std::function<void(Bytes&)> damage;
  std::string message;
};

TEST(ResourceFormats, RefusesABrokenBmpWithAMessageNamingTheFault) {
  // Each case damages a fresh 78-byte SmallBmp. Dropping its last byte leaves 77 of the 78 needed.
  // A pixel offset of 0xFFFFFFF0 (4294967280) plus 8 pixel bytes gives 4294967288, which must be
  // computed without wrapping. Byte 70 is the first pixel of the bottom row, set to index 9 of a
  // 4-entry palette.
  const std::vector<BrokenCase> cases{
      {"empty", [](Bytes& b) { b.clear(); }, "BMP: the file ends inside the header (needs 1 bytes, has 0)"},
      {"signature", [](Bytes& b) { b[0] = std::byte{'X'}; }, "BMP: not a BMP file (no \"BM\" signature)"},
      {"16 bits", [](Bytes& b) { Put16(b, 28, 16); }, "BMP: 16 bits per pixel is not supported (only 8 and 24)"},
      {"compressed", [](Bytes& b) { Put32(b, 30, 1); }, "BMP: compression 1 is not supported (only uncompressed)"},
      {"zero width", [](Bytes& b) { Put32(b, 18, 0); }, "BMP: width 0 is out of range (1 to 16384)"},
      {"huge height", [](Bytes& b) { Put32(b, 22, 0x7FFFFFFF); },
       "BMP: height 2147483647 is out of range (1 to 16384)"},
      {"old header", [](Bytes& b) { Put32(b, 14, 12); },
       "BMP: info header of 12 bytes is not supported (needs 40 or more)"},
      {"index beyond palette", [](Bytes& b) { b[70] = std::byte{9}; },
       "BMP: palette index 9 lies outside the palette of 4 colours"},
      {"palette too large", [](Bytes& b) { Put32(b, 46, 300); },
       "BMP: palette of 300 colours is too large for 8 bits per pixel"},
      {"pixels cut short", [](Bytes& b) { b.resize(b.size() - 1); },
       "BMP: the file ends inside the pixel data (needs 78 bytes, has 77)"},
      {"pixels beyond the end", [](Bytes& b) { Put32(b, 10, 0xFFFFFFF0u); },
       "BMP: the file ends inside the pixel data (needs 4294967288 bytes, has 78)"},
  };
  // The reader that decodes row by row refuses exactly the same files.
  const std::vector<std::pair<std::string, std::function<void(const Bytes&)>>> readers{
      {"ReadBmp", [](const Bytes& b) { ui::ReadBmp(b); }},
      {"ReadBmpRows",
       [](const Bytes& b) {
         // Both callbacks do nothing; only whether ReadBmpRows throws, and with what message,
         // matters here.
         ui::ReadBmpRows(
             b, [](int, int) {}, [](int, auto) {});
       }},
  };
  for (const auto& [reader, read] : readers) {
    for (const auto& c : cases) {
      // A fresh copy for every reader and case keeps the damage from one case out of the next.
      Bytes bytes = SmallBmp();
      c.damage(bytes);
      try {
        read(bytes);
        ADD_FAILURE() << reader << ", " << c.name << ": accepted";
      } catch (const std::runtime_error& e) {
        // Only std::runtime_error is caught, so any other exception escapes and fails the test.
        EXPECT_EQ(std::string(e.what()), c.message) << reader << ", " << c.name;
      }
    }
  }
}

TEST(ResourceFormats, RefusesBrokenPointerAndIconFiles) {
  const Bytes cur = LoadAsset("KURZOR2.cur");
  const Bytes ico = LoadAsset("MAINICON.ico");
  struct Case {
    std::string name;
    const Bytes* file;
    std::function<void(Bytes&)> damage;
    std::string message;
  };
  // The pointer file's directory is a 6-byte header and one 16-byte entry: width at byte 6, hot
  // spot x at 10, bitmap size at 14 and image offset at 18. The image starts at 22, and its
  // palette follows its 40-byte header at 62. For 32x32 at 1 bit, the bitmaps need 40 + 8 + 128 +
  // 128 = 304 bytes, and the whole file is 22 + 304 = 326. An offset of 0xFFFFFF00 plus 304 gives
  // 4294967344.
  const std::vector<Case> cases{
      {"icon read as pointer", &ico, [](Bytes&) {}, "CUR: not a pointer-shape file (bad directory header)"},
      {"no image", &cur, [](Bytes& b) { Put16(b, 4, 0); }, "CUR: the file holds no image"},
      {"hot spot outside", &cur, [](Bytes& b) { Put16(b, 10, 40); }, "CUR: hot spot (40,1) lies outside the shape"},
      {"not black and white", &cur, [](Bytes& b) { Put32(b, 22 + 40, 0x00FF0000u); },
       "CUR: the palette's two colours are not black and white"},
      {"size disagrees", &cur, [](Bytes& b) { b[6] = std::byte{16}; },
       "CUR: the directory says 16x32 but the image is 32x32"},
      {"image beyond the end", &cur, [](Bytes& b) { Put32(b, 18, 0xFFFFFF00u); },
       "CUR: the file ends inside the image (needs 4294967344 bytes, has 326)"},
      {"bitmaps larger than the image", &cur, [](Bytes& b) { Put32(b, 14, 100); },
       "CUR: the image's bitmaps need 304 bytes but the directory gives it 100"},
  };
  for (const auto& c : cases) {
    Bytes bytes = *c.file;
    c.damage(bytes);
    try {
      ui::ReadCur(bytes);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
  Bytes png = ico;
  // Byte 22 lies just past a one-entry directory, so the image data begins with the first four
  // bytes of the PNG signature.
  png[22] = std::byte{0x89};
  png[23] = std::byte{'P'};
  png[24] = std::byte{'N'};
  png[25] = std::byte{'G'};
  EXPECT_THROW(
      {
        try {
          ui::ReadIco(png);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "ICO: PNG-compressed images are not supported");
          throw;
        }
      },
      std::runtime_error);
}

// Every shortened copy of a real file is refused; run under the address
// sanitizer this also shows that no reader reads past the end.
TEST(ResourceFormats, EveryTruncatedFileIsRefused) {
  const struct {
    std::string name;
    std::function<void(const Bytes&)> read;
  } files[]{{"Quit2.bmp", [](const Bytes& b) { ui::ReadBmp(b); }},
            {"KURZOR2.cur", [](const Bytes& b) { ui::ReadCur(b); }},
            {"MAINICON.ico", [](const Bytes& b) { ui::ReadIco(b); }}};
  for (const auto& f : files) {
    const Bytes whole = LoadAsset(f.name);
    // Every prefix from 0 bytes up to one byte short of the file must throw.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_THROW(f.read(part), std::runtime_error) << f.name << " cut to " << length << " bytes";
    }
    // The whole file must read, which shows that the refusals above come from the truncation.
    EXPECT_NO_THROW(f.read(whole)) << f.name;
  }
}

}  // namespace
