// The title picture shown during the intro: a wall of glossy cubes shading
// from orange to black, with the title glowing cyan across the middle.
#include <array>
#include <cmath>
#include <cstdint>

#include "tools/artgen/art.h"
#include "tools/artgen/layout.h"

namespace artgen {
namespace {

constexpr int kCube = 40;

// Left to right: orange, pink, magenta, violet, black.
constexpr std::array<ColourStop, 5> kWallColours{{{0.00, 1.00, 0.52, 0.10},
                                                  {0.28, 1.00, 0.30, 0.55},
                                                  {0.52, 0.88, 0.12, 0.80},
                                                  {0.76, 0.42, 0.10, 0.78},
                                                  {1.00, 0.03, 0.00, 0.06}}};

struct Colour {
  double r, g, b;
};

Colour WallColour(double t) {
  for (std::size_t i = 1; i < kWallColours.size(); ++i) {
    const ColourStop& a = kWallColours[i - 1];
    const ColourStop& b = kWallColours[i];
    if (t <= b.at) {
      const double f = (t - a.at) / (b.at - a.at);
      return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
    }
  }
  const ColourStop& last = kWallColours.back();
  return {last.r, last.g, last.b};
}

// A fixed scramble of the cube's place, so the wall has a little life in it
// and stays the same on every run.
double Jitter(int col, int row) {
  std::uint32_t h = static_cast<std::uint32_t>(col * 73856093) ^ static_cast<std::uint32_t>(row * 19349663);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h % 1000) / 1000.0;
}

Colour Scale(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

void Source(cairo_t* cr, Colour c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, std::min(1.0, c.r), std::min(1.0, c.g), std::min(1.0, c.b), alpha);
}

void Quad(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_line_to(cr, x3, y3);
  cairo_close_path(cr);
}

void DrawCube(cairo_t* cr, double x, double y, Colour base) {
  const double s = kCube - 2, b = 6;  // face size and bevel width
  x += 1;
  y += 1;
  // Bevelled edges: light from the top left.
  Source(cr, Scale(base, 1.45));
  Quad(cr, x, y, x + s, y, x + s - b, y + b, x + b, y + b);
  cairo_fill(cr);
  Source(cr, Scale(base, 1.15));
  Quad(cr, x, y, x + b, y + b, x + b, y + s - b, x, y + s);
  cairo_fill(cr);
  Source(cr, Scale(base, 0.55));
  Quad(cr, x + s, y, x + s, y + s, x + s - b, y + s - b, x + s - b, y + b);
  cairo_fill(cr);
  Source(cr, Scale(base, 0.35));
  Quad(cr, x, y + s, x + b, y + s - b, x + s - b, y + s - b, x + s, y + s);
  cairo_fill(cr);
  // The face, shaded top to bottom.
  cairo_pattern_t* face = cairo_pattern_create_linear(0, y + b, 0, y + s - b);
  const Colour top = Scale(base, 1.05), bottom = Scale(base, 0.72);
  cairo_pattern_add_color_stop_rgb(face, 0, std::min(1.0, top.r), std::min(1.0, top.g), std::min(1.0, top.b));
  cairo_pattern_add_color_stop_rgb(face, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, face);
  cairo_rectangle(cr, x + b, y + b, s - 2 * b, s - 2 * b);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
  // The gloss: a soft white sheen over the upper half and a small highlight.
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, y + b, 0, y + s / 2);
  cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.45);
  cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.0);
  cairo_set_source(cr, gloss);
  cairo_rectangle(cr, x + b, y + b, s - 2 * b, s / 2 - b);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);
  cairo_pattern_t* spot = cairo_pattern_create_radial(x + b + 5, y + b + 4, 0, x + b + 5, y + b + 4, 5);
  cairo_pattern_add_color_stop_rgba(spot, 0, 1, 1, 1, 0.85);
  cairo_pattern_add_color_stop_rgba(spot, 1, 1, 1, 1, 0);
  cairo_set_source(cr, spot);
  cairo_arc(cr, x + b + 5, y + b + 4, 5, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(spot);
}

