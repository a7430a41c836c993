// Ombrel '99 for Windows end to end under Wine: ombrel99.exe from the zip,
// each test in a Wine prefix of its own. On Xorg with the dummy driver Wine's
// DirectDraw really switches the mode: the whole visit at 640 x 480, the
// desktop's mode back on the ways out, and Alt+Enter to a window and back. On Xvfb at 1024 x 768, which offers
// no other mode, the full screen fails: both boxes, then the menu in a
// window. And the two refusals at the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "display/result_codes.h"
#include "screen/element_table.h"
#include "testing/e2e_harness.h"
#include "testing/expected_menu.h"
#include "testing/wine_prefix.h"
#include "testing/x11_xorg_dummy.h"
#include "testing/xm_fixture.h"

namespace ombrel::e2e {
namespace {

using fullscreen::XorgDummy;

constexpr ui::Size kDesktop{1024, 768};
constexpr ui::Rect kDisplay{0, 0, 640, 480};
constexpr ui::Size kWindowSize{674, 518};
constexpr ui::Rect kWhole{0, 0, 674, 518};
// Wine starts its own processes (its server, the desktop's explorer) with
// the program, which takes some seconds more than the Linux program.
constexpr milliseconds kWineStartTimeout{60000};

WineSetUp TheRunsWine() { return {OMBREL_WINE64, OMBREL_WINESERVER, OMBREL_WINE_PREFIX, OMBREL_WINE_PROGRAM}; }

ui::Point Inside(std::string_view element) { return Centre(ElementRect(element)); }

// Brain Storming plays silence, so that its start is heard as the song
// before it stopping.
ProgramOptions WithSilentBrainStorming() {
  return Preparing([](const std::filesystem::path& folder) {
    test::WriteBytes(folder / "MUSICDAT" / "brain.xm", test::MakeFixtureXm({.volume = 0}));
  });
}

// The last half second of sound is silence.
bool RecentlySilent(const ProgramUnderTest& program) {
  const std::uintmax_t size = program.Audio().bytes / 4 * 4, halfSecond = 48000 * 8 / 2;
  return size > halfSecond && program.Audio(size - halfSecond).Silent();
}

// Whose box: one over the shown main window, which Wine marks as a dialog
// (an owned window, without a task-bar button of its own), or one without an
// owner, which Wine marks as a normal window with a button: at the start,
// before there is a main window, and while the main window is still hidden.
enum class BoxOwner { MainWindow, None };

// The program's message box, once it is up.
std::optional<TopLevelWindow> WaitForBox(XServer& x, ProgramUnderTest& program, BoxOwner owner) {
  const long pid = program.Process().Pid();
  return x.WaitForWindow(
      [&](const TopLevelWindow& w) {
        return w.name == kTitle && w.pid == pid && w.dialog == (owner == BoxOwner::MainWindow);
      },
      kWineStartTimeout);
}

// Whether the pointer shows over the middle of a box.
enum class Pointer { Shown, Hidden };

testing::AssertionResult PointerOverBox(XServer& x, const TopLevelWindow& box, Pointer expected) {
  Input(x).MoveTo(Centre(box.frame));
  const bool as = PollUntil([&] { return x.Cursor().Invisible() == (expected == Pointer::Hidden); }, kDrawTimeout);
  if (as) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the pointer is " << (expected == Pointer::Hidden ? "shown" : "hidden")
                                     << " over the box";
}

// A box comes up with `text` at the start of the program's last line on
// stderr (its carriage return folded to a blank there), the pointer shown
// or hidden over it as the program has it, and goes with Return.
testing::AssertionResult AnswersBox(XServer& x, ProgramUnderTest& program, std::string text, BoxOwner owner,
                                    Pointer pointer) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  const auto box = WaitForBox(x, program, owner);
  if (!box)
    return testing::AssertionFailure() << "no box came up for \"" << text << "\"; stderr:\n" << program.Stderr();
  if (auto shown = PointerOverBox(x, *box, pointer); !shown) return shown << " (\"" << text << "\")";
  const std::string err = program.Stderr(), said = std::string(kTitle) + ": " + text;
  const std::size_t lastLine = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
  if (err.empty() || err.back() != '\n' ||
      err.compare(lastLine == std::string::npos ? 0 : lastLine + 1, said.size(), said) != 0)
    return testing::AssertionFailure() << "a box is up, but stderr's last line is not \"" << said << "\":\n" << err;
  Input(x).KeyTo(box->id, "Return");
  if (!x.WaitUntilGone(box->id, kExitTimeout)) return testing::AssertionFailure() << "the box stayed up after Return";
  return testing::AssertionSuccess();
}

std::string SizeText(ui::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// ---------------------------------------------------------------------------
// On Xorg with the dummy driver, whose mode switches.

// In the 640 x 480 x 16 mode that Wine's DirectDraw sets, Wine shows the
// program's pixels with five bits in each channel: every pixel is checked to
// that precision. (In a window, on Xvfb, they are checked exactly.)
constexpr Match kInWinesMode = Match::Rgb555;

class WineOnXorg : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = XorgDummy::WhyNot()) GTEST_SKIP() << *why;
    xorg_ = std::make_unique<XorgDummy>();
    x_ = std::make_unique<XServer>(XServer::Running{xorg_->DisplayName()});
    ASSERT_EQ(xorg_->CurrentMode(), kDesktop);
  }

  // The display shows `expected` (given for the whole menu window) in its
  // 640 x 480, polled until it does.
  testing::AssertionResult DisplayShows(const RgbImage& expected, Match match = kInWinesMode,
                                        milliseconds timeout = kDrawTimeout) {
    testing::AssertionResult same = testing::AssertionFailure();
    PollUntil([&] { return static_cast<bool>(same = SameImage(x_->Grab(kDisplay), expected.Crop(kDisplay), match)); },
              timeout, milliseconds(50));
    return same;
  }

  bool ModeBecomes(ui::Size mode, milliseconds timeout = kDrawTimeout) {
    return PollUntil([&] { return xorg_->CurrentMode() == mode; }, timeout, milliseconds(5));
  }

  // The program's window once it is up and the display at 640 x 480.
  TopLevelWindow WaitForFullScreen(ProgramUnderTest& program) {
    const TopLevelWindow window = program.WaitForMainWindow(*x_, kWineStartTimeout);
    EXPECT_TRUE(ModeBecomes(kFullScreenSize)) << "still " << SizeText(xorg_->CurrentMode());
    EXPECT_EQ(window.frame.left, 0);
    EXPECT_EQ(window.frame.top, 0);
    return window;
  }

  std::unique_ptr<XorgDummy> xorg_;
  std::unique_ptr<XServer> x_;
  WinePrefix prefix_{TheRunsWine()};
};

