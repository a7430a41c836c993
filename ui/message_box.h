// The message dialog and the error box of the SDL platform: a modal box with
// the text, one "OK" button, and the stop icon for the error box. One
// implementation per system: on Linux desktops the program's own box
// (sdl_dialog.cpp: a small window with the text in the system's sans-serif
// font, broken to at most half the screen's width, centred on the screen,
// framed by the window manager as a dialog of fixed size, and modal for the
// main window); on Windows the system's own message box
// (win32_message_box.cpp). Part of the SDL platform; nothing above it sees
// SDL.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/dialog_layout.h"
#include "ui/geometry.h"

struct SDL_Window;

namespace ui {

struct DialogRequest {
  std::string_view caption;
  std::string_view text;
  DialogIcon icon = DialogIcon::None;
  // The main window, or null before it exists. While the box is up it takes
  // no input (what reaches it is dropped), but it is shown again whenever
  // its pixels are lost, and it gets the keyboard back afterwards if it had it.
  SDL_Window* owner = nullptr;
  // The part of the desktop the box goes in the middle of, as it is when the
  // box is built: the screen, or the picture the program shows scaled on it;
  // `origin` is where it begins on the desktop.
  Size screen;
  Point origin;
  // The logical resolution the box is drawn at, for the font and the
  // distances: the desktop's, times the picture's scale when the box goes
  // over a scaled picture.
  int pixelsPerInch = 96;
  // The SDL event type of the system's end notice. It closes the box as OK
  // does and is put back in the queue for the main loop to see.
  std::uint32_t endNoticeEvent = 0;
};

// Shows the box and returns once the user has closed it with OK (a click,
// Return, Esc, Space) or the window's close button, or an end notice came, or
// another program destroyed it. On Linux, without a usable font it falls back
// to SDL's own message box; without that it shows nothing (the application
// has written the text on stderr already, so the message is never lost). Runs
// on the GUI thread; the main window's input that is still queued afterwards
// is the caller's to drop.
void RunDialog(const DialogRequest& request);

}  // namespace ui
