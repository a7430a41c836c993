// A platform without a display, for tests: input comes from a script, time
// from a fake clock that jumps to the next timer when nothing else waits, and
// every platform call is written to a log in the order it happens.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ui/platform.h"

namespace ui {

class HeadlessPlatform final : public Platform {
 public:
  struct Dialog {
    enum class Kind : std::uint8_t { Message, Error } kind;
    std::string caption, text;
  };

  HeadlessPlatform(Size screen = {1024, 768}, int pixelsPerInch = 96)
      : screen_(screen), pixelsPerInch_(pixelsPerInch) {}

  // Scripting. Actions run in script order, when the loop asks for the next
  // event; when the script is used up and no timer is due, the window is
  // asked to close.
  void Post(const PlatformEvent& event) { script_.emplace_back(event); }
  void PostAction(std::function<void()> action) { script_.emplace_back(std::move(action)); }
  void Move(int x, int y);
  void Press(int x, int y, MouseButton button = MouseButton::Left, bool doubleClick = false);
  void Release(int x, int y, MouseButton button = MouseButton::Left);
  void Click(int x, int y);
  void Key(PlatformEvent::Type type, VirtualKey key, ShiftState shift = {});
  void Advance(Clock::duration by) { now_ += by; }
  // The user does nothing for this long: the loop idles, and the timers that
  // fall due meanwhile tick, before the next step of the script.
  void Wait(Clock::duration length) { script_.emplace_back(Pause{length, std::nullopt}); }
  void SetScreenSize(Size size) { screen_ = size; }
  // The fake clock runs on to the next timer only up to this much time after
  // its start; then the script counts as used up.
  void SetTimeLimit(Clock::duration limit) { timeLimit_ = limit; }

  // What happened.
  std::vector<std::string>& Log() { return log_; }
  const std::vector<Dialog>& Dialogs() const { return dialogs_; }
  int PresentCount() const { return presents_; }
  const std::vector<Rect>& LastPresented() const { return lastPresented_; }
  bool WindowVisible() const { return windowVisible_; }
  Point WindowPosition() const { return windowPosition_; }
  // The picture the window in the desktop's frame shows; nothing without one.
  std::optional<Size> DesktopFrame() const { return desktopFrame_; }
  bool PointerVisible() const { return pointerVisible_; }
  const CursorShape* PointerShape() const { return pointerShape_; }
  // Called while a dialog is open, after it is recorded.
  std::function<void(const Dialog&)> onDialog;

  Size ScreenSize() override { return screen_; }
  int LogicalPixelsPerInch() override { return pixelsPerInch_; }
  void CreateWindow(const WindowSettings& settings) override;
  void ShowWindow(Point topLeft) override;
  void HideWindow() override;
  void MinimizeWindow() override;
  void DestroyWindow() override;
  void SetDesktopFrame(std::optional<Size> picture) override;
  void Present(const Image16& framebuffer, std::span<const Rect> dirty) override;
  std::optional<PlatformEvent> WaitEvent(std::optional<Clock::time_point> deadline) override;
  Clock::time_point Now() override { return now_; }
  void RunMessageBox(std::string_view caption, std::string_view text, DialogIcon icon) override;
  void SetPointerShape(const CursorShape* shape) override;
  void SetPointerVisible(bool visible) override;

 private:
  struct Pause {
    Clock::duration length;
    std::optional<Clock::time_point> until;  // set when the pause begins
  };

  Size screen_;
  int pixelsPerInch_;
  Clock::time_point now_{};
  Clock::duration timeLimit_ = std::chrono::seconds(60);
  std::deque<std::variant<PlatformEvent, std::function<void()>, Pause>> script_;
  std::vector<std::string> log_;
  std::vector<Dialog> dialogs_;
  int presents_ = 0;
  std::vector<Rect> lastPresented_;
  bool windowVisible_ = false;
  Point windowPosition_;
  std::optional<Size> desktopFrame_;
  bool pointerVisible_ = true;
  const CursorShape* pointerShape_ = nullptr;
};

}  // namespace ui
