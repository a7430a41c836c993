// What the SDL platform asks of X11 directly. Kept apart from the SDL code:
// Xlib's headers define macros (Expose, CursorShape, None) that clash with the
// GUI layer's names.
#pragma once

namespace ui {

// The desktop's logical resolution in pixels per inch: the Xft.dpi resource
// where the desktop sets one, otherwise the X screen's resolution, and 96
// where no display can be asked.
int ReadX11LogicalDpi();

// Makes Xlib ignore one harmless error: a message sent to a window that has
// already gone. SDL wakes its event wait by sending itself a message on a
// second connection; when the window is destroyed first, the error surfaces
// as the program ends, and Xlib's default handler would turn a clean exit into
// exit code 1. Every other error goes on to the handler installed before.
// Call before SDL opens the display.
void IgnoreX11MessagesToGoneWindows();

}  // namespace ui
