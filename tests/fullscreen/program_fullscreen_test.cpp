// The whole program on a real mode-switching X server (Xorg with the dummy
// driver): full screen at 640 x 480 with the menu at the display's corner and
// the pointer on its titles; the desktop's own 1024 x 768 back before the
// process has gone, on every way out the program has; back through the
// guardian within a second after SIGKILL and a crash signal; a failure right
// after the switch, through the display layer's seam, after which the
// guardian is gone and reaped while the program goes on; an event loop that
// can wait for no more events; and Alt+Enter, to a window on the desktop in
// the desktop's mode and back to 640 x 480, the guardian kept throughout.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "screen/element_table.h"
#include "testing/e2e_harness.h"
#include "testing/expected_menu.h"
#include "testing/x11_xorg_dummy.h"
#include "tests/fullscreen/process_table.h"

namespace ombrel::fullscreen {
namespace {

using e2e::Input;
using e2e::kTitle;
using e2e::PollUntil;
using e2e::ProgramUnderTest;
using e2e::RgbImage;
using e2e::TopLevelWindow;
using std::chrono::milliseconds;

constexpr ui::Size kDesktop{1024, 768};
constexpr ui::Size kFullScreen{640, 480};
constexpr ui::Rect kDisplay{0, 0, 640, 480};
constexpr ui::Size kWindowSize{674, 518};
constexpr auto kGuardianPromise = milliseconds(1000);

// What the 640 x 480 display shows of the menu: its top-left part, with one
// highlight picture lit.
RgbImage MenuOnTheDisplay(std::string_view lit) { return e2e::ExpectedMenu(lit).Crop(kDisplay); }

std::string SizeText(ui::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// A copy of the program (the real one unless `program` names another) in its
// scratch folder, without the guardian beside it: whatever restores the
// desktop's mode then is the program itself.
e2e::ProgramOptions WithoutGuardian(e2e::ProgramOptions options = {},
                                    const std::filesystem::path& program = OMBREL99_PATH) {
  auto prepare = std::move(options.prepare);
  options.prepare = [prepare, program](const std::filesystem::path& folder) {
    std::filesystem::copy_file(program, folder / program.filename());
    if (prepare) prepare(folder);
  };
  options.program = program.filename();
  return options;
}

bool IsBox(const TopLevelWindow& w) { return w.name == kTitle && w.dialog; }

class ProgramOnXorg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = XorgDummy::WhyNot()) GTEST_SKIP() << *why;
    xorg_ = std::make_unique<XorgDummy>();
    x_ = std::make_unique<e2e::XServer>(e2e::XServer::Running{xorg_->DisplayName()});
    ASSERT_EQ(xorg_->CurrentMode(), kDesktop);
  }

  // The display shows `expected` (640 x 480), polled until it does.
  testing::AssertionResult DisplayShows(const RgbImage& expected, milliseconds timeout = e2e::kDrawTimeout) {
    testing::AssertionResult same = testing::AssertionFailure();
    PollUntil([&] { return static_cast<bool>(same = e2e::SameImage(x_->Grab(kDisplay), expected, e2e::Match::Exact)); },
              timeout, milliseconds(50));
    return same;
  }

  bool ModeBecomes(ui::Size mode, milliseconds timeout) {
    return PollUntil([&] { return xorg_->CurrentMode() == mode; }, timeout, milliseconds(5));
  }

  // The program's window once it is up, checked to be in full screen.
  TopLevelWindow WaitForFullScreen(ProgramUnderTest& program) {
    const TopLevelWindow window = program.WaitForMainWindow(*x_);
    // SDL maps the window at the display's corner, before anything is drawn
    // in it, and switches the mode as the mapping completes: the window is
    // viewable a moment before the mode reads 640 x 480.
    EXPECT_TRUE(ModeBecomes(kFullScreen, e2e::kDrawTimeout)) << "still " << SizeText(xorg_->CurrentMode());
    EXPECT_EQ(window.frame.left, 0);
    EXPECT_EQ(window.frame.top, 0);
    return window;
  }

  // Answers a box that came up right after a mode switch with Return, at
  // once. For a moment after a switch SDL still counts the main window as
  // the one with the keyboard; the box takes the key all the same.
  void AnswerAfterTheModeSwitch(const TopLevelWindow& box) {
    ASSERT_TRUE(PollUntil([&] { return x_->FocusedWindow() == box.id; }, e2e::kDrawTimeout));
    Input(*x_).Key("Return");
  }

