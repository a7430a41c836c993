// Entering and leaving exclusive full screen at 640 x 480, as the main
// screen's StartFullScreen and EndFullScreen do it; the screen's methods of
// those names call these with its three fields.
#pragma once

#include <memory>
#include <string_view>

#include "display/direct_draw.h"
#include "shell/shell.h"

namespace ombrel {

// What the user reads when the set-up fails, before the failure's own text.
inline constexpr std::string_view kFullScreenFailedMessage = "Nelze inicializovat DirectDraw!";

inline constexpr int kFullScreenWidth = 640;
inline constexpr int kFullScreenHeight = 480;
inline constexpr int kFullScreenBitsPerPixel = 16;

// The main screen's three fields of full screen, by reference. Only the
// DirectDraw object is ever tested; the surfaces lose their meaning once it
// is released.
struct FullScreenFields {
  std::unique_ptr<TDirectDraw>& DirectDrawObject;
  TDirectDrawSurface*& PrimarySurface;
  TDirectDrawSurface*& BackSurface;
};

// The surface description the set-up gives: a primary surface that flips,
// with one back buffer.
SurfaceDescription PrimarySurfaceDescription();

// Sets up full screen bound to `window` in six steps. If any step fails, with
// any failure derived from std::exception, the user is shown the message,
// EndFullScreen runs, and the same failure goes on to the caller (or the
// failure of EndFullScreen, should that fail too). Anything else, such as the
// orderly stop, passes through untouched.
void StartFullScreen(const FullScreenFields& fields, DisplayLibrary& library, DisplayWindow window, Shell& shell);

// Restores the display mode and releases the DirectDraw object with its
// surfaces; nothing when there is no object. A failing restore passes on at
// once and leaves the object held, so the display is not let go in a mode
// nobody restored. Left for a window (LeaveFullScreen), the desktop's mode
// is back already and only the object is released.
void EndFullScreen(const FullScreenFields& fields);

// Leaves full screen for a window on the desktop: the desktop's mode
// restored and the cooperative level normal, bound to `window`. The
// DirectDraw object and its surfaces are kept (unused, as ever), so the
// display stays the program's for the way back (and on Linux its guardian
// keeps watching). Nothing unless full screen is in force; a failure passes
// on.
void LeaveFullScreen(const FullScreenFields& fields, DisplayWindow window);

// Whether full screen was left for a window, its object kept.
bool FullScreenLeft(const FullScreenFields& fields);

// Takes the display again after LeaveFullScreen: the exclusive level and
// 640 x 480, as steps 2 and 3 of the set-up. Its surfaces are the ones the
// set-up made: made and probed again over a window already drawn, a
// DirectDraw shows their black over its picture a moment later, without
// asking for a repaint. A failure is handled as StartFullScreen's: the
// message, EndFullScreen, and the failure passed on. Nothing unless full
// screen was left for a window.
void ReturnToFullScreen(const FullScreenFields& fields, DisplayWindow window, Shell& shell);

}  // namespace ombrel
