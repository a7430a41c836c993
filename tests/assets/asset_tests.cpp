// The committed artwork, read with the program's own readers: every file is
// what it claims, the menu pointer is the arrow the menu needs, the titles sit
// where the pointer lights them, and each highlight picture lines up with the
// background to the pixel on the 16-bit screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/assets/asset_file.h"
#include "tools/artgen/layout.h"
#include "ui/image.h"
#include "ui/resource_formats.h"
#include "ui/rgb565.h"

namespace {

using artgen::kSongs;
using artgen::Rect;

// One expected picture: the asset's base name and the width, height and bits per pixel that its
// BMP header must give.
struct PictureCase {
  std::string name;
  int width, height, bitsPerPixel;
};

std::vector<PictureCase> Pictures() {
  std::vector<PictureCase> cases{{"ImagePozadi", 640, 480, 8},
                                 {"Logo", 640, 480, 24},
                                 {"Credits", 441, 409, 24},
                                 {"Help2", 45, 41, 8},
                                 {"Quit2", 43, 38, 8}};
  // After the five fixed pictures comes one highlight picture per song, sized to that song's
  // highlight rectangle and always 8-bit. The count check below expects 13 cases, so it requires
  // kSongs to hold eight entries.
  for (const auto& s : kSongs) cases.push_back({std::string(s.picture), s.highlight.width, s.highlight.height, 8});
  return cases;
}

// The screen decodes its pictures straight from the files when first drawn;
// that must give the same pixels as decoding the file and converting it.
TEST(Assets, EveryPictureDecodesStraightToTheSamePixels) {
  for (const auto& c : Pictures()) {
    SCOPED_TRACE(c.name);
    const auto file = LoadAsset(c.name + ".bmp");
    const ui::Image16 straight = ui::DecodeBmpToImage16(file);
    const ui::Image16 converted = ui::ToImage16(ui::ReadBmp(file));
    // The extents are compared apart from the pixels, so a size mismatch is reported on its own
    // line.
    EXPECT_EQ(straight.Extent(), converted.Extent());
    // EXPECT_TRUE on the comparison reports only that the vectors differ; EXPECT_EQ would print
    // every pixel of both pictures.
    EXPECT_TRUE(straight.pixels == converted.pixels);
  }
}

TEST(Assets, EveryPictureHasItsSizeAndPixelFormat) {
  const auto cases = Pictures();
  // This catches a picture added to or dropped from Pictures() without this test being updated.
  ASSERT_EQ(cases.size(), 13u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::Bitmap b = ui::ReadBmp(LoadAsset(c.name + ".bmp"));
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(b.bitsPerPixel, c.bitsPerPixel);
    if (c.bitsPerPixel == 8) {
      // The 8-bit palette must hold more than 16 entries and at most 256, the most that a one-byte
      // index can reach.
      EXPECT_GT(b.palette.size(), 16u) << "a picture this rich needs a full palette";
      EXPECT_LE(b.palette.size(), 256u);
    }
  }
}

// A picture as the 16-bit screen shows it.
struct Screen565 {
  int width = 0, height = 0;
  std::vector<std::uint16_t> pixels;
  // Pixels are stored row by row, and At does no bounds check. Callers must keep x in [0, width)
  // and y in [0, height).
  std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Each pixel goes through the same RGB565 packing that the screen uses. An 8-bit pixel looks up
// its palette entry as 0x00RRGGBB, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
// A 24-bit pixel passes the three bytes at i*3 to ToRgb565 as red, green and blue, so ReadBmp must
// store them in that order.
Screen565 ToScreen(const ui::Bitmap& b) {
  Screen565 s{b.width, b.height, {}};
  for (std::size_t i = 0; i < static_cast<std::size_t>(b.width * b.height); ++i) {
    if (b.bitsPerPixel == 8) {
      const std::uint32_t c = b.palette[b.pixels[i]];
      s.pixels.push_back(ui::ToRgb565(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                      static_cast<std::uint8_t>(c)));
    } else {
      s.pixels.push_back(ui::ToRgb565(b.pixels[i * 3], b.pixels[i * 3 + 1], b.pixels[i * 3 + 2]));
    }
  }
  return s;
}

bool IsTitleWhite(std::uint16_t p) {
  const ui::Rgb888 c = ui::FromRgb565(p);
  // The 565 colour is widened back to 8 bits per channel, and the pixel counts as white only when
  // every channel is at least 170. Light grey (180,180,180) counts; a bright green glow such as
  // (60,240,90) does not.
  return std::min({c.r, c.g, c.b}) >= 170;
}

// The distance is the largest difference in any one channel, counted in the 565 steps themselves:
// 0 to 31 for red and blue, 0 to 63 for green. For example, 0xF800 against 0xF000 gives red 31
// against 30, a distance of 1.
int ChannelDistance(std::uint16_t a, std::uint16_t b) {
  const int dr = std::abs(((a >> 11) & 31) - ((b >> 11) & 31));
  const int dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63));
  const int db = std::abs((a & 31) - (b & 31));
  return std::max({dr, dg, db});
}