  std::unique_ptr<XorgDummy> xorg_;
  std::unique_ptr<e2e::XServer> x_;
};

TEST_F(ProgramOnXorg, RunsAt640By480WithTheMenuAtTheCornerAndThePointerOnItsTitles) {
  ProgramUnderTest program(x_.get());
  const TopLevelWindow window = WaitForFullScreen(program);
  EXPECT_TRUE(DisplayShows(MenuOnTheDisplay("Alabaster2"), e2e::kMenuTimeout))
      << "the display shows the menu's top-left 640 x 480";

  // Screen coordinates are the menu's own: the pointer at a title's centre
  // lights that title. Quit's hot zone reaches beyond the display; its part
  // on the display serves.
  Input input(*x_);
  for (const char* zone : {"Alabaster1", "BrainStorming1", "DancingRainbow1", "FuzzyBeatles1", "IntroToOmbrel1",
                           "SweetHarmony1", "YeahOmbrel1", "YellowButtonTo1", "Help1", "Quit1"}) {
    const ui::Rect rect = e2e::ElementRect(zone);
    const ui::Point at{std::min(e2e::Centre(rect).x, kDisplay.Right() - 2), e2e::Centre(rect).y};
    input.MoveTo(at);
    std::string lit(zone);
    lit.back() = '2';
    EXPECT_TRUE(DisplayShows(MenuOnTheDisplay(lit))) << zone << " at " << at.x << "," << at.y;
  }
  input.Key("Escape");
  EXPECT_TRUE(e2e::EndsCleanly(program));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
}

// ---------------------------------------------------------------------------
// The ways out, each with a copy of the program that has no guardian: the
// desktop's mode is back once the process has gone, so the program itself
// brought it back.

struct WayOut {
  const char* name;
  bool needsMenu;  // the menu must be up (after the intro's nine seconds)
  std::function<void(ProgramOnXorg&, e2e::XServer&, ProgramUnderTest&, const TopLevelWindow&)> take;
  int exitCode;
};

void PrintTo(const WayOut& row, std::ostream* out) { *out << row.name; }

// A damaged song: a click on its title ends in the audio-failure message.
e2e::ProgramOptions DamagedFirstSong() {
  return e2e::Preparing([](const std::filesystem::path& folder) {
    std::ofstream(folder / "MUSICDAT" / "alabaste.xm") << "this is no module";
  });
}

class WaysOutOnXorg : public ProgramOnXorg, public testing::WithParamInterface<WayOut> {};

TEST_P(WaysOutOnXorg, BringTheDesktopsModeBackBeforeTheProcessHasGone) {
  const WayOut& way = GetParam();
  ProgramUnderTest program(x_.get(), WithoutGuardian(way.exitCode == 0 ? e2e::ProgramOptions{} : DamagedFirstSong()));
  const TopLevelWindow window = WaitForFullScreen(program);
  if (way.needsMenu) {
    ASSERT_TRUE(DisplayShows(MenuOnTheDisplay("Alabaster2"), e2e::kMenuTimeout));
  }
  way.take(*this, *x_, program, window);
  EXPECT_TRUE(e2e::EndsWith(program, way.exitCode));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop) << "the program left the display at " << SizeText(xorg_->CurrentMode());
}

void Signal(int signal, ProgramUnderTest& program) { program.Process().Signal(signal); }

INSTANTIATE_TEST_SUITE_P(
    Ways, WaysOutOnXorg,
    testing::Values(
        WayOut{"CloseRequest", false,
               [](auto&, e2e::XServer& x, auto&, const TopLevelWindow& w) { x.SendCloseRequest(w.id); }, 0},
        WayOut{"QuitButton", true,
               [](auto&, e2e::XServer& x, auto&, const TopLevelWindow&) {
                 const ui::Point at = e2e::Centre(e2e::ElementRect("Quit2"));
                 Input(x).MoveTo(at);
                 Input(x).Click(at);
               },
               0},
        WayOut{"Escape", false,
               [](auto&, e2e::XServer& x, auto&, const TopLevelWindow& w) { Input(x).KeyTo(w.id, "Escape"); }, 0},
        WayOut{"F10", false,
               [](auto&, e2e::XServer& x, auto&, const TopLevelWindow& w) { Input(x).KeyTo(w.id, "F10"); }, 0},
        WayOut{"Sigterm", false, [](auto&, auto&, ProgramUnderTest& p, auto&) { Signal(SIGTERM, p); }, 0},
        WayOut{"Sigint", false, [](auto&, auto&, ProgramUnderTest& p, auto&) { Signal(SIGINT, p); }, 0},
        WayOut{"Sighup", false, [](auto&, auto&, ProgramUnderTest& p, auto&) { Signal(SIGHUP, p); }, 0},
        // The message comes over the menu in full screen; the stop after it
        // gives the display back.
        WayOut{"AudioFailure", true,
               [](ProgramOnXorg&, e2e::XServer& x, ProgramUnderTest& p, const TopLevelWindow& w) {
                 Input(x).Click(e2e::OnScreen(w, e2e::Centre(e2e::ElementRect("Alabaster2"))));
                 const auto box = x.WaitForWindow(IsBox, e2e::kDrawTimeout);
                 ASSERT_TRUE(box) << p.Stderr();
                 EXPECT_NE(p.Stderr().find("Ombrel '99: MIDAS error: "), std::string::npos) << p.Stderr();
                 EXPECT_TRUE(PollUntil([&] { return x.FocusedWindow() == box->id; }, e2e::kDrawTimeout));
                 Input(x).Key("Return");
               },
               1}),
    [](const auto& row) { return std::string(row.param.name); });