TEST_F(WineOnXorg, AWholeVisitAt640By480AndTheDesktopsModeBackAfterEsc) {
  ProgramUnderTest program(x_.get(), prefix_.Starting(WithSilentBrainStorming()));
  const TopLevelWindow window = WaitForFullScreen(program);
  Input input(*x_);
  input.MoveTo({320, 300});

  // The intro: its song, the title picture, then the menu with the first
  // title lit, exactly as its pictures are.
  EXPECT_TRUE(PollUntil([&] { return program.Audio().Audible(); }, kMenuTimeout)) << program.Stderr();
  EXPECT_TRUE(DisplayShows(ExpectedScreen(kWindowSize).Draw("Logo", kWhole).Image(), kInWinesMode, kMenuTimeout))
      << "the title picture";
  EXPECT_TRUE(DisplayShows(ExpectedMenu("Alabaster2"), kInWinesMode, kMenuTimeout)) << "the menu, pixel for pixel";

  // Pointing lights each title on the display.
  for (const TitleRow& row : kTitleTable) {
    input.MoveTo(Inside(row.hotZone));
    EXPECT_TRUE(DisplayShows(ExpectedMenu(row.highlight), kInWinesMode)) << row.hotZone;
  }
  // A click plays its song: Brain Storming's silence takes over from the
  // intro song.
  EXPECT_FALSE(RecentlySilent(program)) << "the intro song plays under the menu";
  input.MoveTo(Inside("BrainStorming1"));
  input.Click(Inside("BrainStorming2"));
  EXPECT_TRUE(PollUntil([&] { return RecentlySilent(program); }, kDrawTimeout)) << "the clicked song did not start";

  // The credits, Esc hides them, Esc again ends.
  input.MoveTo(Inside("Help1"));
  input.Click(Inside("Help2"));
  EXPECT_TRUE(DisplayShows(ExpectedMenu("Help2", Credits::Shown), kInWinesMode)) << "the credits";
  input.KeyTo(window.id, "Escape");
  EXPECT_TRUE(DisplayShows(ExpectedMenu("Help2"), kInWinesMode)) << "the credits hidden";
  EXPECT_EQ(xorg_->CurrentMode(), kFullScreenSize);
  input.KeyTo(window.id, "Escape");
  EXPECT_TRUE(EndsCleanly(program, kWineStartTimeout));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop) << "the program left the display at " << SizeText(xorg_->CurrentMode());
}

