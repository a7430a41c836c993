// A real Wayland compositor with Xwayland for one test, each in a runtime
// folder of its own: the desktops on which the program runs as an X11 client
// of Xwayland. Weston and mutter start headless; weston can also run with its
// X11 back end on a private Xvfb, which gives it a seat: its headless back end
// has none, and its Xwayland ends when a client moves the pointer or types
// through XTEST. Sway (headless, drawing with pixman) and KWin (its virtual
// back end) refuse to run as root, or need what root's session lacks, so
// they run as a user of their own, made for the tests, and let root's
// clients (the program, the harness) onto their Xwayland.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "testing/child_process.h"
#include "testing/screen_image.h"
#include "testing/x11_server.h"
#include "ui/geometry.h"

namespace ombrel::wayland {

using e2e::milliseconds;

enum class CompositorKind {
  WestonHeadless,  // weston's headless back end and desktop shell
  WestonOnXvfb,    // weston's X11 back end in a window filling a private Xvfb
  MutterHeadless,  // mutter with a virtual monitor, under a session bus of its own
  SwayHeadless,    // sway's headless back end with pixman, as the tests' own user
  KWinVirtual,     // KWin's virtual back end, as the tests' own user
};

// The user the compositors that will not run as root run as; made by the
// first test that needs it (useradd), without a home or a login shell.
inline constexpr const char* kDesktopUser = "ombrel-desktop";

class WaylandCompositor {
 public:
  // Why this machine cannot start one (a program missing, the X socket
  // folder unusable), or nothing when it can.
  static std::optional<std::string> WhyNot(CompositorKind kind);

  // Starts it with one output of `output` pixels and waits until its Xwayland
  // takes X clients. Throws e2e::HarnessError, with the compositor's log,
  // when it does not come up.
  WaylandCompositor(CompositorKind kind, ui::Size output);
  // Stops it (and its Xwayland and helpers) and removes the runtime folder.
  ~WaylandCompositor();
  WaylandCompositor(const WaylandCompositor&) = delete;
  WaylandCompositor& operator=(const WaylandCompositor&) = delete;

  // Xwayland's display name, ":N".
  const std::string& XDisplay() const { return xDisplay_; }
  // What a program started on this desktop finds in its environment, as it
  // would in a session: the runtime folder, the Wayland socket, the X display
  // and, for mutter, Xwayland's authority file. Xlib connections of the test
  // itself (the harness's, xdotool's) find the authority as well while the
  // compositor runs.
  std::map<std::string, std::optional<std::string>> ProgramEnvironment() const;
  std::string Log() const;

 private:
  void Stop();

  CompositorKind kind_;
  std::filesystem::path runtime_;
  std::unique_ptr<e2e::XServer> host_;  // WestonOnXvfb: the Xvfb that gives weston its seat
  std::unique_ptr<e2e::ChildProcess> process_;
  std::string xDisplay_;
  std::optional<std::filesystem::path> xAuthority_;
  std::optional<std::string> xAuthorityBefore_;
  std::string waylandSocket_;
};

// What a full-screen window of `window` pixels shows of `picture` (the
// 674 x 518 window the program draws, of which the top-left 640 x 480 is
// shown): the same picture unscaled where the window has the mode's size,
// else the picture scaled by the reference of testing/scaled_reference.h
// (compare with Match::Scaled), with its bars. A window no smaller than the
// picture.
e2e::RgbImage ShownAt(const e2e::RgbImage& picture, ui::Size window);

}  // namespace ombrel::wayland
