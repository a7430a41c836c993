// What the SDL platform asks of X11 directly. Kept apart from the SDL code:
// Xlib's headers define macros (Expose, CursorShape, None) that clash with the
// GUI layer's names.
#pragma once

#include <optional>

union SDL_Event;
struct SDL_Window;

namespace ui {

// What the desktop says about the user's preferences, read once at start.
struct DesktopSettings {
  // Logical resolution in pixels per inch: the Xft.dpi resource where the
  // desktop sets one, otherwise the X screen's resolution, and 96 where no
  // display can be asked.
  int pixelsPerInch = 96;
  // The desktop's own double-click distance (pixels) and time (milliseconds),
  // where a settings manager publishes them (XSETTINGS).
  std::optional<int> doubleClickDistance;
  std::optional<int> doubleClickMilliseconds;
};

DesktopSettings ReadX11DesktopSettings();

// Makes sure no X error ends the process. Xlib's default handler prints the
// error and exits, and SDL's own handler passes errors on to it; but the
// errors a desktop program meets are about windows that went away under it (a
// wake-up sent to a destroyed window, a window destroyed by another program),
// and those must not turn into exit code 1 without any clean-up. Errors about
// gone windows pass silently; any other is written as one line on stderr and
// the program goes on. Call before SDL opens the display (SDL puts the
// handler it found back when it closes it) and again afterwards (SDL's own
// handler passes errors on to the one it found, and acts on them first).
void KeepX11ErrorsFromEndingTheProgram();

// Marks a window that is not yet shown as a dialog of fixed size, so that a
// window manager frames it as one: a title bar with a close button, and no
// minimise or maximise button and no resizing. Its size hints give its size
// as both the least and the most (which takes maximising away), and its
// Motif hints ask for moving and closing only (which takes minimising away
// where the manager reads them; Openbox, for one, offers every dialog its
// minimise button whatever the hints say). The window type is SDL's to set.
void MarkX11FixedSizeDialog(SDL_Window* window);

// Marks a window that is not yet shown as modal (_NET_WM_STATE_MODAL), so
// that a window manager keeps it above its owner and gives it the keyboard
// when the owner is clicked. SDL marks it only as transient for the owner.
void MarkX11WindowModal(SDL_Window* window);

// Lets SDL destroy a window that another program has destroyed already.
// Destroying a shown window, SDL first hides it and waits for the X server
// to report it unmapped, which for a window that is gone may never come; an
// unmap report put back into SDL's queue ends that wait at once. Call before
// SDL_DestroyWindow on such a window.
void PrepareToDestroyGoneWindow(SDL_Window* window);

// SDL must hand over the X events it reads (as SDL_SYSWMEVENT) for this to
// see anything: true when `event` says that `window` was destroyed, which
// only another program can have done.
bool IsWindowDestroyed(const SDL_Event& event, SDL_Window* window);

}  // namespace ui