// The ways out that leave the menu without the program's own keys and
// buttons, each from the intro. (A process ended from outside, by taskkill
// /f, leaves the display at 640 x 480 under Wine, which gives no mode back
// for a process that is gone; Windows releases the exclusive mode with the
// process.)
enum class WayOut { F10, CloseRequest, EndOfSession };

void PrintTo(WayOut way, std::ostream* out) {
  constexpr const char* kNames[] = {"F10", "CloseRequest", "EndOfSession"};
  *out << kNames[static_cast<int>(way)];
}

class WineWaysOut : public WineOnXorg, public testing::WithParamInterface<WayOut> {};

TEST_P(WineWaysOut, EndTheProgramWithTheDesktopsModeBack) {
  ProgramUnderTest program(x_.get(), prefix_.Starting());
  const TopLevelWindow window = WaitForFullScreen(program);
  ASSERT_TRUE(PollUntil([&] { return program.Audio().Audible(); }, kMenuTimeout)) << program.Stderr();
  switch (GetParam()) {
    case WayOut::F10: Input(*x_).KeyTo(window.id, "F10"); break;
    case WayOut::CloseRequest:
      // What a window manager's close button sends; Wine makes a WM_CLOSE of it.
      x_->SendCloseRequest(window.id);
      break;
    case WayOut::EndOfSession:
      // Wine's own log-off: WM_QUERYENDSESSION, then WM_ENDSESSION.
      prefix_.Run({"wineboot", "--end-session"}, x_->DisplayName(), kWineStartTimeout);
      break;
  }
  EXPECT_TRUE(EndsCleanly(program, kWineStartTimeout));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop)
      << "the program left the display at " << SizeText(xorg_->CurrentMode()) << "; its stderr:\n"
      << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Ways, WineWaysOut, testing::Values(WayOut::F10, WayOut::CloseRequest, WayOut::EndOfSession));

// Alt+Enter through DirectDraw: the desktop's mode restored and the normal
// cooperative level for a window on the desktop, the mode set again on the
// way back; the program's keys in the window as in full screen.

// Where the menu's top-left lies in a window Wine frames itself (no window
// manager runs): searched for near the frame's corner, below its caption.
std::optional<ui::Point> MenuInside(XServer& x, const ui::Rect& frame) {
  const RgbImage menu = ExpectedMenu("").Crop(kDisplay);
  const ui::Rect patch{176, 108, 64, 40};  // the first title's left end
  const RgbImage shown = x.Grab(Intersect(frame, {0, 0, kDesktop.width, kDesktop.height}));
  for (int dy = 0; dy <= 48 && dy + kDisplay.height <= shown.height; ++dy)
    for (int dx = 0; dx <= 16 && dx + kDisplay.width <= shown.width; ++dx)
      if (SameImage(shown.Crop(patch.Offset({dx, dy})), menu.Crop(patch), Match::Rgb565) &&
          SameImage(shown.Crop({dx, dy, kDisplay.width, kDisplay.height}), menu, Match::Rgb565))
        return ui::Point{frame.left + dx, frame.top + dy};
  return std::nullopt;
}

