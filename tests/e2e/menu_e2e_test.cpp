// The menu as a user meets it, in a real window on a real X server with the
// real intro second: the start-up refusals, the intro, the pointer, the
// highlighting, the credits and the keys, and every way out with its exit
// code; some scenarios under a real window manager as well.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "playback/playback.h"
#include "screen/element_table.h"
#include "testing/e2e_harness.h"
#include "testing/expected_menu.h"
#include "testing/print_geometry.h"
#include "testing/xm_fixture.h"
#include "ui/dialog_layout.h"
#include "ui/resource_formats.h"

namespace ombrel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr ui::Size kWindowSize{674, 518};
constexpr ui::Rect kWhole{0, 0, 674, 518};

const RgbImage& Black() {
  static const RgbImage image = ExpectedScreen(kWindowSize).Image();
  return image;
}

const RgbImage& TitlePicture() {
  static const RgbImage image = ExpectedScreen(kWindowSize).Draw("Logo", kWhole).Image();
  return image;
}

ui::Point Inside(std::string_view element) { return Centre(ElementRect(element)); }

// The menu pointer as the server should show it: KURZOR2's white arrow with
// its black outline, everything else transparent.
testing::AssertionResult ShowsTheMenuPointer(const CursorImage& cursor) {
  std::ifstream in(std::filesystem::path(OMBREL_SOURCE_DIR) / "assets" / "KURZOR2.cur", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ui::CursorShape shape = ui::ReadCur(std::as_bytes(std::span(bytes.data(), bytes.size())));
  if (cursor.width != shape.width || cursor.height != shape.height || cursor.hotX != shape.hotX ||
      cursor.hotY != shape.hotY)
    return testing::AssertionFailure() << "the pointer is " << cursor.width << "x" << cursor.height
                                       << " with its hot spot at " << cursor.hotX << "," << cursor.hotY;
  int wrong = 0;
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      const std::uint32_t p = cursor.argb[static_cast<std::size_t>(y * cursor.width + x)];
      const bool transparent = shape.AndBit(x, y);
      const std::uint32_t expected = transparent ? 0 : (shape.XorBit(x, y) ? 0xFFFFFFFFU : 0xFF000000U);
      if ((transparent ? (p >> 24) != 0 : p != expected) && wrong++ < 3)
        std::fprintf(stderr, "pointer pixel (%d,%d) is %08x\n", x, y, p);
    }
  }
  if (wrong > 0) return testing::AssertionFailure() << wrong << " pixels of the pointer differ from KURZOR2";
  return testing::AssertionSuccess();
}

// The intro song replaced by one that plays silence, or a song replaced by a
// file that holds no module, in the program's scratch folder.
void SilentSong(const std::filesystem::path& folder, const char* file) {
  test::WriteBytes(folder / "MUSICDAT" / file, test::MakeFixtureXm({.volume = 0}));
}

// ---------------------------------------------------------------------------
// A whole visit, as a first-time user makes it.

