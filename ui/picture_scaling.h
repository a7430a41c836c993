// Showing the screen's picture in a window of another size: a desktop whose
// full-screen window is larger than the display mode the program asked for
// (a Wayland compositor that gives the output's own size), and the program's
// window on the desktop, which the user may make any size, get the picture
// scaled to the largest size that keeps its shape, centred, with black bars.
// The pointer is read back in the picture's own pixels, and drawn at the
// picture's scale. Pure: no SDL, so the mapping and the pixels are tested
// offline, and every platform that shows the picture scaled shares them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ui/geometry.h"
#include "ui/image.h"
#include "ui/platform.h"
#include "ui/resource_formats.h"

namespace ui {

// Where the picture lies in the window.
struct PictureFit {
  Size picture;
  Size window;
  Rect destination;  // the scaled picture; the rest of the window is bars
  friend constexpr bool operator==(const PictureFit&, const PictureFit&) = default;
};

// The largest rectangle of the picture's shape that fits the window, centred.
// A window of the picture's own size gets the picture unscaled.
PictureFit FitPicture(Size picture, Size window);

// The picture's pixel under a window pixel: the one whose area holds the
// window pixel's centre; nothing on the bars.
std::optional<Point> WindowToPicture(const PictureFit& fit, Point window);

// The picture's pixel nearest to a window pixel: the one under it, and for a
// pixel on a bar the nearest one of the picture's edge.
Point NearestPicturePixel(const PictureFit& fit, Point window);

// Where a pointer event at a window pixel lands in the picture, as on a
// screen of the picture's own size, whose edge the pointer cannot pass: a
// move onto a bar is a move to the nearest pixel of the picture's edge (so a
// lit title unlights there as at the screen's edge), and a press or a release
// on a bar lands off the window (kOffWindow), where it hits nothing.
Point PointerInPicture(const PictureFit& fit, PlatformEvent::Type type, Point window);

// The window pixels whose colour a change of `area` of the picture can reach;
// empty when `area` lies off the picture.
Rect PictureToWindow(const PictureFit& fit, Rect area);

// A 32-bit pixel in the layout of SDL's ARGB8888 and RGB888: 0xFFRRGGBB.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000U;

// Where DrawScaled writes: the first pixel of `area`'s top row, and the
// distance from one row to the next, in pixels.
struct PixelRows32 {
  std::uint32_t* first = nullptr;
  int pitch = 0;
};

// Draws `area` of the window: the bars black, the picture (the top-left
// `fit.picture` of `source`) scaled as a CRT shows a low mode, sharp: each
// window pixel is the picture pixels it covers, each weighted by the share of
// the window pixel's area it covers. A window pixel inside one picture pixel
// shows it unchanged, so only where two picture pixels meet is anything
// blended, at every scale, and a whole multiple repeats each pixel exactly.
// (A picture shown smaller than its own size blends the two picture pixels
// about each window pixel's centre.) Each window pixel depends on its
// position alone, so redrawing part of the window gives the same pixels as
// redrawing all of it.
void DrawScaled(const Image16& source, const PictureFit& fit, Rect area, PixelRows32 out);

// The whole multiple the pointer is drawn at over the picture: the largest
// that is no larger than the picture's scale, and at least 1.
int PointerScale(const PictureFit& fit);

// A pointer shape drawn `times` as large, each pixel repeated (no smoothing,
// as the system's pointers are); its hot spot is the middle of the repeated
// hot-spot pixel.
CursorShape ScaleCursor(const CursorShape& shape, int times);

// The size the program's window on the desktop starts at, inside the part of
// the desktop that windows may use (`usable`): the largest whole multiple of
// the picture that leaves room for the window's frame and the desktop's
// panels, and the picture's own size where not even that fits.
Size DesktopWindowSize(Size picture, Size usable);

}  // namespace ui