TEST_F(WineOnXorg, AltEnterGoesToAWindowInTheDesktopsModeAndBackTo640By480) {
  ProgramUnderTest program(x_.get(), prefix_.Starting());
  const TopLevelWindow window = WaitForFullScreen(program);
  ASSERT_TRUE(DisplayShows(ExpectedMenu("Alabaster2"), kInWinesMode, kMenuTimeout));
  // The pointer on the background in full screen, and beside the window on
  // the desktop, so that no title is lit whichever the program shows.
  Input(*x_).MoveTo({20, 300});
  ASSERT_TRUE(DisplayShows(ExpectedMenu("")));
  const long pid = program.Process().Pid();
  const auto mainWindow = [&](const TopLevelWindow& w) { return w.name == kTitle && w.pid == pid && !w.dialog; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    Input(*x_).KeyTo(window.id, "alt+Return");
    EXPECT_TRUE(ModeBecomes(kDesktop)) << "still " << SizeText(xorg_->CurrentMode());
    // The window on the desktop: the picture at its own size (twice would
    // not fit 1024 x 768) in a frame, centred, the whole menu unscaled.
    std::optional<ui::Point> menuAt;
    std::optional<TopLevelWindow> framed;
    EXPECT_TRUE(PollUntil(
        [&] {
          framed = x_->WaitForWindow([&](const TopLevelWindow& w) { return mainWindow(w) && w.frame.left > 0; },
                                     kDrawTimeout);
          menuAt = framed ? MenuInside(*x_, framed->frame) : std::nullopt;
          return menuAt.has_value();
        },
        kDrawTimeout))
        << "the window on the desktop does not show the menu";
    if (menuAt) {
      EXPECT_EQ(menuAt->x, (kDesktop.width - kDisplay.width) / 2);
      EXPECT_EQ(menuAt->y, (kDesktop.height - kDisplay.height) / 2);
    }
    Input(*x_).KeyTo(framed ? framed->id : window.id, "alt+Return");
    EXPECT_TRUE(ModeBecomes(kFullScreenSize)) << "still " << SizeText(xorg_->CurrentMode());
    EXPECT_TRUE(
        x_->WaitForWindow([&](const TopLevelWindow& w) { return mainWindow(w) && w.frame.left == 0; }, kDrawTimeout))
        << "not at the display's corner again";
    EXPECT_TRUE(DisplayShows(ExpectedMenu(""))) << "the menu at 640 x 480 again";
  }
  // F10 ends it from the window.
  Input(*x_).KeyTo(window.id, "alt+Return");
  ASSERT_TRUE(ModeBecomes(kDesktop));
  const auto framed =
      x_->WaitForWindow([&](const TopLevelWindow& w) { return mainWindow(w) && w.frame.left > 0; }, kDrawTimeout);
  ASSERT_TRUE(framed);
  Input(*x_).KeyTo(framed->id, "F10");
  EXPECT_TRUE(EndsCleanly(program, kWineStartTimeout));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
}

// Started with --window: the desktop's mode until Alt+Enter, which sets up
// DirectDraw's full screen for the first time over the window.
// Not yet passing: on Xorg (not on Xvfb) Wine shows this window black, and
// the display after Alt+Enter too; run it with --gtest_also_run_disabled_tests.
TEST_F(WineOnXorg, DISABLED_StartedInAWindowAltEnterTakes640By480WithTheMenuOnIt) {
  ProgramOptions options = prefix_.Starting();
  options.arguments = {"--window"};
  ProgramUnderTest program(x_.get(), options);
  const long pid = program.Process().Pid();
  const auto mainWindow = [&](const TopLevelWindow& w) { return w.name == kTitle && w.pid == pid && !w.dialog; };
  std::optional<TopLevelWindow> framed = x_->WaitForWindow(mainWindow, kWineStartTimeout);
  ASSERT_TRUE(framed) << program.Stderr();
  EXPECT_TRUE(PollUntil(
      [&] {
        framed = x_->WaitForWindow(mainWindow, kDrawTimeout);
        if (!framed) return false;
        // Onto the window's left edge, away from the titles: nothing lit.
        Input(*x_).MoveTo({framed->frame.left + 40, framed->frame.top + framed->frame.height / 2});
        return MenuInside(*x_, framed->frame).has_value();
      },
      kMenuTimeout))
      << "the menu in the window on the desktop";
  ASSERT_TRUE(framed);
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
  Input(*x_).KeyTo(framed->id, "alt+Return");
  EXPECT_TRUE(ModeBecomes(kFullScreenSize)) << "still " << SizeText(xorg_->CurrentMode());
  EXPECT_TRUE(DisplayShows(ExpectedMenu(""))) << "the menu at 640 x 480";
  Input(*x_).KeyTo(framed->id, "Escape");
  EXPECT_TRUE(EndsCleanly(program, kWineStartTimeout));
  EXPECT_EQ(xorg_->CurrentMode(), kDesktop);
}

