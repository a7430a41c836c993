// The narrow interface between the GUI layer and the system it runs on. The
// SDL2 implementation drives the real program; the headless one drives tests
// with scripted input and a fake clock. Platform events are translated into
// these plain structs at the edge, so nothing above this header sees SDL.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/geometry.h"
#include "ui/image.h"
#include "ui/resource_formats.h"

namespace ui {

using Clock = std::chrono::steady_clock;

enum class MouseButton : std::uint8_t { Left, Right, Middle, Other };

// The modifier keys held with a key or pointer event.
struct ShiftState {
  bool shift = false, ctrl = false, alt = false;
  friend constexpr bool operator==(ShiftState, ShiftState) = default;
};

// Windows virtual-key codes, the key values the program's handlers compare.
using VirtualKey = std::uint16_t;
inline constexpr VirtualKey kVkReturn = 0x0D;
inline constexpr VirtualKey kVkEscape = 0x1B;
inline constexpr VirtualKey kVkF10 = 0x79;

struct PlatformEvent {
  enum class Type : std::uint8_t {
    PointerMove,
    ButtonPress,
    ButtonRelease,
    KeyDown,
    KeyUp,
    CloseRequest,  // the window manager or task bar asks the window to close
    EndSession,    // the end notice: the system or the user ends the program
                   // (SIGTERM, SIGINT, SIGHUP; Ctrl+C, the end of a session)
    Expose,        // the window's pixels were lost and must be shown again
    // The user asks to switch between full screen and a window on the
    // desktop (Alt+Enter, as in games); the keys of the request reach no
    // key handler.
    SwitchFullScreen,
  };
  Type type = Type::PointerMove;
  // Pointer events: in window coordinates; where the platform shows the
  // picture scaled, in the picture's: a move on the bars around it at the
  // nearest pixel of its edge, a press or a release there at kOffWindow.
  Point position;
  MouseButton button = MouseButton::Left;
  bool doubleClick = false;  // the second press of a double click
  VirtualKey key = 0;        // key events
  ShiftState shift;
};

constexpr bool IsPointerEvent(PlatformEvent::Type type) {
  return type == PlatformEvent::Type::PointerMove || type == PlatformEvent::Type::ButtonPress ||
         type == PlatformEvent::Type::ButtonRelease;
}

// Where pointer events on the black bars around a scaled picture land: off
// the window, where no element receives them; a press there hits nothing, and
// a release there after a press on an element fires no click.
inline constexpr Point kOffWindow{-1, -1};

// The icon a modal box shows beside its text: none for the message dialog, the
// stop sign for the error box.
enum class DialogIcon : std::uint8_t { None, Stop };

struct WindowSettings {
  std::string title;  // what the task bar shows
  Size size;
  Point position;  // before the first showing
  const IconImage* icon = nullptr;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The screen as it is now (it changes with the display mode).
  virtual Size ScreenSize() = 0;
  // The desktop's logical resolution, read once when the platform starts.
  virtual int LogicalPixelsPerInch() = 0;

  // The one main window. It is created hidden.
  virtual void CreateWindow(const WindowSettings& settings) = 0;
  // Shows the window at `topLeft`; a window in the desktop's frame is where
  // the platform put it instead.
  virtual void ShowWindow(Point topLeft) = 0;
  virtual void HideWindow() = 0;
  // Takes the window off the screen as a minimise does: iconified where a
  // window manager does that, and off the screen on any desktop all the same.
  virtual void MinimizeWindow() = 0;
  virtual void DestroyWindow() = 0;
  // The system's identifier of the main window, for the display-mode layer
  // that binds full screen to it; 0 while there is none, and on platforms
  // without such windows.
  virtual std::uint32_t NativeWindowId() { return 0; }
  // The window's frame. As made it has none: its own size, placed by the
  // program (full screen, or a window on the desktop where full screen
  // failed). With the desktop's frame (a `picture` size given) it is a window
  // the user moves and resizes: the platform gives it a size and a place on
  // the desktop, and shows the top-left `picture` of the framebuffer scaled
  // to whatever size it has. Back without a frame it has its own size again,
  // where it stands, for the caller to place. Platforms whose window is
  // always the whole of what they show ignore it.
  virtual void SetDesktopFrame(std::optional<Size> picture) { static_cast<void>(picture); }
  // Brings the given rectangles of the framebuffer to the window.
  virtual void Present(const Image16& framebuffer, std::span<const Rect> dirty) = 0;

  // Waits for the next event until `deadline` (forever without one); nothing
  // when the deadline passes first.
  virtual std::optional<PlatformEvent> WaitEvent(std::optional<Clock::time_point> deadline) = 0;
  virtual Clock::time_point Now() = 0;

  // A modal box with the text and one OK button: the message dialog without
  // an icon, the error box with the stop sign. It returns when the user has
  // closed it. Input that reached the main window meanwhile is dropped, not
  // delivered afterwards.
  virtual void RunMessageBox(std::string_view caption, std::string_view text, DialogIcon icon) = 0;

  // The pointer over the program's windows: a shape (none means the default
  // arrow) and whether it is drawn at all.
  virtual void SetPointerShape(const CursorShape* shape) = 0;
  virtual void SetPointerVisible(bool visible) = 0;
};

}  // namespace ui
