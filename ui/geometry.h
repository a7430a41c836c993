// Points, sizes and half-open rectangles in pixels: x grows to the right,
// y downwards, and a rectangle covers left <= x < left + width.
#pragma once

#include <algorithm>

namespace ui {

struct Point {
  int x = 0, y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
  int width = 0, height = 0;
  friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;

  constexpr int Right() const { return left + width; }   // one past the last column
  constexpr int Bottom() const { return top + height; }  // one past the last row
  constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
  constexpr bool Contains(Point p) const { return p.x >= left && p.x < Right() && p.y >= top && p.y < Bottom(); }
  constexpr bool Contains(const Rect& r) const {
    return r.IsEmpty() || (r.left >= left && r.top >= top && r.Right() <= Right() && r.Bottom() <= Bottom());
  }
  constexpr Rect Offset(Point by) const { return {left + by.x, top + by.y, width, height}; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

constexpr Rect Intersect(const Rect& a, const Rect& b) {
  const int l = std::max(a.left, b.left), t = std::max(a.top, b.top);
  const int r = std::min(a.Right(), b.Right()), btm = std::min(a.Bottom(), b.Bottom());
  if (r <= l || btm <= t) return {};
  return {l, t, r - l, btm - t};
}

}  // namespace ui
