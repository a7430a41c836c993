// A platform that runs the real program up to its first frame and then ends
// it: every call goes to the platform underneath, the moments of the start are
// marked on the child's report, and once the first frame is presented the next
// wait for an event hands the program a close request, as if the user had
// closed the window. The program itself is not changed for the measurement.
#pragma once

#include "bench/startup/child_report.h"
#include "testing/forwarding_platform.h"
#include "ui/platform.h"

namespace startup {

class FirstFramePlatform final : public ui::testing::ForwardingPlatform {
 public:
  FirstFramePlatform(ui::Platform& inner, ChildReport& report) : ForwardingPlatform(inner), report_(report) {}

  bool FramePresented() const { return report_.Marked(Phase::FirstFrame); }

  void CreateWindow(const ui::WindowSettings& settings) override;
  void ShowWindow(ui::Point topLeft) override;
  void Present(const ui::Image16& framebuffer, std::span<const ui::Rect> dirty) override;
  std::optional<ui::PlatformEvent> WaitEvent(std::optional<ui::Clock::time_point> deadline) override;
  // A box would wait for a user who is not there: its text goes to the report
  // instead, which makes the run count as failed, and the program goes on.
  void RunMessageBox(std::string_view caption, std::string_view text, ui::DialogIcon icon) override;

 private:
  ChildReport& report_;
  int endRequests_ = 0;
};

}  // namespace startup
