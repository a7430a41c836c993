// The menu background and its highlight pictures. A highlight picture is the
// background under its rectangle with the title lit, so everything outside the
// glow is copied colour for colour from the finished background: showing it
// changes nothing on the screen but the lit title.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/artgen/art.h"
#include "tools/artgen/layout.h"

namespace artgen {
namespace {

constexpr int kGlowRadius = 2;                   // three box passes: the glow reaches 6 pixels
constexpr int kGlowReach = 3 * kGlowRadius + 1;  // plus the letters' soft edge
constexpr double kLargestTitlePx = 22;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kTitleWhite{1.0, 1.0, 1.0};
constexpr Rgb kGlowGreen{0.24, 1.0, 0.36};
constexpr Rgb kGlowRim{0.0, 0.22, 0.08};
constexpr Rgb kButtonRed{0.95, 0.12, 0.16};

// Small sparkles in the corners of the background, away from the titles.
struct Sparkle {
  double x, y, size;
};
constexpr std::array<Sparkle, 9> kSparkles{{{46, 38, 9},
                                            {112, 92, 5},
                                            {590, 60, 8},
                                            {548, 128, 4},
                                            {70, 250, 5},
                                            {604, 300, 6},
                                            {530, 372, 4},
                                            {96, 360, 7},
                                            {496, 448, 3}}};

// A song title placed on the background.
struct PlacedTitle {
  const MenuEntry* entry;
  std::optional<TextLine> line;
  double left = 0, top = 0;  // the ink box's top-left corner
};

// Where a title may go: its ink inside both the hot zone and the highlight
// picture, the glow inside the highlight picture, centred on the title column.
bool Fits(const MenuEntry& e, const InkBox& ink) {
  const Rect inner = e.hotZone.Intersect(e.highlight);
  const auto halfRoom = [](const Rect& r) { return std::min(kTitleColumn - r.left, r.Right() - kTitleColumn); };
  // Half a pixel more across, since the title's left edge is rounded to a whole pixel.
  const double half = ink.width / 2 + 0.5;
  return half + 1 <= halfRoom(inner) && half + kGlowReach <= halfRoom(e.highlight) && ink.height + 2 <= inner.height &&
         ink.height + 2 * kGlowReach <= e.highlight.height;
}

// One size for all eight titles: the largest at which every title fits.
double TitleSize(const FontLibrary& fonts) {
  for (double size = kLargestTitlePx; size > 8; size -= 0.5) {
    const bool all = std::all_of(kSongs.begin(), kSongs.end(), [&](const MenuEntry& e) {
      return Fits(e, TextLine(fonts, e.title, {Face::Display, size, 0.5}).Ink());
    });
    if (all) return size;
  }
  throw std::runtime_error("the song titles do not fit their hot zones at any readable size");
}

// Where one title's baseline may go, in screen rows.
struct BaselineRange {
  double first, last;  // the highest and the lowest row allowed
  double centred;      // the row that centres the ink in its title area
};

BaselineRange RangeOf(const MenuEntry& e, const TextLine& line) {
  const InkBox ink = line.Ink();
  const Rect inner = e.hotZone.Intersect(e.highlight);
  const double below = line.BaselineBelowInkTop();
  // The ink inside the title area with a pixel to spare, the glow inside the picture.
  const double minTop = std::max(static_cast<double>(e.highlight.top + kGlowReach), inner.top + 1.0);
  const double maxTop = std::min(e.highlight.Bottom() - kGlowReach - ink.height, inner.Bottom() - 1.0 - ink.height);
  return {minTop + below, maxTop + below, inner.top + (inner.height - ink.height) / 2 + below};
}

// Baselines on whole rows at one even step, each inside its title's range;
// of all such rows the ones nearest the centred places. None if the areas
// allow no even step.
std::optional<std::vector<double>> EvenBaselines(const std::vector<BaselineRange>& ranges) {
  std::optional<std::vector<double>> best;
  double bestCost = 0;
  for (int step = 1; step <= kScreenHeight / static_cast<int>(ranges.size()); ++step) {
    for (int first = static_cast<int>(std::ceil(ranges[0].first)); first <= ranges[0].last; ++first) {
      std::vector<double> rows;
      double cost = 0;
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        const double row = first + step * static_cast<double>(i);
        if (row < ranges[i].first || row > ranges[i].last) break;
        rows.push_back(row);
        cost += (row - ranges[i].centred) * (row - ranges[i].centred);
      }
      if (rows.size() == ranges.size() && (!best || cost < bestCost)) {
        best = std::move(rows);
        bestCost = cost;
      }
    }
  }
  return best;
}

std::vector<PlacedTitle> PlaceTitles(const FontLibrary& fonts) {
  // The titles stand on evenly spaced whole-pixel baselines, so the list
  // reads as one column with even line spacing and the bars on the baseline
  // come out sharp. Descenders make the titles taller than their areas
  // allow at the widest size that fits, so the size steps down (by at most
  // three pixels) until an even step fits; failing that each title is
  // centred in its own area.
  const double largest = TitleSize(fonts);
  std::vector<PlacedTitle> placed;
  std::vector<BaselineRange> ranges;
  std::optional<std::vector<double>> even;
  for (double size = largest; size >= largest - 3 && !even; size -= 0.5) {
    placed.clear();
    ranges.clear();
    for (const MenuEntry& e : kSongs) {
      placed.push_back({&e, TextLine(fonts, e.title, {Face::Display, size, 0.5})});
      ranges.push_back(RangeOf(e, *placed.back().line));
    }
    even = EvenBaselines(ranges);
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    PlacedTitle& t = placed[i];
    const BaselineRange& r = ranges[i];
    const double baseline = even ? (*even)[i] : std::clamp(r.centred, r.first, r.last);
    t.left = std::round(kTitleColumn - t.line->Ink().width / 2);
    t.top = baseline - t.line->BaselineBelowInkTop();
  }
  return placed;
}

void FillRgb(cairo_t* cr, Rgb c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void DrawWatermark(cairo_t* cr, const FontLibrary& fonts) {
  const TextLine big(fonts, "99", {Face::Title, 520, 0});
  cairo_save(cr);
  cairo_translate(cr, kScreenWidth / 2.0, 262);
  cairo_rotate(cr, -0.12);
  big.AddPathCentred(cr, 0, 0);
  cairo_set_source_rgba(cr, 0.62, 0.55, 1.0, 0.055);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgba(cr, 0.75, 0.7, 1.0, 0.07);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawSparkles(cairo_t* cr) {
  for (const Sparkle& s : kSparkles) {
    cairo_pattern_t* core = cairo_pattern_create_radial(s.x, s.y, 0, s.x, s.y, s.size * 0.6);
    cairo_pattern_add_color_stop_rgba(core, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(core, 1, 0.6, 0.6, 1, 0);
    cairo_set_source(cr, core);
    cairo_arc(cr, s.x, s.y, s.size * 0.6, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(core);
    // Thin flares, fading along their length.
    for (const bool horizontal : {true, false}) {
      cairo_pattern_t* flare = horizontal ? cairo_pattern_create_linear(s.x - s.size * 2, s.y, s.x + s.size * 2, s.y)
                                          : cairo_pattern_create_linear(s.x, s.y - s.size * 2, s.x, s.y + s.size * 2);
      cairo_pattern_add_color_stop_rgba(flare, 0, 0.7, 0.7, 1, 0);
      cairo_pattern_add_color_stop_rgba(flare, 0.5, 1, 1, 1, 0.8);
      cairo_pattern_add_color_stop_rgba(flare, 1, 0.7, 0.7, 1, 0);
      cairo_set_source(cr, flare);
      if (horizontal) {
        cairo_rectangle(cr, s.x - s.size * 2, s.y - 0.5, s.size * 4, 1);
      } else {
        cairo_rectangle(cr, s.x - 0.5, s.y - s.size * 2, 1, s.size * 4);
      }
      cairo_fill(cr);
      cairo_pattern_destroy(flare);
    }
  }
}

// The help and quit buttons: a letter centred in the highlight rectangle.
struct ButtonLook {
  const MenuEntry* entry;
  double sizePx;
};
constexpr std::array<ButtonLook, 2> kButtons{{{&kHelp, 32}, {&kQuit, 30}}};

double CentreX(const Rect& r) { return r.left + r.width / 2.0; }
double CentreY(const Rect& r) { return r.top + r.height / 2.0; }

void DrawButtonsOnBackground(cairo_t* cr, const FontLibrary& fonts) {
  for (const ButtonLook& b : kButtons) {
    const Rect& r = b.entry->highlight;
    cairo_arc(cr, CentreX(r), CentreY(r), std::min(r.width, r.height) / 2.0 - 2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.7, 0.65, 1.0, 0.22);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    TextLine(fonts, b.entry->title, {Face::TextBold, b.sizePx, 0}).AddPathCentred(cr, CentreX(r), CentreY(r));
    FillRgb(cr, kTitleWhite);
    cairo_fill(cr);
  }
}

constexpr double kHintMiddle = 452;

TextLine Hint(const FontLibrary& fonts) {
  return TextLine(fonts, "point at a song  \u00b7  click to play", {Face::Text, 12, 1.5});
}

void DrawHint(cairo_t* cr, const FontLibrary& fonts) {
  Hint(fonts).AddPathCentred(cr, kScreenWidth / 2.0, kHintMiddle);
  cairo_set_source_rgba(cr, 0.62, 0.58, 0.95, 0.85);
  cairo_fill(cr);
}

// A sparkle's flares across a letter read as a stray mark on the text: each
// stands clear of the titles and the hint, flares and all.
void CheckSparklesStandClear(const FontLibrary& fonts, const std::vector<PlacedTitle>& titles) {
  std::vector<std::pair<std::string, InkBox>> texts;
  for (const PlacedTitle& t : titles)
    texts.emplace_back("the title " + std::string(t.entry->title),
                       InkBox{t.left, t.top, t.line->Ink().width, t.line->Ink().height});
  const InkBox hint = Hint(fonts).Ink();
  texts.emplace_back(
      "the hint", InkBox{kScreenWidth / 2.0 - hint.width / 2, kHintMiddle - hint.height / 2, hint.width, hint.height});
  for (const Sparkle& s : kSparkles) {
    const double reach = s.size * 2;
    for (const auto& [what, box] : texts) {
      if (s.x + reach <= box.x || s.x - reach >= box.x + box.width || s.y + reach <= box.y ||
          s.y - reach >= box.y + box.height)
        continue;
      throw std::logic_error("the sparkle at (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ") lies on " +
                             what);
    }
  }
}

// The lit help or quit button: a white letter with a red outline on its own ground.
IndexedImage DrawLitButton(const FontLibrary& fonts, const ButtonLook& b, Rgb ground) {
  const Rect& r = b.entry->highlight;
  Canvas canvas(r.width, r.height);
  cairo_t* cr = canvas.Cr();
  cairo_pattern_t* fill =
      cairo_pattern_create_radial(r.width / 2.0, r.height / 2.0, 2, r.width / 2.0, r.height / 2.0, r.width * 0.7);
  cairo_pattern_add_color_stop_rgb(fill, 0, ground.r * 2.2, ground.g * 2.2, ground.b * 2.2);
  cairo_pattern_add_color_stop_rgb(fill, 1, ground.r, ground.g, ground.b);
  cairo_set_source(cr, fill);
  cairo_paint(cr);
  cairo_pattern_destroy(fill);
  cairo_rectangle(cr, 0.5, 0.5, r.width - 1, r.height - 1);
  FillRgb(cr, kButtonRed, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const TextLine letter(fonts, b.entry->title, {Face::TextBold, b.sizePx, 0});
  letter.AddPathCentred(cr, CentreX(r) - r.left, CentreY(r) - r.top);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 4);
  FillRgb(cr, kButtonRed);
  cairo_stroke_preserve(cr);
  FillRgb(cr, kTitleWhite);
  cairo_fill(cr);
  return Quantize(ToRgba(canvas), 256);
}

// The palette index of each colour of a finished picture.
std::map<std::uint32_t, std::uint8_t> IndexOfColour(const IndexedImage& image) {
  std::map<std::uint32_t, std::uint8_t> index;
  for (std::size_t i = 0; i < image.palette.size(); ++i) index.emplace(image.palette[i], static_cast<std::uint8_t>(i));
  return index;
}

IndexedImage DrawSongHighlight(const Canvas& smooth, const IndexedImage& background, const PlacedTitle& title) {
  const Rect& r = title.entry->highlight;
  Canvas mask(r.width, r.height, CAIRO_FORMAT_A8);
  title.line->AddPath(mask.Cr(), title.left - r.left, title.top - r.top);
  cairo_fill(mask.Cr());

  Canvas lit(r.width, r.height);
  cairo_t* cr = lit.Cr();
  cairo_set_source_surface(cr, smooth.Surface(), -r.left, -r.top);
  cairo_paint(cr);
  // The glow stays well below the letters' brightness next to them, and a
  // thin dark rim keeps the two apart: a glow as bright as the letters merges
  // with them into one green blur that neither a reader nor Tesseract takes
  // for words.
  PaintGlow(cr, mask, kGlowRadius, 3.0, kGlowGreen.r, kGlowGreen.g, kGlowGreen.b);
  title.line->AddPath(cr, title.left - r.left, title.top - r.top);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_width(cr, 1.0);
  FillRgb(cr, kGlowRim);
  cairo_stroke_preserve(cr);
  FillRgb(cr, kTitleWhite);
  cairo_fill(cr);

  // Outside the glow the picture is the finished background, pixel for pixel.
  const std::vector<float> glow = BlurredCoverage(mask, kGlowRadius);
  RgbaImage image = ToRgba(lit);
  std::vector<std::uint32_t> kept;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * r.width + x);
      if (glow[at] > 0.0f) continue;
      const std::uint32_t c = background.Rgb(r.left + x, r.top + y);
      image.rgba[at * 4] = static_cast<std::uint8_t>(c >> 16);
      image.rgba[at * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
      image.rgba[at * 4 + 2] = static_cast<std::uint8_t>(c);
      kept.push_back(c);
    }
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (kept.size() > 200) {
    throw std::runtime_error(std::string(title.entry->picture) + ": the background under it has " +
                             std::to_string(kept.size()) + " colours, too many to leave room for the glow");
  }
  IndexedImage out = Quantize(image, 256, kept);
  const auto index = IndexOfColour(out);
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * r.width + x);
      if (glow[at] > 0.0f) continue;
      const auto found = index.find(background.Rgb(r.left + x, r.top + y));
      if (found == index.end()) {
        throw std::runtime_error(std::string(title.entry->picture) + ": the quantiser dropped a background colour");
      }
      out.indices[at] = found->second;
    }
  }
  return out;
}

