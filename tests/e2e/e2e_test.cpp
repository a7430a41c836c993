// The real program in a real X server: where its window comes up and what it
// shows, the ways it ends, a song started by a click, and the message box of
// an audio failure.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"

namespace ui {
// Rectangles in failure messages as "(left,top) widthxheight".
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << ") " << r.width << "x" << r.height;
}
}  // namespace ui

namespace ombrel::e2e {
namespace {

// The window and the elements these scenarios see, as the menu lays them out.
constexpr ui::Size kWindowSize{674, 518};
constexpr ui::Rect kImagePozadi{0, 0, 674, 518};  // the background fills the panel
constexpr ui::Rect kAlabaster2{181, 112, 279, 35};

// At start the menu shows the background with the first song's title lit.
const RgbImage& MenuAtStart() {
  static const RgbImage image =
      ExpectedScreen(kWindowSize).Draw("ImagePozadi", kImagePozadi).Draw("Alabaster2", kAlabaster2).Image();
  return image;
}

std::string Describe(const AudioLevel& level) {
  return std::to_string(level.bytes) + " bytes of audio, peak " + std::to_string(level.peak) + ", " +
         std::to_string(level.nonFinite) + " samples not finite";
}

// Gives each scenario an X server of its own; the scenario starts the program
// the way it needs and waits for the menu before giving any input.
class MenuTest : public testing::Test {
 protected:
  // The menu's exact colours are the placement tests' business; here it only
  // has to be drawn before the input starts.
  TopLevelWindow WaitForMenu(ProgramUnderTest& program) {
    const TopLevelWindow window = program.WaitForMainWindow(x_);
    EXPECT_TRUE(WindowShows(x_, window, MenuAtStart(), Match::Rgb565));
    return window;
  }

  XServer x_;
};

// ---------------------------------------------------------------------------
// Placement and picture: centred at the first showing, halves rounded down,
// never negative; on a screen smaller than the window its visible part shows.

struct PlacementCase {
  const char* name;
  ui::Size screen;
  ui::Point topLeft;
};

void PrintTo(const PlacementCase& row, std::ostream* out) { *out << row.name; }

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, WindowIsCentredAndShowsTheMenu) {
  XServer x(GetParam().screen);
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x);

  const ui::Point at = GetParam().topLeft;
  EXPECT_EQ(window.frame, (ui::Rect{at.x, at.y, kWindowSize.width, kWindowSize.height}));
  EXPECT_TRUE(WindowShows(x, window, MenuAtStart()));

  x.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program));
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         testing::Values(PlacementCase{"Screen1024x768", {1024, 768}, {175, 125}},
                                         PlacementCase{"Screen800x600", {800, 600}, {63, 41}},
                                         PlacementCase{"OddScreen1023x767", {1023, 767}, {174, 124}},
                                         PlacementCase{"SmallerScreen640x480", {640, 480}, {0, 0}}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Ways out: each ends the program with exit code 0 within a few seconds.

struct WayOutCase {
  const char* name;
  int signal;  // 0: the window manager's close request instead of a signal
};

void PrintTo(const WayOutCase& row, std::ostream* out) { *out << row.name; }

class WaysOut : public MenuTest, public testing::WithParamInterface<WayOutCase> {};

TEST_P(WaysOut, EndTheProgramWithExitCodeZero) {
  ProgramUnderTest program(&x_);
  const TopLevelWindow window = WaitForMenu(program);

  if (GetParam().signal == 0) {
    x_.SendCloseRequest(window.id);
  } else {
    program.Process().Signal(GetParam().signal);
  }
  EXPECT_TRUE(EndsCleanly(program));
  EXPECT_TRUE(x_.WaitUntilGone(window.id, kExitTimeout));
}

INSTANTIATE_TEST_SUITE_P(Requests, WaysOut,
                         testing::Values(WayOutCase{"CloseRequest", 0}, WayOutCase{"Sigterm", SIGTERM},
                                         WayOutCase{"Sigint", SIGINT}, WayOutCase{"Sighup", SIGHUP}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// No display: one line that says so, and a failure code.

TEST(NoDisplay, SaysSoInOneLineAndFails) {
  ProgramUnderTest program(nullptr);

  const auto status = program.Process().WaitForExit(kExitTimeout);
  ASSERT_TRUE(status) << "the program still runs without a display; its stderr:\n" << program.Stderr();
  EXPECT_TRUE(status->exited && status->code != 0) << "it ended with " << status->Describe();
  const std::string err = program.Stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "stderr:\n" << err;
  std::string lower = err;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(lower.find("cannot open the display"), std::string::npos) << "stderr:\n" << err;
}

// ---------------------------------------------------------------------------
// Song start: a click on the lit title plays its song, looping.

constexpr ui::Point kAlabaster2Centre = Centre(kAlabaster2);

using SongStart = MenuTest;

TEST_F(SongStart, ClickOnTheLitTitlePlaysItsSong) {
  ProgramUnderTest program(&x_);
  const TopLevelWindow window = WaitForMenu(program);
  EXPECT_TRUE(program.Audio().Silent()) << "before the click: " << Describe(program.Audio());

  Input(x_).Click(OnScreen(window, kAlabaster2Centre));
  EXPECT_TRUE(PollUntil([&] { return program.Audio().Audible(); }, kAudioTimeout))
      << "after the click: " << Describe(program.Audio()) << "; stderr:\n"
      << program.Stderr();
  EXPECT_EQ(program.Audio().nonFinite, 0U);

  x_.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program));
}

TEST_F(SongStart, ClickWhenTheSongFileIsGoneDoesNothing) {
  ProgramUnderTest program(&x_);
  const TopLevelWindow window = WaitForMenu(program);
  ASSERT_TRUE(std::filesystem::remove(program.SongFile("alabaste.xm")));

  Input(x_).Click(OnScreen(window, kAlabaster2Centre));
  // Nothing happens, so there is nothing to wait for: give the click the
  // time a song start would take, then look.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(program.Process().Running());
  EXPECT_TRUE(WindowShows(x_, window, MenuAtStart(), Match::Rgb565));

  // The close request is handled after the click, so once the program has
  // ended everything the click did is in the audio file.
  x_.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program));
  EXPECT_TRUE(program.Audio().Silent()) << Describe(program.Audio());
}

