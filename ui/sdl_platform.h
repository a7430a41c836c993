// The real platform: SDL2 video and input on the desktop (X11 first, and
// Windows), the message dialog and error box (ui/message_box.h: the
// program's own on Linux, the system's on Windows), and the system's end
// notice (ui/end_notice.h: SIGTERM, SIGINT and SIGHUP; on Windows Ctrl+C,
// Ctrl+Break, the console closed, the session ending).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "ui/platform.h"

namespace ui {

// The platform could not start (no display, for instance), or can no longer
// wait for events. The text is the one line the program prints before it
// exits with a failure code.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SdlPlatform final : public Platform {
 public:
  // Takes the end notice from the system's default handling (on POSIX it
  // blocks the end-notice signals in the calling thread, and so in every
  // thread started later), then opens the display. Throws PlatformError, and
  // then has given back whatever it had taken. Going, it puts back the signal
  // mask and the SDL hints it found.
  SdlPlatform();
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  Size ScreenSize() override;
  int LogicalPixelsPerInch() override;
  void CreateWindow(const WindowSettings& settings) override;
  void ShowWindow(Point topLeft) override;
  void HideWindow() override;
  void MinimizeWindow() override;
  void DestroyWindow() override;
  void SetDesktopFrame(std::optional<Size> picture) override;
  std::uint32_t NativeWindowId() override;
  void Present(const Image16& framebuffer, std::span<const Rect> dirty) override;
  // Throws PlatformError when SDL can no longer wait for events at all.
  std::optional<PlatformEvent> WaitEvent(std::optional<Clock::time_point> deadline) override;
  Clock::time_point Now() override { return Clock::now(); }
  void RunMessageBox(std::string_view caption, std::string_view text, DialogIcon icon) override;
  void SetPointerShape(const CursorShape* shape) override;
  void SetPointerVisible(bool visible) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ui