// A dark band behind the lettering, fading out at its top and bottom.
void DrawBand(cairo_t* cr, double top, double bottom) {
  cairo_pattern_t* band = cairo_pattern_create_linear(0, top, 0, bottom);
  cairo_pattern_add_color_stop_rgba(band, 0.00, 0, 0, 0.02, 0);
  cairo_pattern_add_color_stop_rgba(band, 0.12, 0, 0, 0.02, 0.78);
  cairo_pattern_add_color_stop_rgba(band, 0.88, 0, 0, 0.02, 0.78);
  cairo_pattern_add_color_stop_rgba(band, 1.00, 0, 0, 0.02, 0);
  cairo_set_source(cr, band);
  cairo_rectangle(cr, 0, top, kScreenWidth, bottom - top);
  cairo_fill(cr);
  cairo_pattern_destroy(band);
}

struct Caption {
  std::string_view text;
  Face face;
  double sizePx, spacingPx, centreY;
  Colour colour;
};
constexpr std::array<Caption, 3> kCaptions{{
    {"THE MUSIC DISK", Face::TextBold, 17, 9, 172, {1.0, 0.88, 0.25}},
    {"eight original modules", Face::TextBold, 18, 2.5, 302, {1.0, 0.45, 0.80}},
    {"point  \u00b7  click  \u00b7  listen", Face::Text, 14, 3, 328, {0.55, 1.0, 0.45}},
}};

// The title's cyan, top to bottom.
constexpr std::array<ColourStop, 3> kIce{{{0.0, 0.92, 1.00, 1.00}, {0.5, 0.35, 0.93, 1.00}, {1.0, 0.00, 0.62, 0.86}}};

constexpr int kTitleGlowRadius = 5;  // three box passes: the glow reaches 15 pixels
constexpr double kTitleMargin = 24;  // between the glow and the screen's edges

// The title at 100 pixels, or smaller if that and its glow would not fit
// across the screen.
TextLine FittedTitle(const FontLibrary& fonts) {
  for (double size = 100;; size -= 2) {
    TextLine title(fonts, "Ombrel '99", {Face::Title, size, size * 0.04});
    if (title.Ink().width + 2 * (3 * kTitleGlowRadius + kTitleMargin) <= kScreenWidth || size <= 40) return title;
  }
}

}  // namespace

TrueColourImage DrawLogo(const FontLibrary& fonts) {
  Canvas canvas(kScreenWidth, kScreenHeight);
  cairo_t* cr = canvas.Cr();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  for (int row = 0; row * kCube < kScreenHeight; ++row) {
    for (int col = 0; col * kCube < kScreenWidth; ++col) {
      const double t = (col * kCube + kCube / 2.0) / kScreenWidth;
      const double shade = 0.86 + 0.22 * Jitter(col, row);
      DrawCube(cr, col * kCube, row * kCube, Scale(WallColour(t), shade));
    }
  }
  DrawBand(cr, 136, 364);  // every caption lies on its opaque middle

  const TextLine title = FittedTitle(fonts);
  const double cx = kScreenWidth / 2.0, cy = 236;
  Canvas mask(kScreenWidth, kScreenHeight, CAIRO_FORMAT_A8);
  title.AddPathCentred(mask.Cr(), cx, cy);
  cairo_fill(mask.Cr());
  PaintGlow(cr, mask, kTitleGlowRadius, 1.6, 0.0, 0.85, 1.0);
  title.AddPathCentred(cr, cx, cy);
  cairo_pattern_t* ice = cairo_pattern_create_linear(0, cy - title.Ink().height / 2, 0, cy + title.Ink().height / 2);
  AddStops(ice, kIce);
  cairo_set_source(cr, ice);
  cairo_fill(cr);
  cairo_pattern_destroy(ice);

  for (const Caption& c : kCaptions) {
    TextLine(fonts, c.text, {c.face, c.sizePx, c.spacingPx}).AddPathCentred(cr, cx, c.centreY);
    Source(cr, c.colour);
    cairo_fill(cr);
  }
  return DitherToScreenGrid(canvas);
}

}  // namespace artgen