TEST(Visit, IntroMenuPointerHighlightsSongsCreditsAndEscape) {
  XServer x;
  // Brain Storming plays silence here, so that its start can be heard as
  // the intro song stopping.
  ProgramUnderTest program(&x, Preparing([](const auto& folder) { SilentSong(folder, "brain.xm"); }));
  const auto started = Clock::now();
  const TopLevelWindow window = program.WaitForMainWindow(x);
  Input input(x);
  input.MoveTo(OnScreen(window, {320, 300}));  // the pointer rests over the window all along

  // Black and silent first, the intro song from the second tick, the title
  // picture from the third to the sixth, black again, the menu at the ninth.
  EXPECT_TRUE(WindowShows(x, window, Black(), Match::Rgb565));
  // In full screen SDL puts its hidden pointer on the window a moment after
  // the window is mapped for the mode switch.
  EXPECT_TRUE(PollUntil([&] { return x.Cursor().Invisible(); }, kDrawTimeout))
      << "the pointer is hidden during the intro";
  ASSERT_TRUE(PollUntil([&] { return program.Audio().Audible(); }, kMenuTimeout)) << program.Stderr();
  const auto audible = Clock::now() - started;
  EXPECT_GE(audible, milliseconds(1000)) << "the intro song comes at the second tick, not at once";
  EXPECT_TRUE(WindowShows(x, window, TitlePicture(), Match::Rgb565, kMenuTimeout));
  EXPECT_TRUE(x.Cursor().Invisible());
  EXPECT_TRUE(WindowShows(x, window, Black(), Match::Rgb565, kMenuTimeout)) << "black again after the seventh tick";
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Exact, kMenuTimeout))
      << "the menu at the ninth tick, the first title lit until the pointer moves";
  EXPECT_TRUE(PollUntil([&] { return !x.Cursor().Invisible(); }, kDrawTimeout));
  EXPECT_TRUE(ShowsTheMenuPointer(x.Cursor()));

  // Pointing lights each title, help and quit, and the background none.
  for (const TitleRow& row : kTitleTable) {
    input.MoveTo(OnScreen(window, Inside(row.hotZone)));
    EXPECT_TRUE(WindowShows(x, window, ExpectedMenu(row.highlight), Match::Rgb565)) << row.hotZone;
  }
  input.MoveTo(OnScreen(window, Inside("Help1")));
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Help2"), Match::Rgb565));
  input.MoveTo(OnScreen(window, Inside("Quit1")));
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Quit2"), Match::Rgb565));
  input.MoveTo(OnScreen(window, {40, 40}));
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu(""), Match::Rgb565));

  // A click on a lit title plays its song: Brain Storming's is silence, so
  // the last half second of sound goes quiet once it has taken over.
  const auto recentlySilent = [&] {
    const std::uintmax_t size = program.Audio().bytes / 4 * 4, halfSecond = 48000 * 8 / 2;
    return size > halfSecond && program.Audio(size - halfSecond).Silent();
  };
  EXPECT_FALSE(recentlySilent()) << "the intro song plays under the menu";
  input.MoveTo(OnScreen(window, Inside("BrainStorming1")));
  input.Click(OnScreen(window, Inside("BrainStorming2")));
  EXPECT_TRUE(PollUntil(recentlySilent, kDrawTimeout)) << "the intro song did not give way to the clicked one";

  // The question mark shows the credits, Esc hides them, Esc again ends.
  input.MoveTo(OnScreen(window, Inside("Help1")));
  input.Click(OnScreen(window, Inside("Help2")));
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Help2", Credits::Shown), Match::Rgb565));
  input.Key("Escape");
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Help2"), Match::Rgb565));
  EXPECT_TRUE(program.Process().Running());
  input.Key("Escape");
  EXPECT_TRUE(EndsCleanly(program));
}

// ---------------------------------------------------------------------------
// Start-up refusals: the message on the desktop and on stderr, nothing
// played, exit code 1, and no main window ever.

struct RefusalCase {
  const char* name;
  std::string resources;                                    // the desktop's
  std::function<void(const std::filesystem::path&)> songs;  // what is done to MUSICDAT
  std::map<std::string, std::optional<std::string>> environment;
  std::string message;
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ShowsItsMessagePlaysNothingAndEndsWithExitCodeOne) {
  XServer x;
  if (!GetParam().resources.empty()) x.SetResources(GetParam().resources);
  ProgramOptions options;
  options.environment = GetParam().environment;
  options.prepare = [&](const std::filesystem::path& folder) {
    if (GetParam().songs) GetParam().songs(folder / "MUSICDAT");
  };
  ProgramUnderTest program(&x, options);

  const auto box = x.WaitForWindow([](const TopLevelWindow& w) { return w.name == kTitle && w.dialog; }, kStartTimeout);
  ASSERT_TRUE(box) << "no message came up; stderr:\n" << program.Stderr();
  EXPECT_NE(program.Stderr().find(std::string(kTitle) + ": " + GetParam().message), std::string::npos)
      << "stderr:\n"
      << program.Stderr();
  for (const TopLevelWindow& w : x.TopLevelWindows()) EXPECT_FALSE(w.name == kTitle && !w.dialog && w.viewable);
  Input(x).KeyTo(box->id, "Return");
  EXPECT_TRUE(EndsWith(program, 1));
  EXPECT_TRUE(program.Audio().Silent());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{
            "DesktopAt101Dpi", "Xft.dpi: 101\n", nullptr, {}, "Nesprávné dpi. Doporučeno je dpi 96 (malé fonty)."},
        RefusalCase{"ASongMissing",
                    "",
                    [](const auto& m) { std::filesystem::remove(m / "yeah.xm"); },
                    {},
                    "Songy nebyly nalezeny!"},
        RefusalCase{"AFolderInASongsPlace",
                    "",
                    [](const auto& m) {
                      std::filesystem::remove(m / "brain.xm");
                      std::filesystem::create_directory(m / "brain.xm");
                    },
                    {},
                    "Songy nebyly nalezeny!"},
        RefusalCase{
            "NoSongFolder", "", [](const auto& m) { std::filesystem::remove_all(m); }, {}, "Songy nebyly nalezeny!"},
        RefusalCase{"NoAudioOutput",
                    "",
                    nullptr,
                    {{"SDL_AUDIODRIVER", "nosuchdriver"}},
                    "MIDAS error: No audio output is available: the sound system could not be started"}),
    [](const auto& row) { return std::string(row.param.name); });

