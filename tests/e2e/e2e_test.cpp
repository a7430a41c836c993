// The real program in a real X server: where its window comes up and what it
// shows, the ways it ends, a song started by a click, and the message box of
// an audio failure with its fallbacks.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "testing/e2e_harness.h"
#include "testing/print_geometry.h"
#include "testing/xm_fixture.h"
#include "ui/dialog_layout.h"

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
// the way it needs and waits for the menu, after the intro, before giving any
// input.
class MenuTest : public testing::Test {
 protected:
  // The menu's exact colours are the placement tests' business; here it only
  // has to be drawn before the input starts.
  TopLevelWindow WaitForMenu(ProgramUnderTest& program) {
    const TopLevelWindow window = program.WaitForMainWindow(x_);
    EXPECT_TRUE(WindowShows(x_, window, MenuAtStart(), Match::Rgb565, kMenuTimeout));
    return window;
  }

  XServer x_;
};

// ---------------------------------------------------------------------------
// Placement and picture. On a display that offers 640 x 480 the window fills
// it from the corner and the strip beyond lies off the screen; on any other
// the program says that full screen failed, then runs centred on the
// desktop, halves rounded down, with the intro, the menu and the music as in
// full screen.

TEST(Placement, InFullScreenTheWindowFillsTheDisplayFromItsCorner) {
  XServer x(kFullScreenSize);
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x);
  EXPECT_EQ(window.frame.left, 0);
  EXPECT_EQ(window.frame.top, 0);
  EXPECT_TRUE(WindowShows(x, window, MenuAtStart(), Match::Exact, kMenuTimeout));
  EXPECT_TRUE(program.Audio().Audible()) << Describe(program.Audio());
  EXPECT_EQ(program.Stderr().find("DirectDraw"), std::string::npos) << program.Stderr();

  x.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program));
}

struct PlacementCase {
  const char* name;
  ui::Size screen;
  ui::Point topLeft;
};

void PrintTo(const PlacementCase& row, std::ostream* out) { *out << row.name; }

class WithoutTheMode : public testing::TestWithParam<PlacementCase> {};

TEST_P(WithoutTheMode, BothBoxesInTurnThenTheWindowCentredWithTheMenuAndMusic) {
  XServer x(GetParam().screen);
  ProgramUnderTest program(&x);
  ASSERT_TRUE(AnswersTheFullScreenFailure(x, program));
  const TopLevelWindow window = program.WaitForMainWindow(x);

  const ui::Point at = GetParam().topLeft;
  EXPECT_EQ(window.frame, (ui::Rect{at.x, at.y, kWindowSize.width, kWindowSize.height}));
  EXPECT_TRUE(WindowShows(x, window, MenuAtStart(), Match::Exact, kMenuTimeout));
  EXPECT_TRUE(program.Audio().Audible()) << "the intro song plays under the menu: " << Describe(program.Audio());

  x.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program)) << "the failed set-up is reported in its boxes, not in the exit code";
}

INSTANTIATE_TEST_SUITE_P(Screens, WithoutTheMode,
                         testing::Values(PlacementCase{"Screen1024x768", {1024, 768}, {175, 125}},
                                         PlacementCase{"Screen800x600", {800, 600}, {63, 41}},
                                         PlacementCase{"OddScreen1023x767", {1023, 767}, {174, 124}}),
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

// The intro song replaced by one that plays silence, so that the menu comes
// up silent and what a click starts can be heard.
ProgramOptions SilentIntroSong() {
  return Preparing([](const std::filesystem::path& folder) {
    test::WriteBytes(folder / "MUSICDAT" / "intros.xm", test::MakeFixtureXm({.volume = 0}));
  });
}

using SongStart = MenuTest;

TEST_F(SongStart, ClickOnTheLitTitlePlaysItsSong) {
  ProgramUnderTest program(&x_, SilentIntroSong());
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
  ProgramUnderTest program(&x_, SilentIntroSong());
  const TopLevelWindow window = WaitForMenu(program);
  ASSERT_TRUE(std::filesystem::remove(program.SongFile("alabaste.xm")));

  Input(x_).Click(OnScreen(window, kAlabaster2Centre));
  // Nothing happens, so the test waits for something that happens after
  // the click: the menu's corner drawn again once another window uncovered it.
  EXPECT_TRUE(DrawsAgainWhatWasUncovered(x_, window, kMenuCorner, MenuAtStart()));
  EXPECT_TRUE(program.Process().Running());
  EXPECT_TRUE(WindowShows(x_, window, MenuAtStart(), Match::Rgb565));

  // The close request is handled after the click, so once the program has
  // ended everything the click did is in the audio file.
  x_.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program));
  EXPECT_TRUE(program.Audio().Silent()) << Describe(program.Audio());
}