// ---------------------------------------------------------------------------
// On Xvfb, whose one mode is the desktop's: Wine's SetDisplayMode answers
// that it cannot.

// Both boxes of the failed full screen, in turn. The main window is still
// hidden, and so is the pointer (the intro hides it before the full screen
// is tried): the boxes have no owner, and the pointer stays hidden over them.
testing::AssertionResult AnswersTheFullScreensBoxes(XServer& x, ProgramUnderTest& program) {
  if (auto first = AnswersBox(x, program, kFullScreenFailedMessage, BoxOwner::None, Pointer::Hidden); !first)
    return first;
  return AnswersBox(x, program, DirectDrawFailureText(0x80004001), BoxOwner::None, Pointer::Hidden);
}

TEST(WineOnXvfb, AFailedFullScreenShowsBothBoxesThenTheMenuInAWindowWithItsMusic) {
  XServer x(kDesktop);
  WinePrefix prefix(TheRunsWine());
  ProgramUnderTest program(&x, prefix.Starting(WithSilentBrainStorming()));
  EXPECT_TRUE(AnswersTheFullScreensBoxes(x, program));

  const TopLevelWindow window = program.WaitForMainWindow(x);
  EXPECT_EQ(window.frame, (ui::Rect{175, 125, 674, 518})) << "centred on the 1024 x 768 desktop";
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Exact, kMenuTimeout));
  EXPECT_TRUE(program.Audio().Audible()) << "the intro song plays";
  Input input(x);
  input.MoveTo(OnScreen(window, Inside("BrainStorming1")));
  input.Click(OnScreen(window, Inside("BrainStorming2")));
  EXPECT_TRUE(PollUntil([&] { return RecentlySilent(program); }, kDrawTimeout)) << "the clicked song did not start";
  input.KeyTo(window.id, "Escape");
  EXPECT_TRUE(EndsCleanly(program, kWineStartTimeout));
}

// A click on a title of the menu while the window is not active is a click
// on the menu too: the one that activates the window plays its song.
TEST(WineOnXvfb, TheClickThatActivatesTheWindowPlaysItsSong) {
  XServer x(kDesktop);
  WinePrefix prefix(TheRunsWine());
  ProgramUnderTest program(&x, prefix.Starting(WithSilentBrainStorming()));
  ASSERT_TRUE(AnswersTheFullScreensBoxes(x, program));
  const TopLevelWindow window = program.WaitForMainWindow(x);
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
  ASSERT_TRUE(PollUntil([&] { return program.Audio().Audible(); }, kDrawTimeout)) << "the intro song plays";

  // The keyboard goes nowhere, as when another program takes it: Wine then
  // makes the desktop its active window. Nothing of the program shows that
  // it has taken this in, so the click waits a while; should Wine be slower,
  // the window is still active and the click proves less, but never fails.
  // (Wine hands SDL the activating click in any case, so this guards the
  // path; on Windows it is SDL's click-through setting that lets it pass.)
  x.Focus(0);
  ASSERT_EQ(x.FocusedWindow(), 0U);
  std::this_thread::sleep_for(milliseconds(1000));

  Input input(x);
  input.MoveTo(OnScreen(window, Inside("BrainStorming1")));
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("BrainStorming2"), Match::Rgb565)) << "the title lights";
  // A hand holds the button for a moment: Windows sees it down as it
  // activates the window.
  input.MoveTo(OnScreen(window, Inside("BrainStorming2")));
  const auto button = [&](const char* action) {
    LaunchOptions xdotool;
    xdotool.argv = {"xdotool", action, "1"};
    xdotool.environment.Set("DISPLAY", x.DisplayName());
    RunTool(xdotool, kExitTimeout);
  };
  button("mousedown");
  std::this_thread::sleep_for(milliseconds(300));
  button("mouseup");
  EXPECT_TRUE(PollUntil([&] { return RecentlySilent(program); }, kDrawTimeout))
      << "the click that activated the window did not start its song";
  input.KeyTo(window.id, "Escape");
  EXPECT_TRUE(EndsCleanly(program, kWineStartTimeout));
}