// Songs not found: the box says only that, and the line on stderr names the
// folder they were looked for in, the current directory's, in the case it is
// written on the disk.
struct SongFolderCase {
  const char* name;
  std::function<std::filesystem::path(const std::filesystem::path& folder)> prepare;  // gives the song folder
};

void PrintTo(const SongFolderCase& row, std::ostream* out) { *out << row.name; }

class SongsNotFound : public testing::TestWithParam<SongFolderCase> {};

TEST_P(SongsNotFound, TheLineOnStderrNamesTheFolderLookedIn) {
  XServer x;
  std::filesystem::path songFolder;
  ProgramUnderTest program(&x, Preparing([&](const std::filesystem::path& folder) {
    // The program's current directory, as it reads it (links resolved).
    songFolder = std::filesystem::canonical(folder) / GetParam().prepare(folder);
  }));

  const auto box = x.WaitForWindow([](const TopLevelWindow& w) { return w.name == kTitle && w.dialog; }, kStartTimeout);
  ASSERT_TRUE(box) << "no message came up; stderr:\n" << program.Stderr();
  EXPECT_EQ(program.Stderr(),
            std::string(kTitle) + ": Songy nebyly nalezeny! (looked for in " + songFolder.string() + ")\n");
  // The box holds the message alone, on one line: with the folder's name it
  // would be broken into two at least.
  const ui::DialogMetrics metrics = ui::DialogMetrics::ForResolution(96, ui::DialogIcon::None);
  EXPECT_LT(box->frame.height, 2 * metrics.margin + metrics.buttonGap + metrics.button.height + 2 * 12)
      << testing::PrintToString(box->frame);
  Input(x).KeyTo(box->id, "Return");
  EXPECT_TRUE(EndsWith(program, 1));
}

INSTANTIATE_TEST_SUITE_P(Folders, SongsNotFound,
                         testing::Values(SongFolderCase{"NoSongFolder",
                                                        [](const std::filesystem::path& folder) {
                                                          std::filesystem::remove_all(folder / "MUSICDAT");
                                                          return std::filesystem::path("MUSICDAT");
                                                        }},
                                         SongFolderCase{"ASongMissingFromAFolderInLowerCase",
                                                        [](const std::filesystem::path& folder) {
                                                          std::filesystem::rename(folder / "MUSICDAT",
                                                                                  folder / "musicdat");
                                                          std::filesystem::remove(folder / "musicdat" / "sweet.xm");
                                                          return std::filesystem::path("musicdat");
                                                        }}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Startup, ADesktopAt100DpiIsAccepted) {
  XServer x;
  x.SetResources("Xft.dpi: 100\n");
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x);
  EXPECT_TRUE(program.Process().Running());
  x.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program));
}

// ---------------------------------------------------------------------------
// Keys and ways out.

TEST(Keys, EscAndF10EndTheProgramDuringTheIntro) {
  for (const char* key : {"Escape", "F10"}) {
    SCOPED_TRACE(key);
    XServer x;
    ProgramUnderTest program(&x);
    const TopLevelWindow window = program.WaitForMainWindow(x);
    ASSERT_TRUE(WindowShows(x, window, TitlePicture(), Match::Rgb565, kMenuTimeout));
    Input(x).KeyTo(window.id, key);
    EXPECT_TRUE(EndsCleanly(program));
  }
}

