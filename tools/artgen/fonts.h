// The fonts the artwork is set in, loaded from their fixed Debian paths into a
// private font configuration, so the letters come out the same on every
// machine whatever else is installed, and a missing font stops the generator
// with the package to install.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <memory>
#include <string_view>

namespace artgen {

enum class Face { Title, Display, Text, TextBold };

struct FontFile {
  Face face;
  std::string_view family;  // exactly as the font names itself
  bool bold;
  std::string_view path;
  std::string_view package;
  std::string_view name;  // how the credits and FONTS.md name it
  std::string_view author;
  std::string_view licence;
};

inline constexpr std::array<FontFile, 4> kFonts{{
    {Face::Title, "Millimetre", true, "/usr/share/fonts/opentype/millimetre/millimetreA Bold 01.otf",
     "fonts-millimetre", "Millimetre", "J\u00e9r\u00e9my Landes", "SIL OFL 1.1"},
    {Face::Display, "Jura", true, "/usr/share/fonts/opentype/jura/Jura-Bold.otf", "fonts-jura", "Jura",
     "Daniel Johnson", "SIL OFL 1.1"},
    {Face::Text, "Play", false, "/usr/share/fonts/truetype/play/Play-Regular.ttf", "fonts-play", "Play",
     "Jonas Hecksher", "SIL OFL 1.1"},
    {Face::TextBold, "Play", true, "/usr/share/fonts/truetype/play/Play-Bold.ttf", "fonts-play", "Play",
     "Jonas Hecksher", "SIL OFL 1.1"},
}};

struct GObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// Owns the private font configuration and the Pango font map built on it.
class FontLibrary {
 public:
  // Throws std::runtime_error naming the missing file and its package.
  FontLibrary();
  PangoContext* Context() const { return context_.get(); }

 private:
  std::unique_ptr<PangoFontMap, GObjectDeleter> map_;
  std::unique_ptr<PangoContext, GObjectDeleter> context_;
};

struct TextStyle {
  Face face = Face::Text;
  double sizePx = 12;
  double letterSpacingPx = 0;
};

// The ink box of a piece of text, in pixels.
struct InkBox {
  double x = 0, y = 0, width = 0, height = 0;
};

// One line of laid-out text.
class TextLine {
 public:
  TextLine(const FontLibrary& fonts, std::string_view text, const TextStyle& style);
  InkBox Ink() const { return ink_; }
  // How far the baseline lies below the ink box's top edge, in pixels.
  double BaselineBelowInkTop() const { return baseline_ - ink_.y; }
  // Adds the outlines of the letters to the current path with the ink box's
  // top-left corner at (x, y).
  void AddPath(cairo_t* cr, double x, double y) const;
  // The same, with the ink box centred on (cx, cy).
  void AddPathCentred(cairo_t* cr, double cx, double cy) const {
    AddPath(cr, cx - ink_.width / 2, cy - ink_.height / 2);
  }

 private:
  std::unique_ptr<PangoLayout, GObjectDeleter> layout_;
  InkBox ink_;
  double baseline_ = 0;  // below the layout's top edge
};

}  // namespace artgen
