// The layout of the program's own message dialog and error box, without SDL:
// the text broken into lines no wider than half the screen, the box as large
// as text, icon and button need, and its place in the middle of the screen.
// Also the stop icon, painted here so that it can be checked pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.h"
#include "ui/platform.h"

namespace ui {

// How wide a piece of UTF-8 text is drawn and how far apart lines are, in
// pixels; the dialog asks its font, the tests a fixed-width fake.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int Width(std::string_view utf8) const = 0;
  virtual int LineHeight() const = 0;
};

// The fixed distances of the box, at the desktop's resolution.
struct DialogMetrics {
  int margin = 0;     // between the box's edges and what it holds
  int iconSize = 0;   // the icon's width and height; 0 for a box without one
  int iconGap = 0;    // between the icon and the text
  int buttonGap = 0;  // between the text (or icon) and the button
  Size button;
  int tabSpaces = 8;  // a tab stop every this many spaces' width

  // The program's metrics for `pixelsPerInch` (96 gives the base values),
  // for a box with `icon`.
  static DialogMetrics ForResolution(int pixelsPerInch, DialogIcon icon);
};

struct DialogLayout {
  std::vector<std::string> lines;  // at least one, possibly empty
  Size box;                        // the box's client area
  Point position;                  // its top-left corner on the screen
  // Within the box:
  Rect icon;  // empty without an icon
  Rect text;  // the block of lines, each line starting at its left edge
  Rect button;
};

// Breaks `text` into lines no wider than `maxWidth`: at every line break
// ("\n", "\r\n" or a lone "\r"), and at the blanks between words where a line
// would grow too wide; the blanks at such a break are dropped. A word wider
// than `maxWidth` on its own is broken between two characters where it must
// be. Tabs become spaces up to the next tab stop, `tabSpaces` spaces' width
// apart.
std::vector<std::string> WrapText(std::string_view text, const TextMeasure& measure, int maxWidth, int tabSpaces = 8);

// The whole box for `text` on a screen of `screen` pixels: lines at most half
// the screen wide, the button centred below the text, and the box centred on
// the screen (each half rounded down; never above or left of the screen).
DialogLayout LayOutDialog(std::string_view text, const TextMeasure& measure, Size screen, const DialogMetrics& metrics);

// The stop icon: a red disc with a white diagonal cross, anti-aliased, as
// `size` x `size` pixels of straight (not premultiplied) ARGB, rows top-down.
std::vector<std::uint32_t> PaintStopIcon(int size);

}  // namespace ui