TEST(Keys, HoldingEscWithAutoRepeatActsOnceOnTheRealRelease) {
  XServer x;
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x);
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
  Input input(x);
  input.MoveTo(OnScreen(window, Inside("Help1")));
  input.Click(OnScreen(window, Inside("Help2")));
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Help2", Credits::Shown), Match::Rgb565));

  // The server repeats a held key; the first repeat comes after about half
  // a second, then many a second. A user's hand holds the key for a while,
  // so here the time is the input itself; the corner drawn again afterwards
  // shows that the program has taken every repeat before the screen is read.
  x.Focus(window.id);
  input.KeyDown("Escape");
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_TRUE(DrawsAgainWhatWasUncovered(x, window, kMenuCorner, ExpectedMenu("Help2", Credits::Shown)));
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Help2", Credits::Shown), Match::Rgb565))
      << "nothing happens while Esc is held";
  input.KeyUp("Escape");
  EXPECT_TRUE(WindowShows(x, window, ExpectedMenu("Help2"), Match::Rgb565)) << "the release hides the credits";
  EXPECT_TRUE(DrawsAgainWhatWasUncovered(x, window, kMenuCorner, ExpectedMenu("Help2")));
  EXPECT_TRUE(program.Process().Running()) << "one release, one action: the program goes on";

  x.SendCloseRequest(window.id);
  EXPECT_TRUE(EndsCleanly(program));
}

// Polls the sound and the window side by side after a close, and says which
// went first: the window must leave the screen before the music stops. Each
// round looks at the sound first and at the window after it, so a round that
// finds the music stopped and the window still on the screen proves the
// wrong order; a round that is held up between the two looks proves nothing
// either way, and the test's own delays cannot fail it.
testing::AssertionResult WindowLeavesBeforeTheMusicStops(XServer& x, ProgramUnderTest& program,
                                                         const TopLevelWindow& window) {
  bool windowGone = false, silent = false;
  std::optional<milliseconds> stoppedWhileShown;
  const Clock::time_point start = Clock::now();
  const std::uintmax_t tail = 48000 * 8 / 50;  // the last 20 ms written
  PollUntil(
      [&] {
        const std::uintmax_t size = program.Audio().bytes / 4 * 4;
        silent = silent || (size > tail && program.Audio(size - tail).Silent());
        bool viewable = false;
        for (const TopLevelWindow& w : x.TopLevelWindows()) viewable = viewable || (w.id == window.id && w.viewable);
        windowGone = windowGone || !viewable;
        if (silent && !windowGone && !stoppedWhileShown) {
          stoppedWhileShown = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        }
        return windowGone && silent;
      },
      kExitTimeout, milliseconds(2));
  if (!windowGone) return testing::AssertionFailure() << "the window stayed on the screen";
  if (stoppedWhileShown)
    return testing::AssertionFailure() << "the music had stopped while the window was still on the screen, "
                                       << stoppedWhileShown->count() << " ms after the close";
  return testing::AssertionSuccess();
}

TEST(WaysOut, TheWindowLeavesTheScreenBeforeTheMusicStops) {
  XServer x;
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x);
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
  ASSERT_TRUE(program.Audio().Audible()) << "the intro song plays under the menu";
  Input(x).KeyTo(window.id, "F10");
  EXPECT_TRUE(WindowLeavesBeforeTheMusicStops(x, program, window));
  EXPECT_TRUE(EndsCleanly(program));
}

TEST(WaysOut, AMainWindowDestroyedByAnotherProgramEndsItAsTheEndNoticeDoes) {
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "idle in the intro");
    XServer x;
    ProgramUnderTest program(&x);
    const TopLevelWindow window = program.WaitForMainWindow(x);
    if (playing) {
      ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
    }
    x.DestroyWindow(window.id);
    EXPECT_TRUE(EndsCleanly(program));
    EXPECT_EQ(program.Stderr().find("X Error"), std::string::npos) << program.Stderr();
  }
}

