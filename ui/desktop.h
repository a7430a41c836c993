// The desktop under the SDL platform, where SDL leaves it to each system:
// which of SDL's video drivers will do, the user's settings, and the raw
// system events the platform takes. One implementation per system:
// x11_desktop.cpp on Linux desktops, win32_desktop.cpp on Windows. Internal
// to the SDL platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/geometry.h"

union SDL_Event;
struct SDL_Window;

namespace ui {

// What the desktop says about the user's preferences, read once at start.
struct DesktopSettings {
  // Logical resolution in pixels per inch: on X11 the Xft.dpi resource where
  // the desktop sets one, otherwise the X screen's resolution; on Windows
  // what the screen's device context reports; 96 where no display can be
  // asked.
  int pixelsPerInch = 96;
  // The desktop's own double-click distance (pixels either way from the
  // first press) and time (milliseconds), where the desktop has them.
  std::optional<int> doubleClickDistance;
  std::optional<int> doubleClickMilliseconds;
};

// The value of SDL's video-driver hint: the drivers that will do, in order.
std::string DesktopVideoDrivers();

// The line the program ends with when SDL's video cannot start, in the
// system's own terms.
std::string NoDesktopText();

// Reads the desktop's settings, before SDL opens the display.
DesktopSettings ReadDesktopSettings();

// The screen's size in pixels as the system has it at this moment, for the
// placement of the main window right after a mode switch; nothing where
// SDL's own record of the display mode is current (it is where SDL itself
// switches the mode). On Windows, SDL learns of a switch made through
// DirectDraw only when WM_DISPLAYCHANGE reaches its window, which may come
// later.
std::optional<Size> SystemScreenSize();

// The screen a desktop shows a full-screen window of the mode's own size on,
// scaled to fill it, where it does: Xwayland, which fakes the mode switch for
// the program alone and scales its window to the output (as under GNOME's
// mutter). Nothing where a window is shown as it is: on a real mode switch,
// and on Windows.
std::optional<Size> ScreenScalingTheWindow(SDL_Window* window);

// What the system's part needs done once SDL's video runs.
void DesktopVideoStarted();

// What a raw system event (SDL_SYSWMEVENT) means to the program.
enum class RawEventMeaning : std::uint8_t {
  Nothing,
  // Another program destroyed the main window (X11).
  MainWindowDestroyed,
  // The user's session is ending: log-off or shut-down (Windows).
  SessionEnding,
};
RawEventMeaning ReadRawEvent(const SDL_Event& event, SDL_Window* mainWindow);

// Lets SDL destroy a window that another program has destroyed already;
// call before SDL_DestroyWindow on such a window.
void PrepareToDestroyGoneWindow(SDL_Window* window);

}  // namespace ui