// The background is read once and shared by the tests that compare with it.
const Screen565& Background() {
  static const Screen565 background = ToScreen(ui::ReadBmp(LoadAsset("ImagePozadi.bmp")));
  return background;
}

// The title area of an entry is the overlap of its hot zone and its highlight picture. That is
// where the pointer both rests and lights the title, so any white title pixel outside every such
// overlap fails.
TEST(MenuBackground, SongTitlesLieWhereTheirEntriesLightThemAndShareOneColumn) {
  const Screen565& bg = Background();
  // Every white pixel of the title list belongs to one song's title area.
  for (int y = 108; y < 405; ++y) {
    for (int x = 130; x < 510; ++x) {
      if (!IsTitleWhite(bg.At(x, y))) continue;
      const bool inSome = std::any_of(kSongs.begin(), kSongs.end(), [&](const artgen::MenuEntry& e) {
        return e.hotZone.Intersect(e.highlight).Contains(x, y);
      });
      EXPECT_TRUE(inSome) << "white title pixel at (" << x << "," << y << ") lies outside every title area";
    }
  }
  for (const auto& e : kSongs) {
    const Rect area = e.hotZone.Intersect(e.highlight);
    // The starting values sit beyond any column, so the first white pixel sets both ends; right
    // still at -1 means that no ink was found.
    int left = 9999, right = -1;
    for (int y = area.top; y < area.Bottom(); ++y) {
      for (int x = area.left; x < area.Right(); ++x) {
        if (IsTitleWhite(bg.At(x, y))) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    ASSERT_GE(right, 0) << e.title << ": no title drawn";
    // This is the middle of the inked columns. Ink from x 300 to x 339 gives (300+339+1)/2 = 320,
    // the centre of those 40 columns. That centre must lie within 1.5 pixels of kTitleColumn.
    const double centre = (left + right + 1) / 2.0;
    EXPECT_NEAR(centre, artgen::kTitleColumn, 1.5) << e.title << ": ink spans x " << left << " to " << right;
  }
}

TEST(MenuBackground, SongTitlesAreEvenlySpacedDownTheList) {
  // Most letters stand on the baseline, so the row on which most columns of
  // a title end is its baseline (descenders end lower, in fewer columns);
  // the baselines must follow each other at one step.
  std::vector<int> baselines;
  for (const auto& e : kSongs) {
    const Rect area = e.hotZone.Intersect(e.highlight);
    std::vector<int> columnsEndingAt(static_cast<std::size_t>(area.height), 0);
    for (int x = area.left; x < area.Right(); ++x) {
      // Each column is scanned upward from the bottom of the area, and only its lowest white pixel
      // is tallied before the break.
      for (int y = area.Bottom() - 1; y >= area.top; --y) {
        if (IsTitleWhite(Background().At(x, y))) {
          ++columnsEndingAt[static_cast<std::size_t>(y - area.top)];
          break;
        }
      }
    }
    // When several rows tie, max_element returns the first of them, so the higher row is taken as
    // the baseline.
    const auto most = std::max_element(columnsEndingAt.begin(), columnsEndingAt.end());
    ASSERT_GT(*most, 0) << e.title << ": no title drawn";
    baselines.push_back(area.top + static_cast<int>(most - columnsEndingAt.begin()));
  }
  // Every step from the third baseline on is compared with the first step between baselines 0 and
  // 1. With fewer than three songs, nothing is compared.
  for (std::size_t i = 2; i < baselines.size(); ++i) {
    EXPECT_EQ(baselines[i] - baselines[i - 1], baselines[1] - baselines[0])
        << kSongs[i].title << ": baseline at row " << baselines[i] << " after row " << baselines[i - 1];
  }
}

TEST(MenuBackground, HelpAndQuitMarksLieInsideTheirHighlightPictures) {
  for (const auto* e : {&artgen::kHelp, &artgen::kQuit}) {
    int white = 0;
    // The scan is clipped to 480 rows and 640 columns because a hot zone may reach past the edge
    // of the 640x480 background.
    for (int y = e->hotZone.top; y < std::min(480, e->hotZone.Bottom()); ++y) {
      for (int x = e->hotZone.left; x < std::min(640, e->hotZone.Right()); ++x) {
        if (!IsTitleWhite(Background().At(x, y))) continue;
        ++white;
        // Every white pixel in the hot zone must lie inside the highlight rectangle, so that
        // drawing the highlight picture covers the whole mark.
        EXPECT_TRUE(e->highlight.Contains(x, y)) << e->picture << ": white pixel at (" << x << "," << y << ")";
      }
    }
    EXPECT_GT(white, 20) << e->picture << ": no mark drawn";
  }
}

// How far a highlight picture, placed over its rectangle moved by (dx, dy),
// departs from the background, counting only pixels more than kReach pixels
// across or down from any white pixel of the title, where the glow has faded.
struct SeamResult {
  int compared = 0, differing = 0, worst = 0;
  // When no pixels were compared, the share is 1.0, so an empty comparison fails the 0.005 limit
  // instead of passing.
  double DifferingShare() const { return compared == 0 ? 1.0 : static_cast<double>(differing) / compared; }
};

// The first pass marks a 17x17 square, kReach pixels each way, around each white background pixel
// under the picture, clipped to the picture. The second pass compares each unmarked picture pixel
// (x,y) with the background at rect.left+x+dx, rect.top+y+dy.
SeamResult CompareAwayFromTitle(const Screen565& bg, const Screen565& lit, const Rect& rect, int dx, int dy) {
  constexpr int kReach = 8;
  std::vector<bool> nearTitle(static_cast<std::size_t>(lit.width * lit.height), false);
  for (int y = 0; y < lit.height; ++y) {
    for (int x = 0; x < lit.width; ++x) {
      // White is looked up at the unshifted position, so the excluded pixels stay the same
      // whatever dx and dy are. A shifted comparison therefore covers the same set of pixels.
      if (!IsTitleWhite(bg.At(rect.left + x, rect.top + y))) continue;
      // A white pixel at picture position (3,10) marks columns 0 to 11 (clipped at the left edge)
      // and rows 2 to 18.
      for (int ny = std::max(0, y - kReach); ny <= std::min(lit.height - 1, y + kReach); ++ny) {
        for (int nx = std::max(0, x - kReach); nx <= std::min(lit.width - 1, x + kReach); ++nx) {
          nearTitle[static_cast<std::size_t>(ny * lit.width + nx)] = true;
        }
      }
    }
  }
  SeamResult r;
  for (int y = 0; y < lit.height; ++y) {
    for (int x = 0; x < lit.width; ++x) {
      if (nearTitle[static_cast<std::size_t>(y * lit.width + x)]) continue;
      const int bx = rect.left + x + dx, by = rect.top + y + dy;
      ++r.compared;
      const int d = ChannelDistance(lit.At(x, y), bg.At(bx, by));
      if (d != 0) ++r.differing;
      r.worst = std::max(r.worst, d);
    }
  }
  return r;
}

TEST(MenuBackground, HighlightPicturesLineUpWithTheBackgroundOnTheScreen) {
  for (const auto& e : kSongs) {
    SCOPED_TRACE(std::string(e.picture));
    const Screen565 lit = ToScreen(ui::ReadBmp(LoadAsset(std::string(e.picture) + ".bmp")));
    const SeamResult placed = CompareAwayFromTitle(Background(), lit, e.highlight, 0, 0);
    // More than 500 compared pixels ensures that the mask around the title has not excluded nearly
    // the whole picture.
    EXPECT_GT(placed.compared, 500) << "too little left to compare";
    EXPECT_LE(placed.worst, 1) << "largest channel step " << placed.worst;
    // At most 0.5% of the compared pixels may differ; of 600 compared pixels, 3 may differ and 4
    // may not.
    EXPECT_LE(placed.DifferingShare(), 0.005) << placed.differing << " of " << placed.compared << " pixels differ";
    // The same check must catch a picture one pixel out of place.
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}}) {
      const SeamResult shifted = CompareAwayFromTitle(Background(), lit, e.highlight, dx, dy);
      EXPECT_TRUE(shifted.worst > 1 || shifted.DifferingShare() > 0.005)
          << "shift (" << dx << "," << dy << ") passes: " << shifted.differing << " of " << shifted.compared
          << " differ, largest step " << shifted.worst;
    }
  }
}