// Two quick clicks on neighbouring titles, which lie 36 pixels apart, are two
// clicks and not a double click, even where the two points lie closer than
// that: both songs are started. The second one's file is damaged, so its
// start shows as the failure message.
TEST(Clicks, AQuickClickOnTheNextTitleStartsItsSong) {
  XServer x;
  ProgramUnderTest program(&x, Preparing([](const auto& folder) {
    std::ofstream(folder / "MUSICDAT" / "brain.xm") << "this is no module";
  }));
  const TopLevelWindow window = program.WaitForMainWindow(x);
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
  const ui::Point first{320, 135}, second{320, 160};
  ASSERT_TRUE(ElementRect("BrainStorming2").Contains(second) && !ElementRect("Alabaster2").Contains(second));
  Input(x).QuickClicks(OnScreen(window, first), OnScreen(window, second));
  const auto box = x.WaitForWindow([](const TopLevelWindow& w) { return w.name == kTitle && w.dialog; }, kDrawTimeout);
  ASSERT_TRUE(box) << "the second click was lost; stderr:\n" << program.Stderr();
  Input(x).KeyTo(box->id, "Return");
  EXPECT_TRUE(EndsWith(program, 1));
}

// ---------------------------------------------------------------------------
// Under a real window manager.

TEST(WindowManager, TheWindowIsIconifiedAndGoneBeforeTheMusicStops) {
  XServer x;
  WindowManager wm(x);
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x);
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
  Input(x).KeyTo(window.id, "Escape");
  EXPECT_TRUE(WindowLeavesBeforeTheMusicStops(x, program, window));
  EXPECT_TRUE(EndsCleanly(program));
}

TEST(WindowManager, ItsCloseButtonEndsTheProgram) {
  XServer x;
  WindowManager wm(x);
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x);
  x.AskWindowManagerToClose(window.id);
  EXPECT_TRUE(EndsCleanly(program));
}

