#include "ui/x11_desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ui/xsettings.h"

namespace ui {
namespace {

int ReadDpi(Display* display) {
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
  return dpi > 0 ? dpi : 96;
}

// The XSETTINGS property of the screen's settings manager, if one runs.
void ReadXSettings(Display* display, DesktopSettings& settings) {
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
  const Atom selectionAtom = XInternAtom(display, selection.c_str(), False);
  const Window owner = XGetSelectionOwner(display, selectionAtom);
  if (owner == 0) return;
  const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, owner, property, 0, 65536, False, property, &type, &format, &count, &remaining,
                         &data) != Success ||
      data == nullptr)
    return;
  if (format == 8) {
    const auto values = ParseXSettingsIntegers(std::as_bytes(std::span(data, count)));
    if (const auto it = values.find("Net/DoubleClickDistance"); it != values.end() && it->second > 0)
      settings.doubleClickDistance = it->second;
    if (const auto it = values.find("Net/DoubleClickTime"); it != values.end() && it->second > 0)
      settings.doubleClickMilliseconds = it->second;
  }
  XFree(data);
}

// The X11 window of an SDL window, where SDL runs on X11.
struct X11Window {
  Display* display;
  Window window;
};

std::optional<X11Window> X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// _MOTIF_WM_HINTS, as Motif's window manager defined it and others still
// read it: which of the fields that follow count, the functions the manager
// offers, and the decorations of the frame.
struct MotifWmHints {
  long flags, functions, decorations, inputMode, status;
};
constexpr long kMotifHintsFunctions = 1L << 0, kMotifHintsDecorations = 1L << 1;
constexpr long kMotifFunctionMove = 1L << 2, kMotifFunctionClose = 1L << 5;
constexpr long kMotifDecorBorder = 1L << 1, kMotifDecorTitle = 1L << 3, kMotifDecorMenu = 1L << 4;

// A dialog's frame: moved and closed, with a border, a title bar and its
// window menu; nothing to resize, minimise or maximise it with.
constexpr MotifWmHints kDialogFrame = {
    .flags = kMotifHintsFunctions | kMotifHintsDecorations,
    .functions = kMotifFunctionMove | kMotifFunctionClose,
    .decorations = kMotifDecorBorder | kMotifDecorTitle | kMotifDecorMenu,
    .inputMode = 0,
    .status = 0,
};

int KeepGoingOnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error ignored: %s (request %d.%d)\n", text, error->request_code, error->minor_code);
  return 0;
}

}  // namespace

DesktopSettings ReadX11DesktopSettings() {
  DesktopSettings settings;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return settings;
  settings.pixelsPerInch = ReadDpi(display);
  ReadXSettings(display, settings);
  XCloseDisplay(display);
  return settings;
}

void KeepX11ErrorsFromEndingTheProgram() { XSetErrorHandler(&KeepGoingOnXError); }

// Only a desktop's display will do. Left to itself SDL falls back to its
// off-screen driver when there is none, and the program would run unseen.
// Wayland is tried only in a Wayland session: probing for it elsewhere prints
// the Wayland library's own complaints.
std::string DesktopVideoDrivers() { return std::getenv("WAYLAND_DISPLAY") != nullptr ? "x11,wayland" : "x11"; }

// The X error handler goes in first, so that the handler SDL puts back when
// it closes the display is ours.
DesktopSettings ReadDesktopSettings() {
  KeepX11ErrorsFromEndingTheProgram();
  return ReadX11DesktopSettings();
}

std::string NoDesktopText() {
  return "Cannot open the display: no X11 or Wayland desktop could be reached (is DISPLAY set?).";
}

// SDL switches the mode itself here, so its own record of the screen is
// current.
std::optional<Size> SystemScreenSize() { return std::nullopt; }

// Xwayland's root is the outputs' own size, whatever mode it tells the
// program it switched to; a real X server's root takes the mode's size as
// the mode switches. The program is an X11 client of Xwayland where a
// Wayland session runs (see DesktopVideoDrivers).
std::optional<Size> ScreenScalingTheWindow(SDL_Window* window) {
  const auto x = X11WindowOf(window);
  if (!x || std::getenv("WAYLAND_DISPLAY") == nullptr) return std::nullopt;
  Window root = None;
  int left = 0, top = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(x->display, DefaultRootWindow(x->display), &root, &left, &top, &width, &height, &border, &depth) ==
      0)
    return std::nullopt;
  return Size{static_cast<int>(width), static_cast<int>(height)};
}

// Again now that SDL has the display, in place of SDL's own handler, which
// would pass the errors on to Xlib's.
void DesktopVideoStarted() { KeepX11ErrorsFromEndingTheProgram(); }

// The only raw X event the program takes is the main window's destruction by
// another program.
RawEventMeaning ReadRawEvent(const SDL_Event& event, SDL_Window* mainWindow) {
  return IsWindowDestroyed(event, mainWindow) ? RawEventMeaning::MainWindowDestroyed : RawEventMeaning::Nothing;
}

void MarkX11FixedSizeDialog(SDL_Window* window) {
  const auto x = X11WindowOf(window);
  if (!x) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  // The hints SDL wrote (the position among them) stay; only the size range
  // is pinned to the size.
  const std::unique_ptr<XSizeHints, decltype(&XFree)> hints(XAllocSizeHints(), &XFree);
  if (hints) {
    long supplied = 0;
    XGetWMNormalHints(x->display, x->window, hints.get(), &supplied);
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(x->display, x->window, hints.get());
  }

  // Format 32 properties travel as longs in Xlib, which the struct's fields are.
  const Atom motif = XInternAtom(x->display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(x->display, x->window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&kDialogFrame), sizeof kDialogFrame / sizeof(long));
  XFlush(x->display);
}

void MarkX11WindowModal(SDL_Window* window) {
  const auto x = X11WindowOf(window);
  if (!x) return;
  const Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
  const Atom modal = XInternAtom(x->display, "_NET_WM_STATE_MODAL", False);
  XChangeProperty(x->display, x->window, state, XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(&modal), 1);
  XFlush(x->display);
}

// Destroying a shown window, SDL first hides it and waits for the X server to
// report it unmapped, which for a window that is gone may never come; an
// unmap report put back into SDL's queue ends that wait at once.
void PrepareToDestroyGoneWindow(SDL_Window* window) {
  const auto x = X11WindowOf(window);
  if (!x) return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = x->display;
  unmapped.xunmap.event = x->window;
  unmapped.xunmap.window = x->window;
  XPutBackEvent(x->display, &unmapped);
}

bool IsWindowDestroyed(const SDL_Event& event, SDL_Window* window) {
  if (event.type != SDL_SYSWMEVENT || window == nullptr || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return false;
  const auto own = X11WindowOf(window);
  return own && own->window == x.xdestroywindow.window;
}

}  // namespace ui