// ---------------------------------------------------------------------------
// Audio failure: a click on a title whose song file is damaged brings up the
// program's own message box over the menu, and after OK the program ends with
// exit code 1.

// The first song's file holds no module; the start-up looks only for its
// presence, so the failure comes when it is clicked.
ProgramOptions DamagedFirstSong() {
  return Preparing([](const std::filesystem::path& folder) {
    std::ofstream(folder / "MUSICDAT" / "alabaste.xm") << "this is no module";
  });
}

// Waits for the menu, clicks the lit title and waits for the message box;
// null when none came up.
std::optional<TopLevelWindow> ClickForMessageBox(XServer& x, ProgramUnderTest& program,
                                                 TopLevelWindow* mainWindow = nullptr) {
  if (x.ScreenSize() != kFullScreenSize) {
    EXPECT_TRUE(AnswersTheFullScreenFailure(x, program));
  }
  const TopLevelWindow window = program.WaitForMainWindow(x);
  EXPECT_TRUE(WindowShows(x, window, MenuAtStart(), Match::Rgb565, kMenuTimeout));
  if (mainWindow != nullptr) *mainWindow = window;
  Input(x).Click(OnScreen(window, kAlabaster2Centre));
  return x.WaitForWindow([](const TopLevelWindow& w) { return w.name == kTitle && w.dialog; }, kDrawTimeout);
}

// The message box's distances at the test server's 96 dots per inch.
const ui::DialogMetrics kBoxMetrics = ui::DialogMetrics::ForResolution(96, ui::DialogIcon::None);

// The OK button, centred at the bottom of the box.
ui::Point OkButtonCentre(const TopLevelWindow& box) {
  return {box.frame.left + box.frame.width / 2,
          box.frame.top + box.frame.height - kBoxMetrics.margin - kBoxMetrics.button.height / 2};
}

// Text is drawn: pixels much darker than the box's grey where the lines go,
// between the margins and above the button.
int DarkPixelsInTextArea(XServer& x, const TopLevelWindow& box) {
  const int textBottom = box.frame.height - kBoxMetrics.margin - kBoxMetrics.button.height - kBoxMetrics.buttonGap;
  const RgbImage text = x.Grab({box.frame.left + kBoxMetrics.margin, box.frame.top + kBoxMetrics.margin,
                                box.frame.width - 2 * kBoxMetrics.margin, textBottom - kBoxMetrics.margin});
  return static_cast<int>(std::count_if(text.pixels.begin(), text.pixels.end(),
                                        [](ui::Rgb888 p) { return p.r < 0x60 && p.g < 0x60 && p.b < 0x60; }));
}

struct BoxScreenCase {
  const char* name;
  ui::Size screen;
};

void PrintTo(const BoxScreenCase& row, std::ostream* out) { *out << row.name; }

class AudioFailureBox : public testing::TestWithParam<BoxScreenCase> {};

TEST_P(AudioFailureBox, IsCentredNarrowReadableAndHasTheKeyboard) {
  XServer x(GetParam().screen);
  ProgramUnderTest program(&x, DamagedFirstSong());
  const auto box = ClickForMessageBox(x, program);
  ASSERT_TRUE(box) << "no message box came up; the program's stderr:\n" << program.Stderr();

  const ui::Size screen = x.ScreenSize();
  EXPECT_EQ(box->name, kTitle);
  EXPECT_EQ(box->pid, program.Process().Pid());
  EXPECT_EQ(box->frame.left, screen.width / 2 - box->frame.width / 2) << testing::PrintToString(box->frame);
  EXPECT_EQ(box->frame.top, screen.height / 2 - box->frame.height / 2) << testing::PrintToString(box->frame);
  EXPECT_LE(box->frame.width, screen.width / 2 + 2 * kBoxMetrics.margin) << testing::PrintToString(box->frame);
  // The audio error is wider than half of any of these screens: it is broken
  // into two lines at least.
  EXPECT_GE(box->frame.height, 2 * kBoxMetrics.margin + kBoxMetrics.buttonGap + kBoxMetrics.button.height + 2 * 12)
      << testing::PrintToString(box->frame);
  // Calm: the box's own ground is a light, even grey.
  const ui::Rgb888 g = x.Grab({box->frame.left + 1, box->frame.top + 1, 1, 1}).At(0, 0);
  EXPECT_TRUE(std::min({g.r, g.g, g.b}) >= 0xD0 && std::max({g.r, g.g, g.b}) - std::min({g.r, g.g, g.b}) <= 8)
      << "the ground is " << int{g.r} << "," << int{g.g} << "," << int{g.b};
  int dark = 0;
  EXPECT_TRUE(PollUntil([&] { return (dark = DarkPixelsInTextArea(x, *box)) > 300; }, kDrawTimeout))
      << dark << " dark pixels where the text goes";
  EXPECT_TRUE(PollUntil([&] { return x.FocusedWindow() == box->id; }, kDrawTimeout))
      << "the box did not take the keyboard; it went to " << x.FocusedWindow();
  EXPECT_TRUE(program.Process().Running()) << "the program ended before the box was answered";

  Input(x).Key("Return");
  EXPECT_TRUE(x.WaitUntilGone(box->id, kExitTimeout));
  EXPECT_TRUE(EndsWith(program, 1));
}