// The ground of the menu and the credits, from the middle out to the edges.
constexpr std::array<ColourStop, 4> kBlueViolet{
    {{0.00, 0.30, 0.24, 0.76}, {0.35, 0.20, 0.14, 0.58}, {0.70, 0.08, 0.05, 0.29}, {1.00, 0.01, 0.01, 0.07}}};
// The title's yellow, top to bottom, with a bright edge at the middle.
constexpr std::array<ColourStop, 4> kTitleGold{
    {{0.00, 1.00, 0.98, 0.78}, {0.45, 1.00, 0.90, 0.20}, {0.55, 1.00, 0.78, 0.02}, {1.00, 0.98, 0.62, 0.00}}};

}  // namespace

void AddStops(cairo_pattern_t* pattern, std::span<const ColourStop> stops) {
  for (const ColourStop& s : stops) cairo_pattern_add_color_stop_rgb(pattern, s.at, s.r, s.g, s.b);
}

void PaintGlow(cairo_t* cr, const Canvas& mask, int radius, double strength, double r, double g, double b) {
  const std::vector<float> blurred = BlurredCoverage(mask, radius);
  Canvas glow(mask.Width(), mask.Height(), CAIRO_FORMAT_A8);
  cairo_surface_flush(glow.Surface());
  std::uint8_t* data = cairo_image_surface_get_data(glow.Surface());
  for (int y = 0; y < mask.Height(); ++y) {
    for (int x = 0; x < mask.Width(); ++x) {
      const double v = std::min(1.0, blurred[static_cast<std::size_t>(y * mask.Width() + x)] * strength);
      data[static_cast<std::ptrdiff_t>(y) * glow.Stride() + x] = static_cast<std::uint8_t>(std::lround(v * 255));
    }
  }
  cairo_surface_mark_dirty(glow.Surface());
  cairo_set_source_rgb(cr, r, g, b);
  cairo_mask_surface(cr, glow.Surface(), 0, 0);
}

