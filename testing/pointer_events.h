// Pointer events as the platform delivers them, built by hand for tests and
// benchmarks that feed a form without a real window.
#pragma once

#include "ui/platform.h"

namespace ui::testing {

// Whether a press is the second one of a double click.
enum class Press { Single, Double };

inline PlatformEvent Pointer(PlatformEvent::Type type, int x, int y, MouseButton button = MouseButton::Left,
                             Press press = Press::Single) {
  PlatformEvent e;
  e.type = type;
  e.position = {x, y};
  e.button = button;
  e.doubleClick = press == Press::Double;
  return e;
}
inline PlatformEvent MoveTo(int x, int y) { return Pointer(PlatformEvent::Type::PointerMove, x, y); }
inline PlatformEvent PressAt(int x, int y, MouseButton button = MouseButton::Left, Press press = Press::Single) {
  return Pointer(PlatformEvent::Type::ButtonPress, x, y, button, press);
}
inline PlatformEvent ReleaseAt(int x, int y, MouseButton button = MouseButton::Left) {
  return Pointer(PlatformEvent::Type::ButtonRelease, x, y, button);
}

}  // namespace ui::testing