// A start-up refusal comes before the first showing: the mode never changes.
TEST_F(ProgramOnXorg, AStartUpRefusalNeverChangesTheMode) {
  ProgramUnderTest program(x_.get(), e2e::Preparing([](const std::filesystem::path& folder) {
                             std::filesystem::remove(folder / "MUSICDAT" / "yeah.xm");
                           }));
  const auto box = x_->WaitForWindow(IsBox, e2e::kStartTimeout);
  ASSERT_TRUE(box) << program.Stderr();
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
  EXPECT_EQ(box->frame.left, kDesktop.width / 2 - box->frame.width / 2) << "centred on the desktop";
  ASSERT_TRUE(PollUntil([&] { return x_->FocusedWindow() == box->id; }, e2e::kDrawTimeout));
  Input(*x_).Key("Return");
  EXPECT_TRUE(e2e::EndsWith(program, 1));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
}

// Killed outright, in the intro and in the menu, or dying of a crash signal,
// the program restores nothing; its guardian brings the desktop's mode back
// within a second of its end.
TEST_F(ProgramOnXorg, AfterSigkillOrACrashTheGuardianRestoresTheModeWithinASecond) {
  const struct {
    const char* name;
    int signal;
    bool inMenu;
  } cases[] = {{"SIGKILL in the intro", SIGKILL, false},
               {"SIGKILL in the menu", SIGKILL, true},
               {"SIGSEGV in the intro", SIGSEGV, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramUnderTest program(x_.get());
    WaitForFullScreen(program);
    if (c.inMenu) {
      ASSERT_TRUE(DisplayShows(MenuOnTheDisplay("Alabaster2"), e2e::kMenuTimeout));
    }
    program.Process().Signal(c.signal);
    ASSERT_TRUE(program.Process().WaitForExit(e2e::kExitTimeout).has_value());
    EXPECT_TRUE(ModeBecomes(kDesktop, kGuardianPromise)) << "still " << SizeText(xorg_->CurrentMode());
    // The next run starts once this one's guardian has gone, which it does
    // within the same second.
    EXPECT_TRUE(PollUntil([&] { return GuardiansOf(GUARDIAN_PATH, xorg_->DisplayName()) == 0; }, kGuardianPromise));
  }
}

// A step after the mode switch fails (through the display layer's seam): the
// message comes centred on the 640 x 480 display, the desktop's mode is back
// once it is answered, and only then the error box, centred on the desktop;
// the program goes on in a window centred there.
TEST_F(ProgramOnXorg, AFailureAfterTheSwitchShowsTheMessageAt640By480ThenTheErrorBoxOnTheDesktop) {
  e2e::ProgramOptions options;
  options.program = DISPLAY_FAULT_PROGRAM_PATH;
  ProgramUnderTest program(x_.get(), options);

  const auto message = x_->WaitForWindow(IsBox, e2e::kStartTimeout);
  ASSERT_TRUE(message) << program.Stderr();
  EXPECT_EQ(xorg_->CurrentMode(), kFullScreen) << "the failure came after the switch";
  EXPECT_EQ(message->frame.left, kFullScreen.width / 2 - message->frame.width / 2);
  EXPECT_EQ(message->frame.top, kFullScreen.height / 2 - message->frame.height / 2);
  EXPECT_NE(program.Stderr().find("Ombrel '99: Nelze inicializovat DirectDraw!\n"), std::string::npos)
      << program.Stderr();
  AnswerAfterTheModeSwitch(*message);
  ASSERT_TRUE(x_->WaitUntilGone(message->id, e2e::kExitTimeout));

  const auto errorBox = x_->WaitForWindow(IsBox, e2e::kStartTimeout);
  ASSERT_TRUE(errorBox) << program.Stderr();
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop) << "the desktop's mode is back before the error box";
  EXPECT_EQ(errorBox->frame.left, kDesktop.width / 2 - errorBox->frame.width / 2);
  EXPECT_EQ(errorBox->frame.top, kDesktop.height / 2 - errorBox->frame.height / 2);
  EXPECT_NE(program.Stderr().find(
                "Ombrel '99: DirectDraw call failed: 8007000E There is not enough memory for the display surfaces.\n"),
            std::string::npos)
      << program.Stderr();
  AnswerAfterTheModeSwitch(*errorBox);

  const TopLevelWindow window = program.WaitForMainWindow(*x_);
  EXPECT_EQ(window.frame, (ui::Rect{175, 125, kWindowSize.width, kWindowSize.height}));
  // The guardian of the failed set-up was told the display is back, and has
  // gone: nothing of it is left, no zombie either, while the program runs on
  // in its window.
  EXPECT_TRUE(PollUntil(
      [&] {
        return std::ranges::none_of(ChildrenOf(program.Process().Pid()),
                                    [](const ProcessEntry& child) { return child.name.starts_with("ombrel99-guard"); });
      },
      kGuardianPromise))
      << "the program still has its guardian as a child";
  x_->SendCloseRequest(window.id);
  EXPECT_TRUE(e2e::EndsCleanly(program));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
}