// In full screen, and on desktops without the mode where the program runs
// in a window after its start.
INSTANTIATE_TEST_SUITE_P(Screens, AudioFailureBox,
                         testing::Values(BoxScreenCase{"FullScreen640x480", {640, 480}},
                                         BoxScreenCase{"Desktop1024x768", {1024, 768}},
                                         BoxScreenCase{"OddDesktop1023x767", {1023, 767}}),
                         [](const auto& row) { return std::string(row.param.name); });

// Every way of answering the box closes it, and the program goes on to end.
enum class Answer { Key, ClickOnOk, CloseRequest, Destroyed, EndNotice };

struct AnswerCase {
  const char* name;
  Answer answer;
  const char* key = "";  // for Answer::Key, to the window that has the keyboard
};

void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }

class AnsweringTheBox : public MenuTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnsweringTheBox, ClosesItAndTheProgramEnds) {
  ProgramUnderTest program(&x_, DamagedFirstSong());
  const auto box = ClickForMessageBox(x_, program);
  ASSERT_TRUE(box) << "no message box came up; the program's stderr:\n" << program.Stderr();
  ASSERT_TRUE(PollUntil([&] { return x_.FocusedWindow() == box->id; }, kDrawTimeout));

  switch (GetParam().answer) {
    case Answer::Key: Input(x_).Key(GetParam().key); break;
    case Answer::ClickOnOk: Input(x_).Click(OkButtonCentre(*box)); break;
    case Answer::CloseRequest: x_.SendCloseRequest(box->id); break;
    case Answer::Destroyed: x_.DestroyWindow(box->id); break;
    case Answer::EndNotice: program.Process().Signal(SIGTERM); break;
  }
  EXPECT_TRUE(x_.WaitUntilGone(box->id, kExitTimeout)) << "the box is still up";
  // The failure was reported, whatever answered the box.
  EXPECT_TRUE(EndsWith(program, 1));
  EXPECT_NE(program.Stderr().find("Ombrel '99: MIDAS error: The song file"), std::string::npos) << "stderr:\n"
                                                                                                << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnsweringTheBox,
    testing::Values(AnswerCase{"Return", Answer::Key, "Return"}, AnswerCase{"KeypadEnter", Answer::Key, "KP_Enter"},
                    AnswerCase{"Escape", Answer::Key, "Escape"}, AnswerCase{"Space", Answer::Key, "space"},
                    AnswerCase{"ClickOnOk", Answer::ClickOnOk}, AnswerCase{"CloseRequest", Answer::CloseRequest},
                    AnswerCase{"DestroyedByAnotherProgram", Answer::Destroyed},
                    AnswerCase{"EndNotice", Answer::EndNotice}),
    [](const auto& row) { return std::string(row.param.name); });

using MessageBox = MenuTest;