TEST(MenuBackground, LitTitlesGlowGreenAroundWhiteLetters) {
  for (const auto& e : kSongs) {
    const Screen565 lit = ToScreen(ui::ReadBmp(LoadAsset(std::string(e.picture) + ".bmp")));
    int green = 0, white = 0;
    for (const std::uint16_t p : lit.pixels) {
      const ui::Rgb888 c = ui::FromRgb565(p);
      if (IsTitleWhite(p)) ++white;
      // A pixel counts as glow green when green is above 150 and exceeds red by more than 60 and
      // blue by more than 40. For example, (80,200,120) counts.
      if (c.g > 150 && c.g > c.r + 60 && c.g > c.b + 40) ++green;
    }
    EXPECT_GT(white, 100) << e.picture;
    EXPECT_GT(green, 200) << e.picture;
  }
}

// A smooth stretch of a true-colour picture. On the 16-bit screen a gradient
// there must be dithered: a run of 16 pixels of one colour along a row or a
// column is the edge of a visible band.
struct SmoothArea {
  std::string picture, what;
  Rect area;
};

TEST(Assets, TrueColourGradientsAreDitheredOnTheScreenNotBanded) {
  const std::vector<SmoothArea> cases{
      {"Credits", "ground left of the text", {6, 70, 54, 310}},
      {"Credits", "ground right of the text", {380, 70, 54, 310}},
      {"Logo", "lower face of the top-left, orange cube", {8, 22, 25, 11}},
      {"Logo", "lower face of a magenta cube", {288, 22, 25, 11}},
      {"Logo", "lower face of a violet cube", {568, 22, 25, 11}},
  };
  // A run is 16 pixels along a row or down a column, starting every 16 pixels. It is flat when all
  // 16 pixels equal the first.
  constexpr int kRun = 16;
  for (const auto& c : cases) {
    const Screen565 s = ToScreen(ui::ReadBmp(LoadAsset(c.picture + ".bmp")));
    int runs = 0, flat = 0;
    const auto check = [&](int x, int y, int dx, int dy) {
      ++runs;
      bool same = true;
      for (int k = 1; k < kRun && same; ++k) same = s.At(x + k * dx, y + k * dy) == s.At(x, y);
      flat += same ? 1 : 0;
    };
    const Rect& a = c.area;
    for (int y = a.top; y < a.Bottom(); ++y) {
      // Only whole runs inside the area are checked. The 54-wide Credits strips fit runs at
      // offsets 0, 16 and 32 of each row, leaving the last 6 columns unchecked.
      for (int x = a.left; x + kRun <= a.Right(); x += kRun) check(x, y, 1, 0);
    }
    for (int x = a.left; x < a.Right(); ++x) {
      // A height of 310 fits 19 runs per column. For each Credits strip this gives 310*3 + 54*19 =
      // 1956 runs in all. The 11-pixel-high Logo faces get no vertical runs and only one
      // horizontal run per row, 11 in all.
      for (int y = a.top; y + kRun <= a.Bottom(); y += kRun) check(x, y, 0, 1);
    }
    // runs/20 uses integer division, so at most 5% of runs may be flat. That allows 97 flat runs
    // for a Credits strip and none at all for a Logo face, where 11/20 is 0.
    EXPECT_LE(flat, runs / 20) << c.picture << ", " << c.what << ": " << flat << " of " << runs << " runs of " << kRun
                               << " pixels are one colour";
  }
}

