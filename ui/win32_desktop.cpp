// The desktop's part of the SDL platform on Windows: the screen's pixels per
// inch and the double-click settings as Windows reports them, and the end of
// the user's session among the raw window messages.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <algorithm>

#include "ui/desktop.h"

namespace ui {

std::string DesktopVideoDrivers() { return "windows"; }

std::string NoDesktopText() {
  return std::string("Cannot open the program's window: SDL's video for Windows did not start (") + SDL_GetError() +
         ").";
}

// The program declares no DPI awareness (no manifest says so, and the
// platform keeps SDL from declaring any), so the pixels per inch are those
// Windows reports to a program of its kind: on a desktop scaled above 100 %,
// Windows 8.1 and later report 96 and enlarge the program's window as a
// picture; earlier versions, and Wine, report the setting itself.
DesktopSettings ReadDesktopSettings() {
  DesktopSettings settings;
  if (HDC screen = ::GetDC(nullptr)) {
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    if (dpi > 0) settings.pixelsPerInch = dpi;
    ::ReleaseDC(nullptr, screen);
  }
  // Windows counts a second press as part of a double click inside a
  // rectangle of this size centred on the first; SDL counts it within a
  // distance either way.
  const int width = ::GetSystemMetrics(SM_CXDOUBLECLK), height = ::GetSystemMetrics(SM_CYDOUBLECLK);
  if (width > 0 && height > 0) settings.doubleClickDistance = std::max(1, std::max(width, height) / 2);
  settings.doubleClickMilliseconds = static_cast<int>(::GetDoubleClickTime());
  return settings;
}

// What Windows' own screen object reads: the primary display's size now,
// also just after DirectDraw has switched its mode.
std::optional<Size> SystemScreenSize() {
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) return std::nullopt;
  return Size{width, height};
}

// DirectDraw switches the mode for real, and nothing scales a window.
std::optional<Size> ScreenScalingTheWindow(SDL_Window* /*window*/) { return std::nullopt; }

void DesktopVideoStarted() {}

// Windows asks every top-level window whether the session may end
// (WM_QUERYENDSESSION, which SDL answers yes), then tells it that it does
// (WM_ENDSESSION with a wParam of TRUE); from then on the program ends in
// order as it does for any other end notice, unless Windows ends the process
// first, which it may once the window has answered (the display layer has
// put the mode back by then).
RawEventMeaning ReadRawEvent(const SDL_Event& event, SDL_Window* /*mainWindow*/) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_WINDOWS)
    return RawEventMeaning::Nothing;
  const auto& message = event.syswm.msg->msg.win;
  return message.msg == WM_ENDSESSION && message.wParam != FALSE ? RawEventMeaning::SessionEnding
                                                                 : RawEventMeaning::Nothing;
}

// Only another program on X11 destroys a window of ours under SDL.
void PrepareToDestroyGoneWindow(SDL_Window* /*window*/) {}

}  // namespace ui
