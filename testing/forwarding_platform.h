// A platform that passes every call to the platform underneath, for a test or
// benchmark that watches or steers a few calls of the real one: it overrides
// those and leaves the rest to this class, so no call is left unpassed by
// oversight.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ui/platform.h"

namespace ui::testing {

class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  Size ScreenSize() override { return inner_.ScreenSize(); }
  int LogicalPixelsPerInch() override { return inner_.LogicalPixelsPerInch(); }
  void CreateWindow(const WindowSettings& settings) override { inner_.CreateWindow(settings); }
  void ShowWindow(Point topLeft) override { inner_.ShowWindow(topLeft); }
  void HideWindow() override { inner_.HideWindow(); }
  void MinimizeWindow() override { inner_.MinimizeWindow(); }
  void DestroyWindow() override { inner_.DestroyWindow(); }
  std::uint32_t NativeWindowId() override { return inner_.NativeWindowId(); }
  void SetDesktopFrame(std::optional<Size> picture) override { inner_.SetDesktopFrame(picture); }
  void Present(const Image16& framebuffer, std::span<const Rect> dirty) override { inner_.Present(framebuffer, dirty); }
  std::optional<PlatformEvent> WaitEvent(std::optional<Clock::time_point> deadline) override {
    return inner_.WaitEvent(deadline);
  }
  Clock::time_point Now() override { return inner_.Now(); }
  void RunMessageBox(std::string_view caption, std::string_view text, DialogIcon icon) override {
    inner_.RunMessageBox(caption, text, icon);
  }
  void SetPointerShape(const CursorShape* shape) override { inner_.SetPointerShape(shape); }
  void SetPointerVisible(bool visible) override { inner_.SetPointerVisible(visible); }

 protected:
  Platform& Inner() { return inner_; }

 private:
  Platform& inner_;
};

}  // namespace ui::testing