TEST(WindowManager, TheMessageBoxStaysAboveTheMenuAndKeepsTheKeyboard) {
  XServer x;
  WindowManager wm(x);
  ProgramUnderTest program(&x, Preparing([](const auto& folder) {
    std::ofstream(folder / "MUSICDAT" / "alabaste.xm") << "this is no module";
  }));
  const TopLevelWindow window = program.WaitForMainWindow(x);
  ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
  Input input(x);
  input.Click(OnScreen(window, Inside("Alabaster2")));
  const auto box = x.WaitForWindow([](const TopLevelWindow& w) { return w.name == kTitle && w.dialog; }, kDrawTimeout);
  ASSERT_TRUE(box) << program.Stderr();

  const auto boxAbove = [&] {
    const auto order = x.StackingOrder();
    const auto at = [&](unsigned long id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    return at(box->id) < static_cast<long>(order.size()) && at(box->id) > at(window.id);
  };
  EXPECT_TRUE(PollUntil(boxAbove, kDrawTimeout)) << "the box is not above the menu";
  input.Click(OnScreen(window, {40, 40}));  // the user clicks the menu behind it
  // The manager passes a click on to the program in the same step in which
  // it raises the clicked window, so once the program has handled the click,
  // the manager has done what it does for it.
  EXPECT_TRUE(DrawsAgainWhatWasUncovered(x, window, kMenuCorner, ExpectedMenu("Alabaster2")));
  EXPECT_TRUE(boxAbove()) << "a click on the menu brought it above the box";
  EXPECT_TRUE(PollUntil([&] { return x.FocusedWindow() == box->id; }, kDrawTimeout))
      << "the keyboard went to " << x.FocusedWindow();
  input.Key("Return");
  EXPECT_TRUE(EndsWith(program, 1));
}

// The message box and the error box are framed as dialogs of a fixed size:
// the window manager lets the user move and close them, and offers nothing
// to resize or maximise them with, nor, where it reads the boxes' Motif
// hints (Fluxbox here), to minimise them. Openbox gives every dialog its
// minimise button whatever the window asks (and minimises the owner with
// it), so under Openbox the minimise action is not looked at.
enum class Box {
  MessageAtStart,      // a refusal, before the main window exists
  MessageOverTheMenu,  // an audio failure, modal for the shown main window
  ErrorBox,            // the failed full screen's second box, with its stop icon
};

struct DialogFrameCase {
  const char* name;
  WindowManagerProgram manager;
  Box box;
};

void PrintTo(const DialogFrameCase& row, std::ostream* out) { *out << row.name; }

testing::AssertionResult FramedAsAFixedSizeDialog(XServer& x, unsigned long box, WindowManagerProgram manager) {
  const auto has = [](const std::vector<std::string>& actions, std::string_view action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
  };
  std::vector<std::string> actions;
  // The manager lists the actions once it has taken the window on.
  PollUntil(
      [&] {
        actions = x.AllowedActions(box);
        return has(actions, "_NET_WM_ACTION_CLOSE");
      },
      kDrawTimeout);
  std::vector<std::string> wrong;
  for (const char* wanted : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"})
    if (!has(actions, wanted)) wrong.push_back(std::string("lacks ") + wanted);
  std::vector<std::string> forbidden = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                        "_NET_WM_ACTION_RESIZE"};
  if (manager != WindowManagerProgram::Openbox) forbidden.emplace_back("_NET_WM_ACTION_MINIMIZE");
  for (const std::string& action : forbidden)
    if (has(actions, action)) wrong.push_back("offers " + action);
  if (wrong.empty()) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure() << "the box's frame";
  for (const std::string& w : wrong) failure << " " << w << ";";
  failure << " its allowed actions are:";
  for (const std::string& a : actions) failure << " " << a;
  return failure;
}

class DialogFrame : public testing::TestWithParam<DialogFrameCase> {};

TEST_P(DialogFrame, MovesAndClosesButNeverGrowsOrMinimises) {
  const DialogFrameCase& c = GetParam();
  const bool fullScreenFails = c.box == Box::ErrorBox;
  XServer x(fullScreenFails ? ui::Size{1024, 768} : kFullScreenSize);
  WindowManager wm(x, c.manager);
  ProgramUnderTest program(&x, Preparing([&](const std::filesystem::path& folder) {
    if (c.box == Box::MessageAtStart) std::filesystem::remove(folder / "MUSICDAT" / "yeah.xm");
    if (c.box == Box::MessageOverTheMenu) std::ofstream(folder / "MUSICDAT" / "alabaste.xm") << "this is no module";
  }));
  const auto isBox = [&](const TopLevelWindow& w) { return w.name == kTitle && w.dialog; };

  if (c.box == Box::MessageOverTheMenu) {
    const TopLevelWindow window = program.WaitForMainWindow(x);
    ASSERT_TRUE(WindowShows(x, window, ExpectedMenu("Alabaster2"), Match::Rgb565, kMenuTimeout));
    Input(x).Click(OnScreen(window, Inside("Alabaster2")));
  }
  if (fullScreenFails) {
    const auto message = x.WaitForWindow(isBox, kStartTimeout);
    ASSERT_TRUE(message) << "no message came up; stderr:\n" << program.Stderr();
    Input(x).KeyTo(message->id, "Return");
    ASSERT_TRUE(x.WaitUntilGone(message->id, kExitTimeout));
  }
  const auto box = x.WaitForWindow(isBox, kStartTimeout);
  ASSERT_TRUE(box) << "no box came up; stderr:\n" << program.Stderr();
  EXPECT_TRUE(FramedAsAFixedSizeDialog(x, box->id, c.manager));

  Input(x).KeyTo(box->id, "Return");
  ASSERT_TRUE(x.WaitUntilGone(box->id, kExitTimeout));
  if (fullScreenFails) {
    x.SendCloseRequest(program.WaitForMainWindow(x).id);
    EXPECT_TRUE(EndsCleanly(program));
  } else {
    EXPECT_TRUE(EndsWith(program, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, DialogFrame,
    testing::Values(
        DialogFrameCase{"OpenboxMessageAtStart", WindowManagerProgram::Openbox, Box::MessageAtStart},
        DialogFrameCase{"OpenboxMessageOverTheMenu", WindowManagerProgram::Openbox, Box::MessageOverTheMenu},
        DialogFrameCase{"OpenboxErrorBox", WindowManagerProgram::Openbox, Box::ErrorBox},
        DialogFrameCase{"FluxboxMessageAtStart", WindowManagerProgram::Fluxbox, Box::MessageAtStart},
        DialogFrameCase{"FluxboxMessageOverTheMenu", WindowManagerProgram::Fluxbox, Box::MessageOverTheMenu},
        DialogFrameCase{"FluxboxErrorBox", WindowManagerProgram::Fluxbox, Box::ErrorBox}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ombrel::e2e
