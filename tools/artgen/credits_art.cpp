// The credits picture: what the program is, where its music comes from and
// what it is built with. Every line here must stay true.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/artgen/art.h"
#include "tools/artgen/layout.h"

namespace artgen {
namespace {

struct Section {
  std::string_view heading;
  std::vector<std::string> lines;
};

// The fonts section is written from the font table, so the credits name
// exactly the fonts the artwork is set in.
std::vector<std::string> FontLines() {
  std::vector<std::string> lines;
  for (const FontFile& f : kFonts) {
    std::string line = std::string(f.name) + " by " + std::string(f.author) + "  \u2013  " + std::string(f.licence);
    if (lines.empty() || lines.back() != line) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<Section> Sections() {
  return {
      {"THE DISK", {"Ombrel '99, a music disk of eight songs", "point at a title and click it to play"}},
      {"THE MUSIC", {"eight original XM modules", "made for this disk"}},
      {"BUILT WITH",
       {"SDL2  \u2013  zlib licence", "libopenmpt  \u2013  BSD licence", "artwork drawn with Cairo and Pango"}},
      {"FONTS", FontLines()},
  };
}

constexpr double kHeadingPx = 17;
constexpr double kLinePx = 13;
constexpr double kLineStep = 16;
constexpr double kHeadingStep = 21;
constexpr double kFirstHeadingTop = 82;
// The sections end this far above the "click to close" line.
constexpr double kCloseLineGap = 24;
// The space between sections shares out what the picture leaves, so that a
// heading stands clearly nearer its own lines than the section above it.
constexpr double kLeastSectionGap = 9;
constexpr double kMostSectionGap = 24;

double SectionGap(const std::vector<Section>& sections, double bottom) {
  double used = 0;
  for (const Section& s : sections) used += kHeadingStep + kLineStep * static_cast<double>(s.lines.size());
  const double spare = (bottom - kFirstHeadingTop - used) / static_cast<double>(sections.size() - 1);
  return std::clamp(spare, kLeastSectionGap, kMostSectionGap);
}

}  // namespace

TrueColourImage DrawCredits(const FontLibrary& fonts) {
  const Rect& r = kCreditsRect;
  Canvas canvas(r.width, r.height);
  cairo_t* cr = canvas.Cr();
  PaintBackdrop(cr, r.width, r.height);
  // A fine double frame, so the panel reads as lying over the menu.
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, r.width - 1, r.height - 1);
  cairo_set_source_rgb(cr, 0.02, 0.01, 0.08);
  cairo_stroke(cr);
  cairo_rectangle(cr, 2.5, 2.5, r.width - 5, r.height - 5);
  cairo_set_source_rgba(cr, 0.62, 0.55, 1.0, 0.7);
  cairo_stroke(cr);

  const double cx = r.width / 2.0;
  DrawTitleBlock(cr, fonts, cx, 14, 42);
  const std::vector<Section> sections = Sections();
  const double closeCentre = r.height - 14;
  const double gap = SectionGap(sections, closeCentre - kCloseLineGap);
  double y = kFirstHeadingTop;
  for (const Section& s : sections) {
    const TextLine heading(fonts, s.heading, {Face::TextBold, kHeadingPx, 4});
    heading.AddPathCentred(cr, cx, y + heading.Ink().height / 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2.4);
    cairo_set_source_rgb(cr, 0.22, 1.0, 0.36);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 0.04, 0.03, 0.16);
    cairo_fill(cr);
    y += kHeadingStep;
    for (const std::string& line : s.lines) {
      const TextLine text(fonts, line, {Face::Text, kLinePx, 0.3});
      text.AddPath(cr, std::round(cx - text.Ink().width / 2), y + text.Ink().y);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill(cr);
      y += kLineStep;
    }
    y += gap;
  }
  const TextLine close(fonts, "click to close", {Face::Text, 11, 2});
  close.AddPathCentred(cr, cx, closeCentre);
  cairo_set_source_rgba(cr, 0.62, 0.58, 0.95, 0.9);
  cairo_fill(cr);
  return DitherToScreenGrid(canvas);
}

}  // namespace artgen
