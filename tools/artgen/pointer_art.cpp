// The pointer shapes and the program icon. KURZOR2, the menu pointer, is
// drawn pixel by pixel; the other shapes are filled outlines that get a
// one-pixel black rim, the way Windows pointers look.
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "tools/artgen/art.h"

namespace artgen {
namespace {

// Each pointer is a 32 by 32 cell; FromPath keeps its outermost ring of pixels unfilled so that a
// black rim always has room inside the cell.
constexpr int kCell = 32;

// The menu pointer: 'B' black, 'W' white, anything else transparent.
// 15 wide and 24 high, tip at the top-left corner.
constexpr std::array<std::string_view, 24> kMenuArrow{{
    "B",
    "BB",
    "BWB",
    "BWWB",
    "BWWWB",
    "BWWWWB",
    "BWWWWWB",
    "BWWWWWWB",
    "BWWWWWWWB",
    "BWWWWWWWWB",
    "BWWWWWWWWWB",
    "BWWWWWWWWWWB",
    "BWWWWWWWWWWWB",
    "BWWWWWWWWWWWWB",
    "BWWWWWWWWWWWWWB",
    "BWWWWWWBBBBBBBB",
    "BWWWBWWWB",
    "BWWBBWWWB",
    "BWB..BWWWB",
    "BB...BWWWB",
    "......BWWWB",
    "......BWWWB",
    ".......BWWWB",
    "........BBB",
}};

// Builds a kCell square whose AND mask is all ones and XOR mask all zeros, so every pixel starts
// transparent; both masks are sized from RowBytes() times kCell rows.
ui::CursorShape EmptyShape(int hotX, int hotY) {
  ui::CursorShape s;
  s.width = kCell;
  s.height = kCell;
  s.hotX = hotX;
  s.hotY = hotY;
  s.andMask.assign(static_cast<std::size_t>(s.RowBytes() * kCell), 0xFF);
  s.xorMask.assign(static_cast<std::size_t>(s.RowBytes() * kCell), 0x00);
  return s;
}

enum class Ink { Black, White };

// Clearing the AND bit makes the pixel opaque, and its XOR bit then chooses white (1) or black
// (0). Bits run most significant first: x = 10 lands in byte 1 of the row under bit 0x80 >> 2 =
// 0x20.
void SetPixel(ui::CursorShape& s, int x, int y, Ink ink) {
  const std::size_t at = static_cast<std::size_t>(y * s.RowBytes() + x / 8);
  const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
  s.andMask[at] = static_cast<std::uint8_t>(s.andMask[at] & ~bit);
  if (ink == Ink::White) {
    s.xorMask[at] |= bit;
  } else {
    // The XOR bit is cleared explicitly so that black can overwrite a pixel that was set white
    // earlier.
    s.xorMask[at] = static_cast<std::uint8_t>(s.xorMask[at] & ~bit);
  }
}

// Rows shorter than the cell leave their remaining columns transparent, and any character other
// than 'B' or 'W' is skipped, so the 15 by 24 art sits in the top-left corner of the 32 cell.
ui::CursorShape FromArt(const std::array<std::string_view, 24>& art, int hotX, int hotY) {
  ui::CursorShape s = EmptyShape(hotX, hotY);
  for (int y = 0; y < static_cast<int>(art.size()); ++y) {
    for (int x = 0; x < static_cast<int>(art[static_cast<std::size_t>(y)].size()); ++x) {
      const char c = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      if (c == 'B') SetPixel(s, x, y, Ink::Black);
      if (c == 'W') SetPixel(s, x, y, Ink::White);
    }
  }
  return s;
}

// Fills the shape that `draw` paths, white, and rims it with black wherever
// a transparent pixel touches the fill.
ui::CursorShape FromPath(const std::function<void(cairo_t*)>& draw, int hotX, int hotY) {
  // Antialiasing is off, so the A8 mask holds hard edges and the 128 threshold below cleanly
  // separates fill from background.
  Canvas mask(kCell, kCell, CAIRO_FORMAT_A8);
  cairo_set_antialias(mask.Cr(), CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(mask.Cr(), CAIRO_FILL_RULE_WINDING);
  draw(mask.Cr());
  const std::uint8_t* data = mask.Data();
  // Out-of-range and border coordinates count as unfilled. A pixel filled at x = 1 therefore
  // leaves x = 0 free to become its rim, and the neighbour lookups below never read outside the
  // mask.
  const auto filled = [&](int x, int y) {
    return x >= 1 && y >= 1 && x < kCell - 1 && y < kCell - 1 && data[y * mask.Stride() + x] >= 128;
  };
  ui::CursorShape s = EmptyShape(hotX, hotY);
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      if (filled(x, y)) {
        SetPixel(s, x, y, Ink::White);
        continue;
      }
      // All eight neighbours are checked, diagonals included, so the rim also closes around
      // corners; the centre pixel is already known to be unfilled.
      bool touches = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) touches = touches || filled(x + dx, y + dy);
      }
      if (touches) SetPixel(s, x, y, Ink::Black);
    }
  }
  return s;
}