// SDL can wait for no more events (its event queue goes at the first key):
// the program ends with the failure's message and code 1, and gives the
// desktop's mode back itself, as it runs without its guardian here.
TEST_F(ProgramOnXorg, AnEventLoopThatCannotWaitEndsTheProgramWithItsMessageAndTheDesktopsMode) {
  ProgramUnderTest program(x_.get(), WithoutGuardian({}, FAILING_WAIT_PROGRAM_PATH));
  const TopLevelWindow window = WaitForFullScreen(program);
  Input(*x_).KeyTo(window.id, "space");
  EXPECT_TRUE(e2e::EndsWith(program, 1));
  EXPECT_NE(program.Stderr().find("ombrel99: The event loop cannot go on: SDL could not wait for the next event (The "
                                  "event system has been shut down).\n"),
            std::string::npos)
      << program.Stderr();
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop) << "the program left the display at " << SizeText(xorg_->CurrentMode());
}

// ---------------------------------------------------------------------------
// Alt+Enter: a window on the desktop, in the desktop's own mode, and full
// screen at 640 x 480 again. With no window manager, the window in the
// desktop's frame is the picture's size (twice would not fit 1024 x 768)
// and centred on the desktop.

constexpr ui::Rect kWindowOnTheDesktop{192, 144, 640, 480};

// Whether the guardian still runs for this display.
bool GuardianRuns(const XorgDummy& xorg) { return GuardiansOf(GUARDIAN_PATH, xorg.DisplayName()) == 1; }

// A point of the menu's background, away from every title and button: the
// pointer is put there after each switch, since the window's move under a
// resting pointer is a pointer move too.
constexpr ui::Point kOnTheBackground{20, 300};

class AltEnterOnXorg : public ProgramOnXorg {
 protected:
  // The pointer put on the background at `onScreen` shows the menu unlit in
  // `area` of the screen. The X server may still move the pointer as the
  // mode changes under it (to the middle of the new screen), so the pointer
  // is put there again until the menu shows.
  testing::AssertionResult UnlitWithThePointerAt(ui::Point onScreen, ui::Rect area) {
    const RgbImage unlit = e2e::ExpectedMenu("").Crop(kDisplay);
    testing::AssertionResult same = testing::AssertionFailure();
    PollUntil(
        [&] {
          Input(*x_).MoveTo(onScreen);
          return static_cast<bool>(same = e2e::SameImage(x_->Grab(area), unlit, e2e::Match::Exact));
        },
        e2e::kDrawTimeout, milliseconds(100));
    return same;
  }