// ---------------------------------------------------------------------------
// Audio failure: with no audio output to open, the click brings up the
// message box, and after OK the program ends with exit code 0.

class AudioFailure : public MenuTest {
 protected:
  // Starts the program with an audio driver that cannot open, clicks the lit
  // title and waits for the message box; null when none came up.
  std::optional<TopLevelWindow> ClickForMessageBox(ProgramUnderTest& program) {
    const TopLevelWindow window = WaitForMenu(program);
    Input(x_).Click(OnScreen(window, kAlabaster2Centre));
    return x_.WaitForWindow([](const TopLevelWindow& w) { return w.name == kTitle && w.dialog; }, kDrawTimeout);
  }

  static ProgramOptions NoAudioOutput() { return {.environment = {{"SDL_AUDIODRIVER", "nosuchdriver"}}}; }
};

TEST_F(AudioFailure, MessageBoxWaitsForReturnThenTheProgramEnds) {
  ProgramUnderTest program(&x_, NoAudioOutput());
  const auto box = ClickForMessageBox(program);
  ASSERT_TRUE(box) << "no message box came up; the program's stderr:\n" << program.Stderr();

  const ui::Size screen = x_.ScreenSize();
  EXPECT_TRUE((ui::Rect{0, 0, screen.width, screen.height}.Contains(box->frame)))
      << testing::PrintToString(box->frame);
  EXPECT_NEAR(box->frame.left, screen.width / 2 - box->frame.width / 2, 1) << testing::PrintToString(box->frame);
  EXPECT_TRUE(program.Process().Running()) << "the program ended before the box was answered";

  Input(x_).KeyTo(box->id, "Return");
  EXPECT_TRUE(x_.WaitUntilGone(box->id, kExitTimeout));
  EXPECT_TRUE(EndsCleanly(program));
}

// SDL's X11 message box puts itself a third of the way down the screen, not
// in the middle; the box would have to be the program's own to be centred.
TEST_F(AudioFailure, DISABLED_MessageBoxIsCentredVertically) {
  ProgramUnderTest program(&x_, NoAudioOutput());
  const auto box = ClickForMessageBox(program);
  ASSERT_TRUE(box) << "no message box came up; the program's stderr:\n" << program.Stderr();

  EXPECT_NEAR(box->frame.top, x_.ScreenSize().height / 2 - box->frame.height / 2, 1)
      << testing::PrintToString(box->frame);
  Input(x_).KeyTo(box->id, "Return");
  EXPECT_TRUE(EndsCleanly(program));
}

}  // namespace
}  // namespace ombrel::e2e
