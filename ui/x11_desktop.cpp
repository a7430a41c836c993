#include "ui/x11_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>

namespace ui {
namespace {

// Xlib keeps one error handler for the whole process, so the one it had
// before is kept here to pass the other errors on to.
XErrorHandler previousErrorHandler = nullptr;

int FilterXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

}  // namespace

void IgnoreX11MessagesToGoneWindows() {
  const XErrorHandler previous = XSetErrorHandler(&FilterXError);
  if (previous != &FilterXError) previousErrorHandler = previous;
}

// The desktop's logical resolution: the Xft.dpi resource where the desktop
// sets one, otherwise the X screen's resolution; 96 where neither can be had.
int ReadX11LogicalDpi() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 96;
  int dpi = 0;
  XrmInitialize();
  if (const char* resources = XResourceManagerString(display)) {
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value;
    if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
      dpi = static_cast<int>(std::lround(std::atof(value.addr)));
    if (db != nullptr) XrmDestroyDatabase(db);
  }
  if (dpi <= 0) {
    const int screen = DefaultScreen(display);
    const int mm = DisplayHeightMM(display, screen);
    if (mm > 0) dpi = static_cast<int>(std::lround(DisplayHeight(display, screen) * 25.4 / mm));
  }
  XCloseDisplay(display);
  return dpi > 0 ? dpi : 96;
}

}  // namespace ui