// Each call fills its own closed path straight away, so several Polygon, Bar or arc calls on one
// mask simply add up.
void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
    first = false;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Square caps extend the stroke by half its width at both ends: Bar(cr, 16, 3, 16, 29, 2) covers x
// 15 to 17 and y 2 to 30.
void Bar(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

// The arrow is defined around the origin, 26 pixels tip to tip with a 4 pixel shaft, then rotated
// about the cell centre. The save and restore keep the transform from carrying into the next call:
// angle 0 gives horizontal, π/2 vertical, π/4 diagonal.
void DoubleArrow(cairo_t* cr, double angle) {
  cairo_save(cr);
  cairo_translate(cr, 16, 16);
  cairo_rotate(cr, angle);
  Polygon(cr, {{-13, 0}, {-7, -6}, {-7, -2}, {7, -2}, {7, -6}, {13, 0}, {7, 6}, {7, 2}, {-7, 2}, {-7, 6}});
  cairo_restore(cr);
}

struct PointerDesign {
  std::string_view name;
  int hotX, hotY;
  // DrawPointers tests this function for emptiness to choose FromArt instead of FromPath.
  std::function<void(cairo_t*)> draw;  // empty for the hand-drawn menu arrow
};

// The hotspots are cell coordinates: 1,1 for the arrows, whose tip is near the top-left corner,
// and 16,16 for shapes centred on the cell.
std::vector<PointerDesign> Designs() {
  // clang-format off
  return {
      {"KURZOR1", 1, 1, [](cairo_t* cr) { Polygon(cr, {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}}); }},
      {"KURZOR2", 1, 1, {}},
      {"KURZOR3", 16, 16,
       [](cairo_t* cr) {
         Bar(cr, 16, 3, 16, 29, 2);
         Bar(cr, 3, 16, 29, 16, 2);
       }},
      {"KURZOR4", 16, 16,
       [](cairo_t* cr) {
         Polygon(cr, {{7, 3}, {25, 3}, {25, 6}, {18, 15}, {18, 17}, {25, 26}, {25, 29}, {7, 29}, {7, 26}, {14, 17},
                      {14, 15}, {7, 6}});
       }},
      {"KURZOR5", 16, 16,
       [](cairo_t* cr) {
         Bar(cr, 16, 5, 16, 27, 2);
         Bar(cr, 12, 4, 20, 4, 2);
         Bar(cr, 12, 28, 20, 28, 2);
       }},
      {"KURZOR6", 16, 16,
       [](cairo_t* cr) {
         DoubleArrow(cr, 0);
         DoubleArrow(cr, M_PI / 2);
       }},
      {"KURZOR7", 16, 16, [](cairo_t* cr) { DoubleArrow(cr, M_PI / 2); }},
      {"KURZOR8", 16, 16, [](cairo_t* cr) { DoubleArrow(cr, 0); }},
      {"KURZOR9", 16, 16, [](cairo_t* cr) { DoubleArrow(cr, M_PI / 4); }},
      {"KURZOR10", 9, 25,
       [](cairo_t* cr) {
         // The filled disc and the polygon are separate fills, and their union forms one outline
         // that shares a single rim.
         cairo_arc(cr, 9, 24, 5, 0, 2 * M_PI);
         cairo_fill(cr);
         Polygon(cr, {{12, 24}, {12, 3}, {15, 3}, {24, 9}, {24, 13}, {15, 8}, {15, 24}});
       }},
      {"KURZOR11", 16, 16,
       [](cairo_t* cr) {
         cairo_move_to(cr, 16, 27);
         cairo_curve_to(cr, 4, 19, 2, 12, 5, 8);
         cairo_curve_to(cr, 8, 4, 14, 5, 16, 10);
         cairo_curve_to(cr, 18, 5, 24, 4, 27, 8);
         cairo_curve_to(cr, 30, 12, 28, 19, 16, 27);
         cairo_fill(cr);
       }},
      {"KURZOR12", 16, 16,
       [](cairo_t* cr) {
         // The ring is stroked 2 pixels wide, covering radii 9 to 11, and the centre dot is filled
         // separately, leaving an empty gap between them.
         cairo_set_line_width(cr, 2);
         cairo_arc(cr, 16, 16, 10, 0, 2 * M_PI);
         cairo_stroke(cr);
         cairo_arc(cr, 16, 16, 2.5, 0, 2 * M_PI);
         cairo_fill(cr);
       }},
      {"KURZOR13", 16, 16, [](cairo_t* cr) { Polygon(cr, {{16, 3}, {29, 16}, {16, 29}, {3, 16}}); }},
      {"KURZOR14", 1, 1,
       [](cairo_t* cr) {
         Polygon(cr, {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}});
         Bar(cr, 22, 16, 22, 28, 2);
         Bar(cr, 16, 22, 28, 22, 2);
       }},
      {"KURZORX", 16, 16,
       [](cairo_t* cr) {
         // A width of 4 with square caps makes two thick diagonals that cross at the hotspot.
         Bar(cr, 6, 6, 26, 26, 4);
         Bar(cr, 26, 6, 6, 26, 4);
       }},
  };
  // clang-format on
}

}  // namespace

