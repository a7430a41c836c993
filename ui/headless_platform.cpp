/*
 * Implements the platform for tests: the input helpers queue PlatformEvents, window and pointer
 * calls record their effect in fields and a line in the log, and WaitEvent plays the script back.
 * Pauses in the script move the fake clock forward so timers can tick, and the end of the script
 * becomes a close request.
 */
#include "ui/headless_platform.h"

#include <algorithm>

namespace ui {

void HeadlessPlatform::Move(int x, int y) {
  PlatformEvent e;
  e.type = PlatformEvent::Type::PointerMove;
  e.position = {x, y};
  Post(e);
}

void HeadlessPlatform::Press(int x, int y, MouseButton button, bool doubleClick) {
  PlatformEvent e;
  e.type = PlatformEvent::Type::ButtonPress;
  e.position = {x, y};
  e.button = button;
  e.doubleClick = doubleClick;
  Post(e);
}

void HeadlessPlatform::Release(int x, int y, MouseButton button) {
  PlatformEvent e;
  e.type = PlatformEvent::Type::ButtonRelease;
  e.position = {x, y};
  e.button = button;
  Post(e);
}

void HeadlessPlatform::Click(int x, int y) {
  // Both default to the left button, so the pair is a full click for the form's capture.
  Press(x, y);
  Release(x, y);
}

void HeadlessPlatform::Key(PlatformEvent::Type type, VirtualKey key, ShiftState shift) {
  PlatformEvent e;
  e.type = type;
  e.key = key;
  e.shift = shift;
  Post(e);
}

void HeadlessPlatform::CreateWindow(const WindowSettings& settings) {
  log_.push_back("create window \"" + settings.title + "\" " + std::to_string(settings.size.width) + "x" +
                 std::to_string(settings.size.height));
}

void HeadlessPlatform::ShowWindow(Point topLeft) {
  windowVisible_ = true;
  // In the desktop's frame the given position is ignored and the last one kept.
  if (desktopFrame_) {
    log_.push_back("show window in its frame");
    return;
  }
  windowPosition_ = topLeft;
  log_.push_back("show window at " + std::to_string(topLeft.x) + "," + std::to_string(topLeft.y));
}

void HeadlessPlatform::HideWindow() {
  windowVisible_ = false;
  log_.push_back("hide window");
}

void HeadlessPlatform::SetDesktopFrame(std::optional<Size> picture) {
  desktopFrame_ = picture;
  log_.push_back(picture ? "desktop frame for " + std::to_string(picture->width) + "x" + std::to_string(picture->height)
                         : std::string("no frame"));
}

void HeadlessPlatform::MinimizeWindow() { log_.push_back("minimize window"); }

void HeadlessPlatform::DestroyWindow() {
  windowVisible_ = false;
  log_.push_back("destroy window");
}

void HeadlessPlatform::Present(const Image16&, std::span<const Rect> dirty) {
  ++presents_;
  lastPresented_.assign(dirty.begin(), dirty.end());
}

std::optional<PlatformEvent> HeadlessPlatform::WaitEvent(std::optional<Clock::time_point> deadline) {
  while (!script_.empty()) {
    // A pause starts counting when it first reaches the front of the script, not when it is
    // scripted.
    if (auto* pause = std::get_if<Pause>(&script_.front())) {
      if (!pause->until) pause->until = now_ + pause->length;
      if (now_ >= *pause->until) {
        script_.pop_front();
        continue;
      }
      // Idle until the pause is over or the deadline comes, whichever first;
      // a look for what is waiting (a deadline already past) costs no time.
      const Clock::time_point wakeUp = deadline ? std::min(*deadline, *pause->until) : *pause->until;
      if (wakeUp > now_) now_ = wakeUp;
      return std::nullopt;
    }
    auto step = std::move(script_.front());
    script_.pop_front();
    // An event is returned one per call; an action runs here and the loop goes on to the next
    // step.
    if (auto* event = std::get_if<PlatformEvent>(&step)) return *event;
    std::get<std::function<void()>>(step)();
  }
  // With the script used up, a deadline is waited for only if it has already come or lies within
  // the time limit from the clock's start; with the default 60 s limit, a timer due at 61 s ends
  // the run with a close request instead.
  if (deadline && (*deadline <= now_ || *deadline - Clock::time_point{} <= timeLimit_)) {
    if (*deadline > now_) now_ = *deadline;
    return std::nullopt;
  }
  PlatformEvent close;
  close.type = PlatformEvent::Type::CloseRequest;
  log_.push_back("script ended: close request");
  return close;
}

void HeadlessPlatform::RunMessageBox(std::string_view caption, std::string_view text, DialogIcon icon) {
  // Only the stop icon counts as an error box; every other icon is recorded as a message.
  const Dialog::Kind kind = icon == DialogIcon::Stop ? Dialog::Kind::Error : Dialog::Kind::Message;
  dialogs_.push_back({kind, std::string(caption), std::string(text)});
  log_.push_back(std::string(kind == Dialog::Kind::Message ? "message dialog: " : "error box: ") + std::string(text));
  // The dialog is already in Dialogs() when the callback runs, so the callback can inspect it.
  if (onDialog) onDialog(dialogs_.back());
}

void HeadlessPlatform::SetPointerShape(const CursorShape* shape) { pointerShape_ = shape; }

void HeadlessPlatform::SetPointerVisible(bool visible) {
  pointerVisible_ = visible;
  log_.push_back(visible ? "pointer shown" : "pointer hidden");
}

}  // namespace ui