void PaintBackdrop(cairo_t* cr, int width, int height) {
  const double cx = width / 2.0, cy = height * 0.46;
  const double reach = std::hypot(width, height) * 0.58;
  cairo_pattern_t* ground = cairo_pattern_create_radial(cx, cy, 0, cx, cy, reach);
  AddStops(ground, kBlueViolet);
  cairo_set_source(cr, ground);
  cairo_paint(cr);
  cairo_pattern_destroy(ground);
}

void DrawTitleBlock(cairo_t* cr, const FontLibrary& fonts, double cx, double top, double titleSizePx) {
  const TextLine title(fonts, "Ombrel '99", {Face::Title, titleSizePx, titleSizePx * 0.04});
  const InkBox ink = title.Ink();
  const double left = std::round(cx - ink.width / 2);
  // A soft drop shadow, then a dark rim, then the yellow letters.
  title.AddPath(cr, left + 3, top + 3);
  cairo_set_source_rgba(cr, 0, 0, 0.05, 0.55);
  cairo_fill(cr);
  title.AddPath(cr, left, top);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, titleSizePx * 0.07);
  cairo_set_source_rgb(cr, 0.12, 0.04, 0.22);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* gold = cairo_pattern_create_linear(0, top, 0, top + ink.height);
  AddStops(gold, kTitleGold);
  cairo_set_source(cr, gold);
  cairo_fill(cr);
  cairo_pattern_destroy(gold);

  const double subSize = titleSizePx * 0.27;
  const TextLine sub(fonts, "MUSIC DISK", {Face::TextBold, subSize, subSize * 0.55});
  const double subTop = top + ink.height + titleSizePx * 0.22;
  const double subMid = subTop + sub.Ink().height / 2;
  // Red rules either side of the subtitle.
  for (const int side : {-1, 1}) {
    const double inner = cx + side * (sub.Ink().width / 2 + subSize * 0.8);
    const double outer = cx + side * (sub.Ink().width / 2 + subSize * 5);
    cairo_pattern_t* rule = cairo_pattern_create_linear(inner, 0, outer, 0);
    cairo_pattern_add_color_stop_rgba(rule, 0, 1, 0.18, 0.22, 0.9);
    cairo_pattern_add_color_stop_rgba(rule, 1, 1, 0.18, 0.22, 0);
    cairo_set_source(cr, rule);
    cairo_rectangle(cr, std::min(inner, outer), std::round(subMid) - 1, std::abs(outer - inner), 2);
    cairo_fill(cr);
    cairo_pattern_destroy(rule);
  }
  sub.AddPathCentred(cr, cx, subMid);
  // The rim scales with the letters, so the smaller subtitle on the credits
  // keeps its counters open.
  cairo_set_line_width(cr, subSize * 0.17);
  cairo_set_source_rgb(cr, 0.10, 0.02, 0.06);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 1.0, 0.20, 0.24);
  cairo_fill(cr);
}