  // Alt+Enter to the window on the desktop: the desktop's mode back, the
  // window where it should be, showing the menu.
  void ToTheWindow(const TopLevelWindow& window) {
    Input(*x_).KeyTo(window.id, "alt+Return");
    EXPECT_TRUE(ModeBecomes(kDesktop, e2e::kDrawTimeout)) << "still " << SizeText(xorg_->CurrentMode());
    const auto framed =
        x_->WaitForWindow([&](const TopLevelWindow& w) { return w.id == window.id && w.frame == kWindowOnTheDesktop; },
                          e2e::kDrawTimeout);
    ASSERT_TRUE(framed) << "the window is not at " << testing::PrintToString(kWindowOnTheDesktop);
    EXPECT_TRUE(UnlitWithThePointerAt(e2e::OnScreen(*framed, kOnTheBackground), framed->frame));
  }

  // Alt+Enter back to full screen: 640 x 480, the window at the corner.
  void ToFullScreen(const TopLevelWindow& window) {
    Input(*x_).KeyTo(window.id, "alt+Return");
    EXPECT_TRUE(ModeBecomes(kFullScreen, e2e::kDrawTimeout)) << "still " << SizeText(xorg_->CurrentMode());
    EXPECT_TRUE(x_->WaitForWindow([&](const TopLevelWindow& w) { return w.id == window.id && w.frame.left == 0; },
                                  e2e::kDrawTimeout));
    EXPECT_TRUE(UnlitWithThePointerAt(kOnTheBackground, kDisplay));
  }
};

TEST_F(AltEnterOnXorg, GoesToAWindowInTheDesktopsModeAndBackTo640By480WithTheGuardianKept) {
  ProgramUnderTest program(x_.get());
  const TopLevelWindow window = WaitForFullScreen(program);
  ASSERT_TRUE(DisplayShows(MenuOnTheDisplay("Alabaster2"), e2e::kMenuTimeout));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    ToTheWindow(window);
    EXPECT_TRUE(GuardianRuns(*xorg_)) << "the guardian went with full screen";
    ToFullScreen(window);
    EXPECT_TRUE(GuardianRuns(*xorg_));
  }
  // The program's keys work in the window as in full screen: Esc ends it there.
  ToTheWindow(window);
  Input(*x_).KeyTo(window.id, "Escape");
  EXPECT_TRUE(e2e::EndsCleanly(program));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
  EXPECT_TRUE(PollUntil([&] { return GuardiansOf(GUARDIAN_PATH, xorg_->DisplayName()) == 0; }, kGuardianPromise));
}

TEST_F(AltEnterOnXorg, StartedInAWindowItKeepsTheDesktopsModeUntilAskedAndF10EndsIt) {
  e2e::ProgramOptions options;
  options.arguments = {"--window"};
  ProgramUnderTest program(x_.get(), options);
  const TopLevelWindow window = program.WaitForMainWindow(*x_);
  EXPECT_EQ(window.frame, kWindowOnTheDesktop);
  EXPECT_TRUE(e2e::WindowShows(*x_, window, e2e::ExpectedMenu("Alabaster2").Crop(kDisplay), e2e::Match::Exact,
                               e2e::kMenuTimeout));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
  EXPECT_EQ(GuardiansOf(GUARDIAN_PATH, xorg_->DisplayName()), 0) << "nothing to guard yet";
  ToFullScreen(window);
  EXPECT_TRUE(GuardianRuns(*xorg_));
  ToTheWindow(window);
  Input(*x_).KeyTo(window.id, "F10");
  EXPECT_TRUE(e2e::EndsCleanly(program));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
}

// Killed in either state, the desktop has its own mode within a second: in
// the window it never left it, and back in full screen the guardian the
// first switch started restores it.
TEST_F(AltEnterOnXorg, AfterSigkillInEitherStateTheDesktopHasItsMode) {
  for (const bool inTheWindow : {true, false}) {
    SCOPED_TRACE(inTheWindow ? "killed in the window" : "killed in full screen again");
    ProgramUnderTest program(x_.get());
    const TopLevelWindow window = WaitForFullScreen(program);
    ASSERT_TRUE(DisplayShows(MenuOnTheDisplay("Alabaster2"), e2e::kMenuTimeout));
    ToTheWindow(window);
    if (!inTheWindow) ToFullScreen(window);
    program.Process().Signal(SIGKILL);
    ASSERT_TRUE(program.Process().WaitForExit(e2e::kExitTimeout).has_value());
    EXPECT_TRUE(ModeBecomes(kDesktop, kGuardianPromise)) << "still " << SizeText(xorg_->CurrentMode());
    EXPECT_TRUE(PollUntil([&] { return GuardiansOf(GUARDIAN_PATH, xorg_->DisplayName()) == 0; }, kGuardianPromise));
  }
}

}  // namespace
}  // namespace ombrel::fullscreen
