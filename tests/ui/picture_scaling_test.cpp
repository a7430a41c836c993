// The 640 x 480 picture in full-screen windows of other sizes: where it lies,
// which picture pixel each window pixel shows and receives the pointer for,
// and what the scaled pixels look like.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "testing/print_geometry.h"
#include "testing/scaled_reference.h"
#include "ui/picture_scaling.h"
#include "ui/rgb565.h"

namespace ui::testing {

namespace test = ombrel::test;
namespace {

constexpr Size kPicture{640, 480};

// One expected fit: the window size and the rectangle (left, top, width, height) that the picture
// must fill in that window.
struct FitCase {
  const char* name;
  Size window;
  Rect destination;
};

// The scale is the smaller of the two ratios. For 1280 x 1024 that is min(2, 2.13) = 2, giving
// 1280 x 960 at top (1024 - 960) / 2 = 32. For 1920 x 1080 it is min(3, 2.25) = 2.25, giving 1440
// x 1080 at left 240. For 800 x 1280 it is 1.25, giving 800 x 600 at top 340.
constexpr FitCase kFits[] = {
    {"the mode itself", {640, 480}, {0, 0, 640, 480}},
    {"1024x768, same shape", {1024, 768}, {0, 0, 1024, 768}},
    {"1280x1024, bars above and below", {1280, 1024}, {0, 32, 1280, 960}},
    {"1920x1080, bars left and right", {1920, 1080}, {240, 0, 1440, 1080}},
    {"2560x1440", {2560, 1440}, {320, 0, 1920, 1440}},
    {"3840x2160", {3840, 2160}, {480, 0, 2880, 2160}},
    {"800x1280 portrait", {800, 1280}, {0, 340, 800, 600}},
};

TEST(PictureScaling, TheLargestFitOfThePicturesShapeCentred) {
  for (const FitCase& c : kFits) {
    const PictureFit fit = FitPicture(kPicture, c.window);
    EXPECT_EQ(fit.destination, c.destination) << c.name;
    // The fit must also keep the window size it was made for.
    EXPECT_EQ(fit.window, c.window) << c.name;
  }
}

// One window pixel and the picture pixel it shows; nothing on a bar.
struct PointCase {
  Size window;
  Point at;
  // The picture pixel the window pixel shows. An empty value means the window pixel lies on a bar.
  std::optional<Point> picture;
  const char* where;
};

constexpr std::nullopt_t kBar = std::nullopt;

// The cases agree with taking the window pixel's offset from the picture's top-left and dividing
// it by the scale, dropping the fraction. At 1024 x 768, 1 / 1.6 = 0.625 gives 0 and 2 / 1.6 =
// 1.25 gives 1. At 1920 x 1080, (1678 - 240) / 2.25 = 639.1 gives 639. At 3840 x 2160, (485 - 480)
// / 4.5 gives 1.
const PointCase kPoints[] = {
    // The mode itself: every window pixel is its own picture pixel.
    {{640, 480}, {0, 0}, Point{0, 0}, "top-left corner"},
    {{640, 480}, {639, 479}, Point{639, 479}, "bottom-right corner"},
    {{640, 480}, {1, 1}, Point{1, 1}, "one inside the top-left"},
    {{640, 480}, {638, 478}, Point{638, 478}, "one inside the bottom-right"},
    {{640, 480}, {320, 240}, Point{320, 240}, "centre"},
    // 1024 x 768: no bars, 1.6 window pixels a picture pixel.
    {{1024, 768}, {0, 0}, Point{0, 0}, "top-left corner"},
    {{1024, 768}, {1023, 767}, Point{639, 479}, "bottom-right corner"},
    {{1024, 768}, {1, 1}, Point{0, 0}, "one inside the top-left"},
    {{1024, 768}, {2, 2}, Point{1, 1}, "two inside the top-left"},
    {{1024, 768}, {1022, 766}, Point{639, 479}, "one inside the bottom-right"},
    {{1024, 768}, {512, 384}, Point{320, 240}, "centre"},
    // 1280 x 1024: 32-pixel bars above and below, twice the size.
    {{1280, 1024}, {0, 0}, kBar, "window's top-left, on the top bar"},
    {{1280, 1024}, {1279, 1023}, kBar, "window's bottom-right, on the bottom bar"},
    {{1280, 1024}, {0, 31}, kBar, "last row of the top bar"},
    {{1280, 1024}, {0, 32}, Point{0, 0}, "picture's top-left"},
    {{1280, 1024}, {1279, 991}, Point{639, 479}, "picture's bottom-right"},
    {{1280, 1024}, {1279, 992}, kBar, "first row of the bottom bar"},
    {{1280, 1024}, {2, 34}, Point{1, 1}, "one picture pixel inside the top-left"},
    {{1280, 1024}, {1277, 989}, Point{638, 478}, "one picture pixel inside the bottom-right"},
    {{1280, 1024}, {640, 512}, Point{320, 240}, "centre"},
    // 1920 x 1080: 240-pixel bars at the sides, 2.25 times the size.
    {{1920, 1080}, {0, 0}, kBar, "window's top-left, on the left bar"},
    {{1920, 1080}, {1919, 1079}, kBar, "window's bottom-right, on the right bar"},
    {{1920, 1080}, {239, 0}, kBar, "last column of the left bar"},
    {{1920, 1080}, {240, 0}, Point{0, 0}, "picture's top-left"},
    {{1920, 1080}, {1679, 1079}, Point{639, 479}, "picture's bottom-right"},
    {{1920, 1080}, {1680, 1079}, kBar, "first column of the right bar"},
    {{1920, 1080}, {241, 1}, Point{0, 0}, "one inside the top-left"},
    {{1920, 1080}, {1678, 1078}, Point{639, 479}, "one inside the bottom-right"},
    {{1920, 1080}, {960, 540}, Point{320, 240}, "centre"},
    // 2560 x 1440: 320-pixel bars at the sides, three times the size.
    {{2560, 1440}, {0, 0}, kBar, "window's top-left, on the left bar"},
    {{2560, 1440}, {319, 1439}, kBar, "last column of the left bar"},
    {{2560, 1440}, {320, 0}, Point{0, 0}, "picture's top-left"},
    {{2560, 1440}, {2239, 1439}, Point{639, 479}, "picture's bottom-right"},
    {{2560, 1440}, {2240, 0}, kBar, "first column of the right bar"},
    {{2560, 1440}, {323, 3}, Point{1, 1}, "one picture pixel inside the top-left"},
    {{2560, 1440}, {2238, 1438}, Point{639, 479}, "one inside the bottom-right"},
    {{2560, 1440}, {1280, 720}, Point{320, 240}, "centre"},
    // 3840 x 2160: 480-pixel bars at the sides, 4.5 times the size.
    {{3840, 2160}, {0, 0}, kBar, "window's top-left, on the left bar"},
    {{3840, 2160}, {3839, 2159}, kBar, "window's bottom-right, on the right bar"},
    {{3840, 2160}, {479, 0}, kBar, "last column of the left bar"},
    {{3840, 2160}, {480, 0}, Point{0, 0}, "picture's top-left"},
    {{3840, 2160}, {3359, 2159}, Point{639, 479}, "picture's bottom-right"},
    {{3840, 2160}, {3360, 2159}, kBar, "first column of the right bar"},
    {{3840, 2160}, {485, 5}, Point{1, 1}, "one picture pixel inside the top-left"},
    {{3840, 2160}, {1920, 1080}, Point{320, 240}, "centre"},
    // 800 x 1280 portrait: 340-pixel bars above and below, 1.25 times the size.
    {{800, 1280}, {0, 0}, kBar, "window's top-left, on the top bar"},
    {{800, 1280}, {799, 1279}, kBar, "window's bottom-right, on the bottom bar"},
    {{800, 1280}, {0, 339}, kBar, "last row of the top bar"},
    {{800, 1280}, {0, 340}, Point{0, 0}, "picture's top-left"},
    {{800, 1280}, {799, 939}, Point{639, 479}, "picture's bottom-right"},
    {{800, 1280}, {799, 940}, kBar, "first row of the bottom bar"},
    {{800, 1280}, {1, 341}, Point{1, 1}, "one inside the top-left"},
    {{800, 1280}, {798, 938}, Point{638, 478}, "one inside the bottom-right"},
    {{800, 1280}, {400, 640}, Point{320, 240}, "centre"},
};

TEST(PictureScaling, EachWindowPixelShowsOnePicturePixelOrABar) {
  for (const PointCase& c : kPoints) {
    const PictureFit fit = FitPicture(kPicture, c.window);
    EXPECT_EQ(WindowToPicture(fit, c.at), c.picture)
        << c.window.width << "x" << c.window.height << ", " << c.where << " (" << c.at.x << "," << c.at.y << ")";
  }
}

// Pointer events on the bars: a move lands on the nearest pixel of the
// picture's edge, a press or a release nowhere.
struct PointerCase {
  Size window;
  Point at;
  // `move` is the picture point a pointer move must reach. `press` is what a press and a release
  // must give, which is kOffWindow on a bar.
  Point move, press;
  const char* where;
};

const PointerCase kPointer[] = {
    {{640, 480}, {320, 240}, {320, 240}, {320, 240}, "the mode itself, its centre"},
    {{1920, 1080}, {0, 0}, {0, 0}, kOffWindow, "the left bar's top-left"},
    {{1920, 1080}, {100, 540}, {0, 240}, kOffWindow, "the left bar, half-way down"},
    {{1920, 1080}, {1919, 1079}, {639, 479}, kOffWindow, "the right bar's bottom-right"},
    {{1920, 1080}, {1700, 200}, {639, 89}, kOffWindow, "the right bar"},
    {{1920, 1080}, {240, 540}, {0, 240}, {0, 240}, "the picture's left edge"},
    {{1280, 1024}, {640, 0}, {320, 0}, kOffWindow, "the top bar"},
    {{1280, 1024}, {2, 1023}, {1, 479}, kOffWindow, "the bottom bar"},
    {{800, 1280}, {400, 5}, {320, 0}, kOffWindow, "the top bar of a portrait output"},
    {{800, 1280}, {-30, 2000}, {0, 479}, kOffWindow, "beyond the window's corner"},
};

TEST(PictureScaling, AMoveOnABarGoesToTheNearestEdgeAndAPressThereHitsNothing) {
  for (const PointerCase& c : kPointer) {
    const PictureFit fit = FitPicture(kPicture, c.window);
    EXPECT_EQ(PointerInPicture(fit, PlatformEvent::Type::PointerMove, c.at), c.move) << c.where;
    EXPECT_EQ(PointerInPicture(fit, PlatformEvent::Type::ButtonPress, c.at), c.press) << c.where;
    // A release is held to the same expectation as a press at the same point.
    EXPECT_EQ(PointerInPicture(fit, PlatformEvent::Type::ButtonRelease, c.at), c.press) << c.where;
  }
}

TEST(PictureScaling, ThePointerIsDrawnAtTheLargestWholeMultipleOfThePicturesScale) {
  const struct {
    Size window;
    int times;
  } cases[] = {{{640, 480}, 1},   {{1024, 768}, 1},  {{1366, 768}, 1},  {{1280, 1024}, 2},
               {{1920, 1080}, 2}, {{2560, 1440}, 3}, {{3840, 2160}, 4}, {{320, 240}, 1}};
  // The picture's scale is rounded down to a whole number, but never below 1. 2.25 gives 2, 4.5
  // gives 4, and 1366 x 768 scales by min(2.13, 1.6) = 1.6, giving 1. 320 x 240 scales by 0.5 and
  // still gives 1.
  for (const auto& c : cases)
    EXPECT_EQ(PointerScale(FitPicture(kPicture, c.window)), c.times) << c.window.width << "x" << c.window.height;
}

TEST(PictureScaling, AScaledPointerRepeatsEachPixelAndKeepsItsHotSpotOnTheSamePixel) {
  // 9 x 2: a row of every kind (transparent, black, white, inverting), a
  // second row shifted, so that the rows' bytes and the ninth bit count.
  CursorShape shape;
  shape.width = 9;
  shape.height = 2;
  shape.hotX = 1;
  shape.hotY = 1;
  shape.andMask = {0b10100110, 0b10000000, 0b01010011, 0b00000000};
  shape.xorMask = {0b11001010, 0b00000000, 0b01100101, 0b10000000};
  for (const int times : {1, 2, 3, 4}) {
    const CursorShape scaled = ScaleCursor(shape, times);
    ASSERT_EQ(scaled.width, 9 * times);
    ASSERT_EQ(scaled.height, 2 * times);
    // The hot spot moves to the middle of the block that hot pixel 1 becomes. At 3 times the block
    // spans 3 to 5 and 3 + 1 = 4. At 2 times it spans 2 to 3 and 2 + 1 = 3.
    EXPECT_EQ(scaled.hotX, times + times / 2) << times;
    EXPECT_EQ(scaled.hotY, times + times / 2) << times;
    for (int y = 0; y < scaled.height; ++y) {
      for (int x = 0; x < scaled.width; ++x) {
        // Every scaled pixel takes its bits from the source pixel found by integer division of its
        // coordinates, so each source pixel becomes a times x times block.
        ASSERT_EQ(scaled.AndBit(x, y), shape.AndBit(x / times, y / times)) << times << "x at (" << x << "," << y << ")";
        ASSERT_EQ(scaled.XorBit(x, y), shape.XorBit(x / times, y / times)) << times << "x at (" << x << "," << y << ")";
      }
    }
  }
}

TEST(PictureScaling, TheWindowOnTheDesktopStartsAtTheLargestWholeMultipleThatLeavesRoomForItsFrame) {
  const struct {
    Size usable;
    Size window;
  } cases[] = {
      {{1024, 768}, {640, 480}},     // 1024 x 768
      {{1366, 728}, {640, 480}},     // a laptop's, under a panel
      {{1920, 1040}, {1280, 960}},   // full HD under a task bar
      {{1920, 1000}, {640, 480}},    // full HD under two panels: twice would not fit
      {{2560, 1400}, {1280, 960}},   // 2560 x 1440
      {{3840, 2120}, {2560, 1920}},  // 4K
      {{600, 400}, {640, 480}},      // smaller than the picture: its own size
  };
  // A whole multiple counts only if it leaves room for the window's frame. Under 1040 usable rows,
  // twice the picture (960 rows) fits. Under 1000 rows it does not, so the window drops back to
  // once. A usable area smaller than the picture still gives 640 x 480.
  for (const auto& c : cases)
    EXPECT_EQ(DesktopWindowSize(kPicture, c.usable), c.window) << c.usable.width << "x" << c.usable.height;
}

// A picture whose every pixel differs from its neighbours: a pattern mixing
// both coordinates into all three channels.
Image16 Pattern() {
  // The pattern is 674 x 518, larger than the 640 x 480 the fit uses. The drawing therefore has to
  // stop at the picture's edge even though the image goes on past it.
  Image16 image(674, 518, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.At(x, y) = ToRgb565(static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(y * 53 + x * 7),
                                static_cast<std::uint8_t>((x ^ y) * 29));
  return image;
}

std::uint32_t Opaque(std::uint16_t pixel) {
  const Rgb888 c = FromRgb565(pixel);
  // The window pixel the drawing must produce for one picture pixel: its 8-bit channels placed as
  // red, green and blue in the low 24 bits, combined with kOpaqueBlack.
  return kOpaqueBlack | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

struct Window32 {
  Size size;
  std::vector<std::uint32_t> pixels;
  // Every pixel starts as one fixed value, so a pixel the drawing leaves alone shows up as that
  // value.
  explicit Window32(Size s) : size(s), pixels(static_cast<std::size_t>(s.width) * s.height, 0x12345678U) {}
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * size.width + x]; }
  PixelRows32 RowsAt(Rect area) {
    // Pairs the address of the area's top-left pixel with the window's full width, so DrawScaled
    // writes the area in place inside the whole window.
    return {pixels.data() + static_cast<std::size_t>(area.top) * size.width + area.left, size.width};
  }
};

Window32 DrawWhole(const Image16& source, const PictureFit& fit) {
  Window32 window(fit.window);
  const Rect all{0, 0, fit.window.width, fit.window.height};
  // The whole window is drawn, bars included.
  DrawScaled(source, fit, all, window.RowsAt(all));
  return window;
}

TEST(PictureScaling, AWholeMultipleRepeatsEachPixelAndTheModeItselfIsUnchanged) {
  const Image16 source = Pattern();
  for (const Size window : {Size{640, 480}, Size{1280, 1024}, Size{2560, 1440}}) {
    const PictureFit fit = FitPicture(kPicture, window);
    const Window32 drawn = DrawWhole(source, fit);
    const Rect& d = fit.destination;
    // For these windows `times` is 1, 2 and 3, since the destination widths are 640, 1280 and
    // 1920. Pixels outside the destination must be kOpaqueBlack.
    const int times = d.width / kPicture.width;
    for (int y = 0; y < window.height; ++y) {
      for (int x = 0; x < window.width; ++x) {
        const std::uint32_t expected =
            d.Contains(Point{x, y}) ? Opaque(source.At((x - d.left) / times, (y - d.top) / times)) : kOpaqueBlack;
        ASSERT_EQ(drawn.At(x, y), expected) << window.width << "x" << window.height << " at (" << x << "," << y << ")";
      }
    }
  }
}

// None of these scales are whole, so this pins down that drawing just a changed area yields
// exactly the pixels a full draw puts there, edge pixels included.
TEST(PictureScaling, APartialRedrawGivesThePixelsOfTheWholeOne) {
  const Image16 source = Pattern();
  // Rectangles of the picture: a title's, one at each corner, one pixel.
  const Rect areas[] = {{182, 100, 283, 45}, {0, 0, 45, 41}, {595, 439, 45, 41}, {311, 200, 1, 1}};
  for (const Size window : {Size{1024, 768}, Size{1920, 1080}, Size{3840, 2160}, Size{800, 1280}}) {
    const PictureFit fit = FitPicture(kPicture, window);
    const Window32 whole = DrawWhole(source, fit);
    for (const Rect& changed : areas) {
      const Rect area = PictureToWindow(fit, changed);
      ASSERT_FALSE(area.IsEmpty());
      Window32 part(window);
      // The partial draw starts from a fresh window, so only the pixels inside the area are
      // compared.
      DrawScaled(source, fit, area, part.RowsAt(area));
      for (int y = area.top; y < area.Bottom(); ++y)
        for (int x = area.left; x < area.Right(); ++x)
          ASSERT_EQ(part.At(x, y), whole.At(x, y))
              << window.width << "x" << window.height << " at (" << x << "," << y << ")";
    }
  }
}

TEST(PictureScaling, AChangedPixelReachesNoWindowPixelOutsideItsArea) {
  Image16 source = Pattern();
  const Rect changed{300, 200, 10, 3};
  for (const FitCase& c : kFits) {
    const PictureFit fit = FitPicture(kPicture, c.window);
    const Window32 before = DrawWhole(source, fit);
    // The copy keeps `source` unchanged, so `before` and `drawn` differ only through the filled
    // rectangle.
    Image16 after = source;
    Fill(after, changed, 0xFFFF);
    const Window32 drawn = DrawWhole(after, fit);
    const Rect area = PictureToWindow(fit, changed);
    int differing = 0;
    for (int y = 0; y < c.window.height; ++y) {
      for (int x = 0; x < c.window.width; ++x) {
        if (drawn.At(x, y) == before.At(x, y)) continue;
        ++differing;
        // Any window pixel that changes must lie in the area PictureToWindow reports for the
        // changed rectangle, so redrawing that area alone covers every effect of the change.
        ASSERT_TRUE(area.Contains(Point{x, y})) << c.name << ": (" << x << "," << y << ") changed outside the area";
      }
    }
    // At least one pixel must differ, so the test cannot pass merely because nothing was drawn.
    EXPECT_GT(differing, 0) << c.name;
  }
}

// One-pixel stripes both ways: red in every other column, green in every
// other row, so a window pixel's red tells how it took the columns and its
// green how it took the rows.
Image16 Stripes() {
  Image16 image(640, 480, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.At(x, y) = static_cast<std::uint16_t>((x % 2 != 0 ? 0xF800 : 0) | (y % 2 != 0 ? 0x07E0 : 0));
  return image;
}

TEST(PictureScaling, EachWindowPixelIsThePictureWeightedByTheAreaItCovers) {
  // The screens people have, and one on its side.
  const Size sizes[] = {{1024, 768}, {1280, 800}, {1366, 768}, {1920, 1080}, {3840, 2160}, {800, 1280}};
  const Image16 source = Stripes();
  for (const Size window : sizes) {
    const PictureFit fit = FitPicture(kPicture, window);
    const Rect& d = fit.destination;
    const Window32 drawn = DrawWhole(source, fit);
    const std::string name = std::to_string(window.width) + "x" + std::to_string(window.height);
    // For each destination column, the list of picture columns it covers. A list with a single
    // entry marks a column that lies inside one picture pixel. `rows` is the same for rows.
    const auto columns = test::CoverageOfRun(kPicture.width, d.width);
    const auto rows = test::CoverageOfRun(kPicture.height, d.height);
    int sharpColumns = 0, sharpRows = 0, blendedColumns = 0, blendedRows = 0;
    test::DrawReference(
        kPicture, {d.width, d.height}, [&](int x, int y) { return FromRgb565(source.At(x, y)); },
        [&](int x, int y, Rgb888 expected) {
          // The reference passes coordinates relative to the destination, so the destination's
          // offset is added to read the drawn window.
          const std::uint32_t p = drawn.At(d.left + x, d.top + y);
          const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF);
          const bool sharpColumn = columns[static_cast<std::size_t>(x)].size() == 1;
          const bool sharpRow = rows[static_cast<std::size_t>(y)].size() == 1;
          // Inside one picture pixel the window pixel is that pixel exactly;
          // elsewhere the blend is the covered areas' within the rounding.
          if (sharpColumn) {
            ASSERT_EQ(r, expected.r) << name << ": a column inside one picture pixel at (" << x << "," << y << ")";
          } else {
            ASSERT_NEAR(r, expected.r, test::kScaledLevelsOff) << name << " at (" << x << "," << y << ")";
          }
          if (sharpRow) {
            ASSERT_EQ(g, expected.g) << name << ": a row inside one picture pixel at (" << x << "," << y << ")";
          } else {
            ASSERT_NEAR(g, expected.g, test::kScaledLevelsOff) << name << " at (" << x << "," << y << ")";
          }
          // Columns are tallied only on row 0 and rows only on column 0, so each one is counted
          // once.
          if (y == 0) {
            sharpColumns += sharpColumn ? 1 : 0;
            // The stripes use only the two extreme levels, so a red or green value strictly
            // between 0 and 255 means the pixel is a blend.
            blendedColumns += r != 0 && r != 255 ? 1 : 0;
          }
          if (x == 0) {
            sharpRows += sharpRow ? 1 : 0;
            blendedRows += g != 0 && g != 255 ? 1 : 0;
          }
        });
    // A fatal assertion inside the lambda returns only from the lambda, so the test has to stop
    // here itself.
    if (HasFatalFailure()) return;
    // The share of the columns that blend two picture pixels; one that
    // straddles a border by less than half a 256th of its width shows one.
    EXPECT_LE(blendedColumns, d.width - sharpColumns) << name;
    EXPECT_LE(blendedRows, d.height - sharpRows) << name;
    const double scale = static_cast<double>(d.width) / kPicture.width;
    std::printf("%s: the picture %dx%d at %.4gx, blended columns %.1f %%, blended rows %.1f %%\n", name.c_str(),
                d.width, d.height, scale, 100.0 * blendedColumns / d.width, 100.0 * blendedRows / d.height);
    // RecordProperty also adds the column share to the test's recorded output, not only to the
    // printed line.
    RecordProperty(name + "_blended_columns_percent", std::to_string(100.0 * blendedColumns / d.width));
  }
}

TEST(PictureScaling, AnAreaOffThePictureReachesNothing) {
  const PictureFit fit = FitPicture(kPicture, {1920, 1080});
  // At 1920 x 1080 the picture's pixels end at column 640 and row 480. Strips beyond them map to
  // an empty window area, while the image's full 674 x 518 clips to the destination, 240,0 to 1440
  // x 1080.
  EXPECT_TRUE(PictureToWindow(fit, {640, 0, 34, 518}).IsEmpty()) << "the strip right of the picture";
  EXPECT_TRUE(PictureToWindow(fit, {0, 480, 674, 38}).IsEmpty()) << "the strip below it";
  EXPECT_EQ(PictureToWindow(fit, {0, 0, 674, 518}), fit.destination);
}

}  // namespace
}  // namespace ui::testing