TEST_F(MessageBox, KeysThatDoNotAnswerItAndClicksBesideOkLeaveItUp) {
  ProgramUnderTest program(&x_, DamagedFirstSong());
  TopLevelWindow window;
  const auto box = ClickForMessageBox(x_, program, &window);
  ASSERT_TRUE(box) << "no message box came up; the program's stderr:\n" << program.Stderr();
  ASSERT_TRUE(PollUntil([&] { return x_.FocusedWindow() == box->id; }, kDrawTimeout));

  Input input(x_);
  input.Key("a");
  input.Click({box->frame.left + 3, box->frame.top + 3});  // the box, beside the button
  // A window manager gives a clicked window the keyboard; the box takes it
  // back, so that the answer by keyboard still reaches it.
  x_.Focus(window.id);
  input.Click(OnScreen(window, {320, 165}));  // the next title of the menu
  input.Click(OnScreen(window, {40, 40}));    // the menu's background
  EXPECT_TRUE(DrawsAgainWhatWasUncovered(x_, window, kMenuCorner, MenuAtStart()));
  EXPECT_TRUE(program.Process().Running());
  EXPECT_TRUE(x_.WaitForWindow([&](const TopLevelWindow& w) { return w.id == box->id; }, kDrawTimeout))
      << "the box went";
  EXPECT_TRUE(PollUntil([&] { return x_.FocusedWindow() == box->id; }, kDrawTimeout))
      << "the keyboard went to " << x_.FocusedWindow() << ", not to the box " << box->id;

  Input(x_).Key("Return");
  EXPECT_TRUE(x_.WaitUntilGone(box->id, kExitTimeout));
  EXPECT_TRUE(EndsWith(program, 1));
}

TEST_F(MessageBox, TheMainWindowIsRedrawnBehindIt) {
  ProgramUnderTest program(&x_, DamagedFirstSong());
  TopLevelWindow window;
  const auto box = ClickForMessageBox(x_, program, &window);
  ASSERT_TRUE(box) << "no message box came up; the program's stderr:\n" << program.Stderr();

  // Another window comes and goes over the menu's top-left corner, away from
  // the box; the menu must show there again.
  ASSERT_TRUE(ui::Intersect(kMenuCorner.Offset({window.frame.left, window.frame.top}), box->frame).IsEmpty())
      << "the corner lies under the box";
  EXPECT_TRUE(DrawsAgainWhatWasUncovered(x_, window, kMenuCorner, MenuAtStart()));

  Input(x_).Key("Return");
  EXPECT_TRUE(EndsWith(program, 1));
}

// ---------------------------------------------------------------------------
// Fallbacks: without a font for its own box the program uses SDL's message
// box, and without that it writes the message on stderr; the message is
// never lost and the program still ends cleanly.

// A fontconfig set-up that knows no fonts at all.
ProgramOptions DamagedSongAndNoFonts(const XServer& x) {
  const std::filesystem::path config = x.Folder() / "no-fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  ProgramOptions options = DamagedFirstSong();
  options.environment["FONTCONFIG_FILE"] = config.string();
  return options;
}

TEST(Fallback, WithoutAFontSdlsBoxShowsTheTextBrokenToFitTheScreen) {
  XServer x(kFullScreenSize, CoreFonts::Scalable);
  ProgramUnderTest program(&x, DamagedSongAndNoFonts(x));
  const auto box = ClickForMessageBox(x, program);
  ASSERT_TRUE(box) << "no message box came up; the program's stderr:\n" << program.Stderr();
  EXPECT_TRUE((ui::Rect{0, 0, 640, 480}.Contains(box->frame))) << testing::PrintToString(box->frame);

  Input(x).KeyTo(box->id, "Return");
  EXPECT_TRUE(x.WaitUntilGone(box->id, kExitTimeout));
  EXPECT_TRUE(EndsWith(program, 1));
}

TEST(Fallback, WithoutAnyBoxTheMessageGoesToStderr) {
  XServer x;  // no core font either, so SDL's box cannot open
  ProgramOptions options = DamagedSongAndNoFonts(x);
  // Nor can SDL's other box, which runs zenity where it is installed (as on
  // GNOME desktops, and beside mutter for the Wayland tests): a PATH that
  // finds no program at all.
  const std::filesystem::path noPrograms = x.Folder() / "no-programs";
  std::filesystem::create_directory(noPrograms);
  options.environment["PATH"] = noPrograms.string();
  ProgramUnderTest program(&x, options);
  const TopLevelWindow window = program.WaitForMainWindow(x);
  ASSERT_TRUE(WindowShows(x, window, MenuAtStart(), Match::Rgb565, kMenuTimeout));
  Input(x).Click(OnScreen(window, kAlabaster2Centre));

  EXPECT_TRUE(EndsWith(program, 1));
  EXPECT_NE(program.Stderr().find(std::string(kTitle) + ": MIDAS error: "), std::string::npos) << "stderr:\n"
                                                                                               << program.Stderr();
}

}  // namespace
}  // namespace ombrel::e2e
