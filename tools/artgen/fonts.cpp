/*
 * Builds a private font configuration holding only the files in kFonts, wraps it in a Pango font
 * map with fixed rendering options, and lays out single lines of text with it. A FontLibrary must
 * be built before any TextLine, since each TextLine takes its layout from the library's context.
 * TextLine measures its ink box and baseline once, at construction. AddPath then shifts the layout
 * so that the ink box, not the layout's origin, lands at the given point.
 */
#include "tools/artgen/fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace artgen {
namespace {

struct FcConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

// Searches kFonts in order and returns the first match. A Face with no entry is a programming
// error, hence logic_error.
const FontFile& FileOf(Face face) {
  for (const FontFile& f : kFonts) {
    if (f.face == face) return f;
  }
  throw std::logic_error("a face without a font file");
}

FontDescriptionPtr Describe(const FontFile& font, double sizePx) {
  FontDescriptionPtr d(pango_font_description_new());
  pango_font_description_set_family(d.get(), std::string(font.family).c_str());
  pango_font_description_set_weight(d.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // The absolute size is in Pango units, so 12 px becomes 12 * PANGO_SCALE = 12288.
  pango_font_description_set_absolute_size(d.get(), sizePx * PANGO_SCALE);
  return d;
}

}  // namespace

FontLibrary::FontLibrary() {
  std::unique_ptr<FcConfig, FcConfigDeleter> config(FcConfigCreate());
  for (const FontFile& font : kFonts) {
    const std::string path(font.path);
    // A missing file and a file fontconfig refuses both end in the same error, which names the
    // package to install.
    if (!std::filesystem::is_regular_file(path) ||
        !FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
      throw std::runtime_error("font \"" + std::string(font.family) + "\" not found at " + path +
                               ": install the Debian package " + std::string(font.package));
    }
  }
  map_.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_.get()), config.get());
  context_.reset(pango_font_map_create_context(map_.get()));
  // Fixed rendering options, so a user's font settings cannot change a pixel.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_.get(), options);
  cairo_font_options_destroy(options);
  // Loading each font at 20 px and comparing the family it reports against kFonts catches
  // fontconfig quietly substituting another font.
  for (const FontFile& font : kFonts) {
    const FontDescriptionPtr wanted = Describe(font, 20);
    std::unique_ptr<PangoFont, GObjectDeleter> loaded(
        pango_font_map_load_font(map_.get(), context_.get(), wanted.get()));
    // pango_font_describe returns a new description, which FontDescriptionPtr frees.
    const FontDescriptionPtr got(loaded ? pango_font_describe(loaded.get()) : nullptr);
    const char* family = got ? pango_font_description_get_family(got.get()) : nullptr;
    if (family == nullptr || std::string_view(family) != font.family) {
      throw std::runtime_error("font \"" + std::string(font.family) + "\" could not be loaded from " +
                               std::string(font.path) + " (got \"" + (family ? family : "nothing") + "\")");
    }
  }
}

TextLine::TextLine(const FontLibrary& fonts, std::string_view text, const TextStyle& style)
    : layout_(pango_layout_new(fonts.Context())) {
  const FontDescriptionPtr d = Describe(FileOf(style.face), style.sizePx);
  pango_layout_set_font_description(layout_.get(), d.get());
  if (style.letterSpacingPx != 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    // The spacing is converted to Pango units and truncated to int, so 0.5 px gives 512.
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacingPx * PANGO_SCALE)));
    pango_layout_set_attributes(layout_.get(), attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
  PangoRectangle ink;
  // Only the ink rectangle is asked for. It can begin left of or above the layout's origin, so its
  // x and y may be negative.
  pango_layout_get_extents(layout_.get(), &ink, nullptr);
  ink_ = {static_cast<double>(ink.x) / PANGO_SCALE, static_cast<double>(ink.y) / PANGO_SCALE,
          static_cast<double>(ink.width) / PANGO_SCALE, static_cast<double>(ink.height) / PANGO_SCALE};
  baseline_ = static_cast<double>(pango_layout_get_baseline(layout_.get())) / PANGO_SCALE;
}

void TextLine::AddPath(cairo_t* cr, double x, double y) const {
  // Moving to (x - ink.x, y - ink.y) puts the ink box's top-left corner at (x, y). With ink.x = 2
  // and x = 10, the layout starts at 8.
  cairo_move_to(cr, x - ink_.x, y - ink_.y);
  pango_cairo_layout_path(cr, layout_.get());
}

}  // namespace artgen
