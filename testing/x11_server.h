// A private X server (Xvfb) for one test, what its screen shows, and the
// user's pointer and keyboard on it. No window manager runs: windows sit
// where their programs put them, and the keyboard goes to the window under
// the pointer unless a window is given the focus.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/child_process.h"
#include "testing/screen_image.h"
#include "ui/geometry.h"

namespace ombrel::e2e {

// A program's top-level window: a direct child of the root, or where a window
// manager runs, the client window inside the manager's frame.
struct TopLevelWindow {
  unsigned long id = 0;
  std::string name;  // _NET_WM_NAME, else WM_NAME
  ui::Rect frame;    // on the screen
  bool viewable = false;
  long pid = 0;         // _NET_WM_PID; 0 when the window has none
  bool dialog = false;  // its _NET_WM_WINDOW_TYPE says dialog
};

// The pointer's shape as the server shows it now (XFixes): 32-bit ARGB rows.
struct CursorImage {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<std::uint32_t> argb;

  // No pixel is drawn: the pointer is hidden.
  bool Invisible() const;
};

// The fonts the server itself offers to clients that draw with X core fonts.
// The program draws its own text; only SDL's message box, its fallback,
// needs a core font, and a plain Xvfb has none that the box accepts.
enum class CoreFonts {
  BuiltInOnly,
  Scalable,  // one scalable TrueType font as well
};

// The display mode the program takes for its full screen.
inline constexpr ui::Size kFullScreenSize{640, 480};

// Starts an X server program (Xvfb, Xorg) with its arguments and -displayfd
// added, so that it takes a free display number and says which; its output
// goes to `logFile`. Gives the display name (":N") once the server takes
// connections, or nothing when it ended or did not say in time; the process
// is in `server` either way.
std::optional<std::string> StartXServer(std::vector<std::string> argv, const std::filesystem::path& logFile,
                                        std::unique_ptr<ChildProcess>& server);

class XServer {
 public:
  // Starts Xvfb on a free display number with one screen of `screen` pixels
  // at 24 bits and 96 dots per inch, listening on local sockets only. Throws
  // HarnessError when the server does not come up. Xvfb offers its one size
  // as its only mode, so the program's full screen at 640 x 480 succeeds on
  // the default screen, and on any other it fails at its start.
  explicit XServer(ui::Size screen = kFullScreenSize, CoreFonts fonts = CoreFonts::BuiltInOnly);
  // Works on an X server that another part of the test started and stops
  // (Xorg with the dummy driver, whose mode can switch); its screen size is
  // read once, as the server starts.
  struct Running {
    std::string displayName;
  };
  explicit XServer(const Running& server);
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // Closes the connection and stops the server.
  ~XServer();

  const std::string& DisplayName() const { return displayName_; }  // ":N"
  ui::Size ScreenSize() const { return screen_; }
  const std::filesystem::path& Folder() const { return folder_; }

  std::vector<TopLevelWindow> TopLevelWindows();
  // The first viewable top-level window that `matches` accepts, once there is
  // one; nothing when none appears in time.
  template <typename Predicate>
  std::optional<TopLevelWindow> WaitForWindow(Predicate matches, milliseconds timeout);
  // True once no top-level window with this id is viewable any more.
  bool WaitUntilGone(unsigned long window, milliseconds timeout);

  // What the screen shows in `area`, which must lie on the screen.
  RgbImage Grab(ui::Rect area);
  // What a window holds, `size` from its corner: on a rootless server
  // (Xwayland), where the root window holds no picture of the windows on it.
  RgbImage GrabWindow(unsigned long window, ui::Size size);

  // What a window manager sends when the user closes a window: a
  // WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
  void SendCloseRequest(unsigned long window);
  // Gives the keyboard focus to a viewable window.
  void Focus(unsigned long window);
  // The window that has the keyboard focus; 0 for none or the pointer root.
  unsigned long FocusedWindow();
  // Destroys a window as another program can (xdotool windowclose does).
  void DestroyWindow(unsigned long window);
  // Sets the desktop's resources (the RESOURCE_MANAGER property of the root,
  // as xrdb does), e.g. "Xft.dpi: 101\n".
  void SetResources(const std::string& text);
  // The pointer's shape where the pointer is now.
  CursorImage Cursor();
  // The program windows from the bottom of the stack to the top, as a window
  // manager lists them (_NET_CLIENT_LIST_STACKING); empty without one.
  std::vector<unsigned long> StackingOrder();
  // What the window manager lets the user do with a window, as it lists it
  // (_NET_WM_ALLOWED_ACTIONS): atom names such as "_NET_WM_ACTION_MINIMIZE";
  // empty without a manager, or before it has taken the window on.
  std::vector<std::string> AllowedActions(unsigned long window);
  // Asks the window manager to close a window, as its close button does
  // (_NET_CLOSE_WINDOW).
  void AskWindowManagerToClose(unsigned long window);

  // Puts a black window over `area` of the screen and takes it away again, as
  // another program's window would come and go. Whatever lay beneath loses
  // those pixels and is asked to draw them again.
  void CoverAndUncover(ui::Rect area);

  // The server's own output, for failure messages.
  std::string Log() const;

 private:
  struct Connection;

  void Stop();

  ui::Size screen_;
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> xvfb_;
  std::string displayName_;
  std::unique_ptr<Connection> connection_;
};

// The user's hands, through xdotool on the test's server: real input events
// (XTEST), as a mouse and a keyboard would give them.
class Input {
 public:
  explicit Input(XServer& server) : server_(server) {}

  void MoveTo(ui::Point onScreen);
  // A left click (press and release) at the point.
  void Click(ui::Point onScreen);
  // A click at each point in turn, as fast as a hand can give them.
  void QuickClicks(ui::Point first, ui::Point second);
  // A key press and release, by X key name ("Return", "Escape", "F10"),
  // to the window that has the keyboard.
  void Key(std::string_view keyName);
  // The same, after giving `window` the keyboard focus. Without a window
  // manager nobody focuses a new window (SDL's message box does not ask for
  // the focus), so the keyboard would reach whatever lies under the pointer.
  void KeyTo(unsigned long window, std::string_view keyName);
  // A key held down, and let go.
  void KeyDown(std::string_view keyName);
  void KeyUp(std::string_view keyName);

 private:
  void Run(std::vector<std::string> arguments);

  XServer& server_;
};

// The small real window managers the scenarios run under. They differ in
// what they make of a window's Motif hints: Openbox offers every dialog its
// minimise button whatever the window asks, while Fluxbox, like most
// managers, leaves out the functions the hints leave out.
enum class WindowManagerProgram { Openbox, Fluxbox };

// A small real window manager on a test's server, for as long as the object
// lives: it frames, focuses, stacks and iconifies windows.
class WindowManager {
 public:
  // Starts it and waits until it has taken over the screen.
  explicit WindowManager(XServer& server, WindowManagerProgram program = WindowManagerProgram::Openbox);
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager();

 private:
  std::unique_ptr<ChildProcess> process_;
};

template <typename Predicate>
std::optional<TopLevelWindow> XServer::WaitForWindow(Predicate matches, milliseconds timeout) {
  std::optional<TopLevelWindow> found;
  PollUntil(
      [&] {
        for (const TopLevelWindow& window : TopLevelWindows()) {
          if (window.viewable && matches(window)) {
            found = window;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

}  // namespace ombrel::e2e
