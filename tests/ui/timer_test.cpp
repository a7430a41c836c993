// Ticks come one at a time on the loop's thread, after waiting input, and
// ticks missed while the thread was busy come as one.
#include <gtest/gtest.h>

#include "tests/ui/test_form.h"

namespace ui::testing {
namespace {

using namespace std::chrono_literals;

// With a 1000 ms beat, ticks come at 1000 and 2000. The second handler moves the clock to 5500, so
// the ticks due at 3000, 4000 and 5000 arrive as one tick at 5500. The next tick still falls on
// the beat at 6000, not at 6500.
TEST(Timer, TicksKeepTheirBeatAndMissedTicksCoalesce) {
  HeadlessPlatform platform;
  Application app(platform);
  auto& form = app.CreateForm<TestForm>(platform);
  Timer& timer = form.AddTimer("tick", 1000ms, TimerStart::Enabled);
  std::vector<long long> at;
  timer.OnTimer = [&](Timer&) {
    at.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(platform.Now().time_since_epoch()).count());
    if (at.size() == 2) platform.Advance(3500ms);  // a handler that keeps the thread busy
    // Disabling the timer at the fourth tick leaves exactly four entries to compare.
    if (at.size() == 4) timer.SetEnabled(false);
  };
  platform.SetTimeLimit(20s);
  app.Run();
  EXPECT_EQ(at, (std::vector<long long>{1000, 2000, 5500, 6000}));
}

// Enabled at 0, the timer is due at 1000, and enabling it again at 600 keeps that due time.
// Disabled at 1000 and enabled at 1300, it is next due at 2300, so it is not due at 2299 but is at
// 2300.
TEST(Timer, EnablingARunningTimerKeepsItsScheduleAndARestartBeginsAFreshInterval) {
  HeadlessPlatform platform;
  Application app(platform);
  auto& form = app.CreateForm<TestForm>(platform);
  Timer& timer = form.AddTimer("tick", 1000ms, TimerStart::Enabled);
  platform.Advance(600ms);
  timer.SetEnabled(true);
  platform.Advance(400ms);
  EXPECT_TRUE(app.FireDueTimer());
  timer.SetEnabled(false);
  platform.Advance(300ms);
  timer.SetEnabled(true);
  platform.Advance(999ms);
  EXPECT_FALSE(app.FireDueTimer());
  platform.Advance(1ms);
  EXPECT_TRUE(app.FireDueTimer());
}

TEST(Timer, InputWaitingIsHandledBeforeADueTick) {
  HeadlessPlatform platform;
  Application app(platform);
  auto& form = app.CreateForm<TestForm>(platform);
  Timer& timer = form.AddTimer("tick", 1000ms, TimerStart::Enabled);
  timer.OnTimer = [&](Timer&) {
    platform.Log().push_back("tick");
    timer.SetEnabled(false);
  };
  // Runs once the loop starts and makes the tick due (1500 ms against 1000) while the two moves
  // already wait.
  platform.PostAction([&] { platform.Advance(1500ms); });
  platform.Move(15, 12);
  platform.Move(16, 12);
  app.Run();
  std::vector<std::string> handled;
  for (const auto& line : platform.Log())
    if (line == "tick" || line.starts_with("move")) handled.push_back(line);
  EXPECT_EQ(handled, (std::vector<std::string>{"move Upper 5,2", "move Upper 6,2", "tick"}));
}

}  // namespace
}  // namespace ui::testing