std::vector<std::string> PointerNames() {
  std::vector<std::string> names;
  // The list holds fifteen names: KURZOR1 to KURZOR14, then KURZORX.
  for (int i = 1; i <= 14; ++i) names.push_back("KURZOR" + std::to_string(i));
  names.push_back("KURZORX");
  return names;
}

TEST(Assets, PointerShapesAreMonochrome32x32WithoutInvertingPixels) {
  for (const std::string& name : PointerNames()) {
    SCOPED_TRACE(name);
    const ui::CursorShape s = ui::ReadCur(LoadAsset(name + ".cur"));
    EXPECT_EQ(s.width, 32);
    EXPECT_EQ(s.height, 32);
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Under the Windows AND/XOR mask rule, a pixel with both bits set inverts the screen
        // beneath it.
        EXPECT_FALSE(s.AndBit(x, y) && s.XorBit(x, y)) << "inverting pixel at (" << x << "," << y << ")";
        // An AND bit of 0 means that the pixel is drawn, so opaque counts the pixels that are
        // drawn.
        opaque += s.AndBit(x, y) ? 0 : 1;
      }
    }
    EXPECT_GT(opaque, 20);
    // The hot spot must fall on a drawn pixel of the shape.
    EXPECT_FALSE(s.AndBit(s.hotX, s.hotY)) << "hot spot on a transparent pixel";
  }
}