MenuArt DrawMenu(const FontLibrary& fonts) {
  const std::vector<PlacedTitle> titles = PlaceTitles(fonts);
  CheckSparklesStandClear(fonts, titles);
  Canvas smooth(kScreenWidth, kScreenHeight);
  cairo_t* cr = smooth.Cr();
  PaintBackdrop(cr, kScreenWidth, kScreenHeight);
  DrawWatermark(cr, fonts);
  DrawSparkles(cr);
  DrawTitleBlock(cr, fonts, kScreenWidth / 2.0, 20, 54);
  for (const PlacedTitle& t : titles) {
    t.line->AddPath(cr, t.left + 1.5, t.top + 1.5);
    cairo_set_source_rgba(cr, 0, 0, 0.08, 0.6);
    cairo_fill(cr);
    t.line->AddPath(cr, t.left, t.top);
    FillRgb(cr, kTitleWhite);
    cairo_fill(cr);
  }
  DrawButtonsOnBackground(cr, fonts);
  DrawHint(cr, fonts);

  MenuArt art;
  art.background = Quantize(ToRgba(smooth), 256);
  for (const PlacedTitle& t : titles) art.songHighlights.push_back(DrawSongHighlight(smooth, art.background, t));
  art.help = DrawLitButton(fonts, kButtons[0], {0.03, 0.02, 0.06});
  art.quit = DrawLitButton(fonts, kButtons[1], {0.04, 0.07, 0.30});
  return art;
}

}  // namespace artgen
