#include "bench/startup/first_frame_platform.h"

#include <cstdio>

namespace startup {

void FirstFramePlatform::CreateWindow(const ui::WindowSettings& settings) {
  // The application creates the window once the screen is built and its
  // create handler has run.
  report_.MarkOnce(Phase::FormBuilt);
  Inner().CreateWindow(settings);
  report_.MarkOnce(Phase::WindowCreated);
}

void FirstFramePlatform::ShowWindow(ui::Point topLeft) {
  Inner().ShowWindow(topLeft);
  report_.MarkOnce(Phase::WindowShown);
}

void FirstFramePlatform::Present(const ui::Image16& framebuffer, std::span<const ui::Rect> dirty) {
  Inner().Present(framebuffer, dirty);
  report_.MarkOnce(Phase::FirstFrame);
}

std::optional<ui::PlatformEvent> FirstFramePlatform::WaitEvent(std::optional<ui::Clock::time_point> deadline) {
  if (!FramePresented()) return Inner().WaitEvent(deadline);
  // First the close request a user would give; should the program refuse to
  // close, the system's end notice, which ends it unconditionally.
  ui::PlatformEvent end;
  end.type = endRequests_++ == 0 ? ui::PlatformEvent::Type::CloseRequest : ui::PlatformEvent::Type::EndSession;
  return end;
}

void FirstFramePlatform::RunMessageBox(std::string_view caption, std::string_view text, ui::DialogIcon) {
  std::fprintf(stderr, "startup_bench: message box \"%.*s\": %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  report_.NoteDialog(text);
}

}  // namespace startup
