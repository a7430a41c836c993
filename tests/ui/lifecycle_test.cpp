// The order of a form's life: create, show and placement, close, destroy and
// the exit clean-up, on a normal close and on an orderly stop.
#include <gtest/gtest.h>

#include "tests/ui/test_form.h"

namespace ui::testing {
namespace {

using Log = std::vector<std::string>;

// Logs every lifecycle event; `stopIn` names the handler that asks for an
// orderly stop, `failIn` the one that throws.
class LoggingForm : public TestForm {
 public:
  // Wires the create, show, close and destroy handlers to one shared step that first appends the
  // handler's name to the platform log, then asks for an orderly stop if the name equals `stopIn`,
  // then throws if it equals `failIn`. An empty name matches no handler, so that check does
  // nothing.
  LoggingForm(Application& app, HeadlessPlatform& platform, std::string stopIn, std::string failIn)
      : TestForm(app, platform) {
    auto& log = platform.Log();
    // The two names are captured by value because the constructor's parameters end with it. The
    // application and the log are captured by reference.
    auto step = [&app, &log, stopIn, failIn](const std::string& name) {
      log.push_back(name);
      // The stop is asked for before the throw is tried. This order only matters when the same
      // name is given for both.
      if (name == stopIn) app.OrderlyStop();
      if (name == failIn) throw std::runtime_error(name + " failed");
    };
    OnCreate = [step](Form&) { step("create handler"); };
    OnShow = [step](Form&) { step("show handler"); };
    OnClose = [step](Form&, CloseAction& action) {
      // Every close the tests drive offers Hide as the starting action. This agrees with the "hide
      // window" entry that follows "close handler" in the expected logs.
      EXPECT_EQ(action, CloseAction::Hide);
      step("close handler");
    };
    OnDestroy = [step](Form&) { step("destroy handler"); };
  }
};

// What the program's entry does: create, run, and shut down on every way out.
Log RunProgram(HeadlessPlatform& platform, const std::string& stopIn = "", const std::string& failIn = "") {
  Application app(platform);
  app.SetTitle("Title");
  // The try also covers form creation, because a stop asked for in the create handler has to end
  // up in the same catch as one asked for during the run.
  try {
    app.CreateForm<LoggingForm>(platform, stopIn, failIn);
    // The clean-up step is registered only after the form exists. A stop from the create handler
    // therefore skips it, which is why that test's log has no "older clean-up step".
    app.AddExitCleanup([&] { platform.Log().push_back("older clean-up step"); });
    app.Run();
  } catch (const OrderlyStopRequest&) {
    // The "stop" entry marks where the stop request arrived, so each expected log places it
    // between the steps before and after the stop.
    platform.Log().push_back("stop");
  }
  // Shutdown is called on both ways out, so the destroy steps and the clean-up step can be checked
  // after a normal close and after a stop alike.
  app.Shutdown();
  Log log = platform.Log();
  // Every entry starting with "move" is removed, so the expected lists hold only the steps they
  // name.
  std::erase_if(log, [](const std::string& l) { return l.starts_with("move"); });
  return log;
}

TEST(Lifecycle, NormalCloseRunsEveryStepInOrder) {
  HeadlessPlatform platform({800, 600});
  // The window position is the 100 x 80 form centred on the 800 x 600 screen: (800 - 100) / 2 =
  // 350 and (600 - 80) / 2 = 260.
  EXPECT_EQ(RunProgram(platform), (Log{"create handler", "create window \"Title\" 100x80", "show handler",
                                       "show window at 350,260", "script ended: close request", "close handler",
                                       "hide window", "destroy handler", "destroy window", "older clean-up step"}));
}

TEST(Lifecycle, PlacementUsesTheScreenSizeAfterTheShowHandlerAndNeverGoesNegative) {
  // Each pair is a screen size and the position the test expects. 1024 x 768 gives (924 / 2, 688 /
  // 2) = 462,344. 103 x 83 gives 1.5 in each direction, which drops to 1. 101 x 81 gives 0. 64 x
  // 48 would be -18,-16 and is held at 0.
  const std::pair<Size, Point> cases[] = {
      {{1024, 768}, {462, 344}}, {{101, 81}, {0, 0}}, {{64, 48}, {0, 0}}, {{103, 83}, {1, 1}}};
  for (const auto& [screen, expected] : cases) {
    // The platform starts with a 4000 x 4000 screen and the show handler changes it. The expected
    // position can only come out if placement reads the screen size after the handler has run.
    HeadlessPlatform platform({4000, 4000});
    Application app(platform);
    auto& form = app.CreateForm<TestForm>(platform);
    form.OnShow = [&, screen = screen](Form&) { platform.SetScreenSize(screen); };
    app.Show(form);
    EXPECT_EQ(platform.WindowPosition(), expected) << screen.width << "x" << screen.height;
    // Each pass shuts its application down before the next pass builds a new one.
    app.Shutdown();
  }
}

TEST(Lifecycle, OrderlyStopFromTheCreateHandlerNeverShowsTheWindow) {
  HeadlessPlatform platform;
  // Nothing of the window shows up in the log, and neither does the clean-up step, because a stop
  // from the create handler prevents AddExitCleanup from being reached.
  EXPECT_EQ(RunProgram(platform, "create handler"), (Log{"create handler", "stop", "destroy handler"}));
}

TEST(Lifecycle, ASecondFormIsAProgramFaultRefusedBeforeAnythingOfItIsMade) {
  HeadlessPlatform platform;
  Application app(platform);
  const Form& first = app.CreateForm<TestForm>(platform);
  // The log is emptied after the first form is made, so any later entry must come from the refused
  // second attempt.
  platform.Log().clear();
  try {
    app.CreateForm<LoggingForm>(platform, "", "");
    ADD_FAILURE() << "a second form was accepted";
  } catch (const std::logic_error& fault) {
    EXPECT_STREQ(fault.what(), "The application has one main window: a second form cannot be created.");
  }
  EXPECT_EQ(platform.Log(), Log{}) << "neither a create handler nor a window for the second form";
  EXPECT_EQ(app.MainForm(), &first);
}

TEST(Lifecycle, AnElementIntoAPictureElementIsAProgramFaultNamedInTheMessage) {
  Shown s;
  try {
    // The title is a picture element, so adding into it must throw and must leave no element named
    // "Inner" behind.
    s.form.AddElement(s.form.title, "Inner", ElementKind::Picture, {0, 0, 1, 1}, Visibility::Visible);
    ADD_FAILURE() << "a picture element took an element";
  } catch (const std::logic_error& fault) {
    EXPECT_STREQ(fault.what(), "Only a panel holds elements: \"Inner\" cannot go into the picture element \"Title\".");
  }
  EXPECT_EQ(s.form.FindElement("Inner"), nullptr);
}

TEST(Lifecycle, OrderlyStopFromTheShowHandlerSkipsTheCloseHandler) {
  HeadlessPlatform platform({800, 600});
  // A stop from the show handler comes after the window exists but before it is placed and shown.
  // The close handler and "hide window" are skipped, while destroy and the clean-up step still
  // run.
  EXPECT_EQ(RunProgram(platform, "show handler"),
            (Log{"create handler", "create window \"Title\" 100x80", "show handler", "stop", "destroy handler",
                 "destroy window", "older clean-up step"}));
}

TEST(Lifecycle, EndSessionStopsInOrderWithoutTheCloseHandler) {
  HeadlessPlatform platform({800, 600});
  PlatformEvent end;
  end.type = PlatformEvent::Type::EndSession;
  // The end-of-session event is queued before the run starts, so it is the first thing the loop
  // takes after the window is shown.
  platform.Post(end);
  EXPECT_EQ(RunProgram(platform),
            (Log{"create handler", "create window \"Title\" 100x80", "show handler", "show window at 350,260", "stop",
                 "hide window", "destroy handler", "destroy window", "older clean-up step"}));
}

TEST(Lifecycle, FailuresInLifecycleHandlersAreReportedAndTheProgramGoesOn) {
  // Each handler's failure is checked in a fresh program. The window must still be destroyed, and
  // exactly one dialog must appear, captioned with the application title, with the exception text
  // plus a full stop.
  for (const char* handler : {"create handler", "show handler", "destroy handler"}) {
    HeadlessPlatform platform({800, 600});
    const Log log = RunProgram(platform, "", handler);
    EXPECT_NE(std::find(log.begin(), log.end(), "destroy window"), log.end()) << handler;
    ASSERT_EQ(platform.Dialogs().size(), 1u) << handler;
    EXPECT_EQ(platform.Dialogs()[0].caption, "Title");
    EXPECT_EQ(platform.Dialogs()[0].text, std::string(handler) + " failed.");
  }
}

TEST(Lifecycle, AFailedShowHandlerStillLeavesTheWindowShownAtItsPlace) {
  HeadlessPlatform platform({800, 600});
  bool looked = false;
  // The posted action runs from the event loop. It therefore proves that the loop was reached
  // after the failed show handler, and it checks the window there.
  platform.PostAction([&] {
    looked = true;
    EXPECT_TRUE(platform.WindowVisible());
    EXPECT_EQ(platform.WindowPosition(), (Point{350, 260}));
  });
  RunProgram(platform, "", "show handler");
  EXPECT_TRUE(looked) << "the event loop never ran, so the window was never looked at";
}

// The first hide returns -1, so the counter starts at 0. Hiding lowers the counter and showing
// raises it, and the pointer stays hidden while the count is below zero: -1 and -2 hide it, and 0
// shows it again.
TEST(Lifecycle, PointerDisplayCounterHidesBelowZero) {
  HeadlessPlatform platform;
  Application app(platform);
  EXPECT_EQ(app.ShowCursor(false), -1);
  EXPECT_FALSE(platform.PointerVisible());
  EXPECT_EQ(app.ShowCursor(false), -2);
  EXPECT_EQ(app.ShowCursor(true), -1);
  EXPECT_FALSE(platform.PointerVisible());
  EXPECT_EQ(app.ShowCursor(true), 0);
  EXPECT_TRUE(platform.PointerVisible());
}

// Selecting slot 11 while it is empty shows the default arrow. Filling the slot that is already
// selected changes the platform's shape at once. Slot 0 was never filled, so it gives no shape.
TEST(Lifecycle, ScreenPointerSlotsChooseTheShape) {
  HeadlessPlatform platform;
  Application app(platform);
  const CursorShape arrow{32, 32, 1, 1, {}, {}};
  app.SetScreenCursor(11);
  EXPECT_EQ(platform.PointerShape(), nullptr) << "an empty slot shows the default arrow";
  app.SetCursorSlot(11, &arrow);
  EXPECT_EQ(platform.PointerShape(), &arrow);
  app.SetScreenCursor(0);
  EXPECT_EQ(platform.PointerShape(), nullptr);
}

}  // namespace
}  // namespace ui::testing