// The pointers come out in the same order as Designs(), each paired with its name.
std::vector<NamedPointer> DrawPointers() {
  std::vector<NamedPointer> out;
  for (const PointerDesign& d : Designs()) {
    out.push_back({d.name, d.draw ? FromPath(d.draw, d.hotX, d.hotY) : FromArt(kMenuArrow, d.hotX, d.hotY)});
  }
  return out;
}

IconArt DrawIcon() {
  constexpr int kSize = 32;
  Canvas canvas(kSize, kSize);
  cairo_t* cr = canvas.Cr();
  // Only builds the heart path, shifted by dx and dy; the caller picks the source and fills it.
  const auto heart = [cr](double dx, double dy) {
    cairo_move_to(cr, 16 + dx, 29 + dy);
    cairo_curve_to(cr, 3 + dx, 20 + dy, 0 + dx, 12 + dy, 3 + dx, 7 + dy);
    cairo_curve_to(cr, 6 + dx, 2 + dy, 13 + dx, 2 + dy, 16 + dx, 8 + dy);
    cairo_curve_to(cr, 19 + dx, 2 + dy, 26 + dx, 2 + dy, 29 + dx, 7 + dy);
    cairo_curve_to(cr, 32 + dx, 12 + dy, 29 + dx, 20 + dy, 16 + dx, 29 + dy);
    cairo_close_path(cr);
  };
  // The shadow first, one and a half pixels down and right, light grey.
  heart(1.5, 1.5);
  cairo_set_source_rgb(cr, 0.78, 0.78, 0.80);
  cairo_fill(cr);
  heart(0, 0);
  // The gradient runs from a small circle at 10,9 out to radius 18 around 14,14, so the highlight
  // sits toward the upper left.
  cairo_pattern_t* shade = cairo_pattern_create_radial(10, 9, 1, 14, 14, 18);
  cairo_pattern_add_color_stop_rgb(shade, 0, 1.00, 0.62, 1.00);
  cairo_pattern_add_color_stop_rgb(shade, 0.4, 0.95, 0.10, 0.85);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0.55, 0.00, 0.48);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  // The crack: a zigzag cut clean through, down the middle.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, 1.6);
  cairo_move_to(cr, 16, 6);
  cairo_line_to(cr, 13.5, 11);
  cairo_line_to(cr, 18, 15);
  cairo_line_to(cr, 14, 20);
  cairo_line_to(cr, 17.5, 24);
  cairo_line_to(cr, 16, 31);
  cairo_stroke(cr);

  // ToRgba removes Cairo's premultiplication, so the alpha test below sees straight values.
  RgbaImage rgba = ToRgba(canvas);
  IconArt icon;
  icon.transparent.resize(kSize * kSize);
  for (std::size_t i = 0; i < icon.transparent.size(); ++i) {
    // Alpha below 128 marks a pixel transparent. Every pixel is then made opaque and the
    // transparent ones are blacked out, so the quantiser sees a solid image and transparency
    // travels only in icon.transparent.
    icon.transparent[i] = rgba.rgba[i * 4 + 3] < 128;
    rgba.rgba[i * 4 + 3] = 255;
    if (icon.transparent[i]) {
      rgba.rgba[i * 4] = rgba.rgba[i * 4 + 1] = rgba.rgba[i * 4 + 2] = 0;
    }
  }
  // Sixteen colours with no dithering; black is passed as a fixed colour, so the blacked-out
  // transparent pixels keep an exact palette entry.
  icon.image = Quantize(rgba, 16, {0x000000u}, 0.0f);
  return icon;
}

}  // namespace artgen
