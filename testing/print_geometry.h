// Points, sizes and rectangles in test failure messages: "(x,y)", "WxH" and
// "(left,top) WxH". They sit in the geometry's own namespace, where
// GoogleTest's printer finds them.
#pragma once

#include <ostream>

#include "ui/geometry.h"

namespace ui {

inline void PrintTo(Point p, std::ostream* out) { *out << "(" << p.x << "," << p.y << ")"; }
inline void PrintTo(Size s, std::ostream* out) { *out << s.width << "x" << s.height; }
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << ") " << r.width << "x" << r.height;
}

}  // namespace ui