enum class Pixel { Clear, Black, White };

Pixel PixelOf(const ui::CursorShape& s, int x, int y) {
  // Coordinates outside the shape read as Clear, so the neighbour checks below treat the edge of
  // the 32x32 grid as transparent.
  if (x < 0 || y < 0 || x >= s.width || y >= s.height || s.AndBit(x, y)) return Pixel::Clear;
  return s.XorBit(x, y) ? Pixel::White : Pixel::Black;
}

TEST(Assets, MenuPointerIsAnOutlinedWhiteArrowWithItsTipAtTheTopLeft) {
  const ui::CursorShape s = ui::ReadCur(LoadAsset("KURZOR2.cur"));
  EXPECT_EQ(s.hotX, 1);
  EXPECT_EQ(s.hotY, 1);
  // The tip pixel (0,0) is drawn black, although the hot spot is (1,1).
  EXPECT_EQ(PixelOf(s, 0, 0), Pixel::Black) << "the tip";
  int right = -1, bottom = -1, whites = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Pixel p = PixelOf(s, x, y);
      if (p == Pixel::Clear) continue;
      right = std::max(right, x);
      bottom = std::max(bottom, y);
      if (p == Pixel::White) {
        ++whites;
        // Each white pixel needs a drawn neighbour in all four directions. The white fill can
        // therefore never touch a transparent pixel directly.
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
          EXPECT_NE(PixelOf(s, x + dx, y + dy), Pixel::Clear)
              << "white pixel (" << x << "," << y << ") has no outline towards (" << x + dx << "," << y + dy << ")";
        }
      } else if (x + y > 0) {
        bool touchesWhite = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) touchesWhite = touchesWhite || PixelOf(s, x + dx, y + dy) == Pixel::White;
        }
        EXPECT_TRUE(touchesWhite) << "black pixel (" << x << "," << y << ") is not part of the outline";
      }
    }
  }
  // The extents are the last drawn column and row plus one: a rightmost column of 14 gives a width
  // of 15, and a lowest row of 23 gives a height of 24.
  EXPECT_EQ(right + 1, 15) << "width";
  EXPECT_EQ(bottom + 1, 24) << "height";
  EXPECT_GT(whites, 100);
  // The head: the left edge runs straight down from the tip and the other
  // edge runs diagonally, so the arrow points up and to the left.
  for (int y = 1; y <= 14; ++y) {
    // In row 5, for example, (0,5) and (5,5) must be black and (6,5) clear.
    EXPECT_EQ(PixelOf(s, 0, y), Pixel::Black) << "left edge, row " << y;
    EXPECT_EQ(PixelOf(s, y, y), Pixel::Black) << "diagonal edge, row " << y;
    EXPECT_EQ(PixelOf(s, y + 1, y), Pixel::Clear) << "beyond the diagonal, row " << y;
  }
}

TEST(Assets, IconIs32x32In16ColoursOnATransparentGround) {
  const ui::IconImage icon = ui::ReadIco(LoadAsset("MAINICON.ico"));
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_EQ(icon.bitsPerPixel, 4);
  std::set<std::uint32_t> colours;
  int magenta = 0, clear = 0;
  for (const std::uint32_t p : icon.argb) {
    // Pixels with alpha 0 count as transparent ground and are left out of the colour count.
    if ((p >> 24) == 0) {
      ++clear;
      continue;
    }
    colours.insert(p);
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // A pixel counts as magenta when red is above 150, blue above 100 and green at least 81 below
    // red. For example, (220,40,180) counts.
    if (r > 150 && b > 100 && g < r - 80) ++magenta;
  }
  EXPECT_EQ(icon.argb.front() >> 24, 0u) << "the corner is transparent";
  // At most 16 distinct opaque colours is what 4 bits per pixel can index.
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GT(clear, 150);
  EXPECT_GT(magenta, 250) << "a magenta heart";
}

}  // namespace
