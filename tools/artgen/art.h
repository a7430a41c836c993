// The drawings: each function draws one group of assets, ready to encode.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "tools/artgen/fonts.h"
#include "tools/artgen/raster.h"
#include "ui/resource_formats.h"

namespace artgen {

// The menu background, the eight song highlight pictures (in song order) and
// the help and quit highlight pictures.
struct MenuArt {
  IndexedImage background;
  std::vector<IndexedImage> songHighlights;
  IndexedImage help;
  IndexedImage quit;
};
MenuArt DrawMenu(const FontLibrary& fonts);

TrueColourImage DrawLogo(const FontLibrary& fonts);
TrueColourImage DrawCredits(const FontLibrary& fonts);

struct NamedPointer {
  std::string_view name;
  ui::CursorShape shape;
};
std::vector<NamedPointer> DrawPointers();

struct IconArt {
  IndexedImage image;  // at most 16 colours
  std::vector<bool> transparent;
};
IconArt DrawIcon();

// One colour stop of a gradient, at a position from 0 to 1.
struct ColourStop {
  double at, r, g, b;
};
void AddStops(cairo_pattern_t* pattern, std::span<const ColourStop> stops);

// Shared by the menu background and the credits: the blue-violet ground,
// darkest towards the edges, and the yellow title with its red subtitle,
// centred on `cx` with the title's ink starting at `top`.
void PaintBackdrop(cairo_t* cr, int width, int height);
void DrawTitleBlock(cairo_t* cr, const FontLibrary& fonts, double cx, double top, double titleSizePx);

// Paints a glow of colour (r, g, b) around the shape whose coverage `mask`
// holds (same size and origin as `cr`'s surface). The glow reaches exactly
// 3 * radius pixels beyond the shape; `strength` scales its brightness.
void PaintGlow(cairo_t* cr, const Canvas& mask, int radius, double strength, double r, double g, double b);

}  // namespace artgen