// The refusals at the start: the message, the same line on stderr, exit 1.
struct WineRefusal {
  const char* name;
  int pixelsPerInch;        // Wine's LogPixels; 0 leaves it at 96
  const char* removedSong;  // nullptr: every song is there
  const char* message;
};

void PrintTo(const WineRefusal& row, std::ostream* out) { *out << row.name; }

class WineRefusals : public testing::TestWithParam<WineRefusal> {};

TEST_P(WineRefusals, ShowTheirMessageAndEndWithExitCodeOne) {
  XServer x;
  WinePrefix prefix(TheRunsWine());
  if (GetParam().pixelsPerInch != 0) prefix.SetPixelsPerInch(GetParam().pixelsPerInch);
  ProgramUnderTest program(&x, prefix.Starting(Preparing([](const std::filesystem::path& folder) {
    if (GetParam().removedSong != nullptr) std::filesystem::remove(folder / "MUSICDAT" / GetParam().removedSong);
  })));
  EXPECT_TRUE(AnswersBox(x, program, GetParam().message, BoxOwner::None, Pointer::Shown));
  EXPECT_TRUE(EndsWith(program, 1, kWineStartTimeout));
  EXPECT_TRUE(program.Audio().Silent());
}

INSTANTIATE_TEST_SUITE_P(Cases, WineRefusals,
                         testing::Values(WineRefusal{"ASongMissing", 0, "yeah.xm", "Songy nebyly nalezeny!"},
                                         WineRefusal{"MoreThan100PixelsPerInch", 120, nullptr,
                                                     "Nesprávné dpi. Doporučeno je dpi 96 (malé fonty)."}));

// An argument the program does not take: a box with the line that stderr
// has too, for a program started from Explorer has no stderr to read; exit
// code 2, and no window.
TEST(WineStart, AnArgumentItDoesNotTakeShowsABoxAndEndsWithExitCodeTwo) {
  XServer x;
  WinePrefix prefix(TheRunsWine());
  ProgramOptions options = prefix.Starting();
  options.command.push_back("C:\\songs\\dropped.xm");
  ProgramUnderTest program(&x, options);
  const auto box = WaitForBox(x, program, BoxOwner::None);
  ASSERT_TRUE(box) << "no box came up; stderr:\n" << program.Stderr();
  EXPECT_NE(program.Stderr().find("ombrel99: unknown argument \"C:\\songs\\dropped.xm\""), std::string::npos)
      << program.Stderr();
  Input(x).KeyTo(box->id, "Return");
  EXPECT_TRUE(EndsWith(program, 2, kWineStartTimeout));
  EXPECT_TRUE(program.Audio().Silent());
}

// Without a display Wine cannot make the program's window: the start fails
// with exit code 1 and a line in Windows' terms, not X11's. (Its box would
// come up on a display; there is none to show it here.)
TEST(WineStart, AStartThatFailsEndsWithExitCodeOneInWindowsTerms) {
  WinePrefix prefix(TheRunsWine());
  ProgramUnderTest program(nullptr, prefix.Starting());
  EXPECT_TRUE(EndsWith(program, 1, kWineStartTimeout));
  const std::string err = program.Stderr();
  EXPECT_NE(err.find("ombrel99: Cannot create the window: "), std::string::npos) << err;
  EXPECT_EQ(err.find("X11"), std::string::npos) << err;
  EXPECT_EQ(err.find("DISPLAY"), std::string::npos) << err;
}

// The Windows layer's unit tests that need a box on a display.
TEST(WineUnitTests, TheMessageBoxTestsPassOnADisplay) {
  XServer x;
  WinePrefix prefix(TheRunsWine());
  ProgramUnderTest tests(&x, prefix.Starting({}, OMBREL_WINDOWS_DISPLAY_TESTS));
  EXPECT_TRUE(EndsWith(tests, 0, kWineStartTimeout));
}

}  // namespace
}  // namespace ombrel::e2e
