// The program's lifecycle as a whole on the headless platform: the start-up
// checks and their refusals, the intro as the clock runs, the ways out, and
// the exit code of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "display/result_codes.h"
#include "playback/playback.h"
#include "screen/ombrel_form.h"
#include "testing/faulty_display.h"
#include "testing/recording_display.h"
#include "testing/recording_player.h"
#include "testing/scratch_dir.h"
#include "ui/headless_platform.h"

namespace ombrel::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Operation = RecordingPlayer::Operation;
using Type = ui::PlatformEvent::Type;

// The platform's log without pointer traffic, for comparing orders.
Log Lifecycle(ui::HeadlessPlatform& platform) {
  Log log = platform.Log();
  std::erase_if(log, [](const std::string& line) { return line.starts_with("pointer"); });
  return log;
}

// What the display is asked, in the platform's log: the six steps of the
// switch to 640 x 480 as the window is first shown, and the restore with the
// release of what the switch made.
const Log kFullScreenSetUp = FullScreenSetUpCalls(0);
const Log kFullScreenEnd = FullScreenEndCalls();

// Long enough for the intro to bring up the menu at its ninth tick.
constexpr auto kIntro = milliseconds(9500);

class Program : public ::testing::Test {
 protected:
  Program() { scratch_.AddEverySong(); }

  // The player's calls go into the platform's log too, so that their order
  // against the window's shows.
  void InterleavePlayerCalls(ui::HeadlessPlatform& platform) {
    player_.onCall = [&platform](const std::string& call) { platform.Log().push_back(call); };
  }

  // The whole program on `platform`, with a display that offers 640 x 480;
  // its calls go into the platform's log. A `fault` fails that step of the
  // display on purpose, before the display sees the call.
  int Run(ui::HeadlessPlatform& platform, RecordingDisplayScript display = {},
          std::optional<DisplayFault> fault = std::nullopt, FirstShowing first = FirstShowing::FullScreen) {
    RecordingDisplayLibrary library = SwitchingHeadlessDisplay(platform, platform.Log(), std::move(display));
    if (fault) {
      FaultyDisplayLibrary faulty(library, *fault);
      return RunOmbrel(platform, player_, faulty, first);
    }
    return RunOmbrel(platform, player_, library, first);
  }

  ScratchDir scratch_;
  RecordingPlayer player_;
};

// Whatever the desktop's size, the display switches to 640 x 480 before the
// window is first shown, so the window lands at its corner; the screen is
// hidden before the desktop's mode comes back, and the window destroyed after.
TEST_F(Program, StartsInFullScreenAtTheCornerAndRestoresTheDesktopWhenClosed) {
  for (const ui::Size screen : {ui::Size{1024, 768}, ui::Size{800, 600}, ui::Size{640, 480}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    ui::HeadlessPlatform platform(screen);
    EXPECT_EQ(Run(platform), kExitSuccess);
    EXPECT_EQ(Lifecycle(platform),
              Joined({{"create window \"Ombrel '99\" 674x518"},
                      kFullScreenSetUp,
                      {"show window at 0,0", "script ended: close request", "minimize window", "hide window"},
                      kFullScreenEnd,
                      {"destroy window"}}));
    EXPECT_EQ(platform.ScreenSize(), screen) << "the desktop's own mode is back";
  }
}

// A desktop that does not offer the mode: the message, then the failure in
// the error box, then the window centred on the desktop, and the intro, the
// menu and the way out go on as in full screen.
TEST_F(Program, WithoutTheModeItSaysSoAndRunsInAWindowCentredOnTheDesktop) {
  ui::HeadlessPlatform platform({1024, 768});
  platform.Wait(kIntro);
  platform.PostAction([&] { EXPECT_TRUE(platform.PointerVisible()) << "the menu came"; });
  RecordingDisplayScript display;
  display.codes["SetDisplayMode"] = 0x88760078;
  EXPECT_EQ(Run(platform, display), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform),
            Joined({{"create window \"Ombrel '99\" 674x518"},
                    FirstOf(kFullScreenSetUp, 3),
                    {"message dialog: Nelze inicializovat DirectDraw!", "RestoreDisplayMode", "release device",
                     "error box: DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode.",
                     "show window at 175,125", "script ended: close request", "minimize window", "hide window",
                     "destroy window"}}));
}

// A failure after the switch: the message, then the restore, so the error box
// and the window come on the desktop's own size again, the window centred.
TEST_F(Program, AFailureAfterTheSwitchRestoresBeforeTheErrorBoxAndTheWindowComesCentred) {
  ui::HeadlessPlatform platform({1024, 768});
  EXPECT_EQ(Run(platform, {}, DisplayFault{DisplayStep::CreateSurface, kDdErrInvalidMode}), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform),
            Joined({{"create window \"Ombrel '99\" 674x518"},
                    FirstOf(kFullScreenSetUp, 3),
                    {"message dialog: Nelze inicializovat DirectDraw!", "RestoreDisplayMode", "release device",
                     "error box: DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode.",
                     "show window at 175,125", "script ended: close request", "minimize window", "hide window",
                     "destroy window"}}));
  EXPECT_EQ(platform.ScreenSize(), (ui::Size{1024, 768}));
}

// A desktop that cannot switch modes at all: the error box names the missing
// library, and nothing is asked of the display.
TEST_F(Program, WithoutModeSwitchingTheErrorBoxNamesTheMissingLibrary) {
  ui::HeadlessPlatform platform({1024, 768});
  EXPECT_EQ(Run(platform, {}, DisplayFault{DisplayStep::Create, kDdOk, true}), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform),
            (Log{"create window \"Ombrel '99\" 674x518", "message dialog: Nelze inicializovat DirectDraw!",
                 "error box: Couldn't link to DDRAW.DLL. Check your DirectDraw installation.", "show window at 175,125",
                 "script ended: close request", "minimize window", "hide window", "destroy window"}));
}

// A restore that fails in the failure path: its failure reaches the error
// box in place of the first, the display stays at 640 x 480 so the window is
// placed at the corner, and the destroy handler restores at the end.
TEST_F(Program, ARestoreThatFailsInTheFailurePathIsReportedAndTheDestroyHandlerRestoresLater) {
  ui::HeadlessPlatform platform({1024, 768});
  RecordingDisplayScript display;
  display.codes["RestoreDisplayMode"] = kDdErrGeneric;  // the first time only
  EXPECT_EQ(Run(platform, display, DisplayFault{DisplayStep::GetDC, kDdErrCantCreateDc}), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform),
            Joined({{"create window \"Ombrel '99\" 674x518"},
                    FirstOf(kFullScreenSetUp, 5),
                    {"message dialog: Nelze inicializovat DirectDraw!", "RestoreDisplayMode",
                     "error box: DirectDraw call failed: 80004005\rThe display failed for a reason it did not give.",
                     "show window at 0,0", "script ended: close request", "minimize window", "hide window"},
                    kFullScreenEnd,
                    {"destroy window"}}));
  EXPECT_EQ(platform.ScreenSize(), (ui::Size{1024, 768})) << "the desktop's own mode is back";
}

// A restore that fails as the screen is destroyed: the failure goes to the
// error box and the destruction goes on. The DirectDraw object was kept by
// the failed restore, so it is let go only with the screen itself, after its
// window; with the real display, letting go of it puts the desktop's mode
// back through the guardian.
TEST_F(Program, ARestoreThatFailsOnTheWayOutIsReportedAndTheProgramStillEnds) {
  ui::HeadlessPlatform platform;
  RecordingDisplayScript display;
  display.codes["RestoreDisplayMode"] = 0x80004005;
  EXPECT_EQ(Run(platform, display), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform),
            Joined({{"create window \"Ombrel '99\" 674x518"},
                    kFullScreenSetUp,
                    {"show window at 0,0", "script ended: close request", "minimize window", "hide window",
                     "RestoreDisplayMode",
                     "error box: DirectDraw call failed: 80004005\rThe display failed for a reason it did not give.",
                     "destroy window", "release surface 2", "release surface 1", "release device"}}));
}

// ---------------------------------------------------------------------------
// Alt+Enter: full screen to a window on the desktop and back, the display
// kept throughout; and a start in a window.

const ui::PlatformEvent kSwitch{.type = Type::SwitchFullScreen};

// Leaving full screen for a window: the desktop's mode first, then the
// window in the desktop's frame. Back: the frame off, the display taken
// again with the object it kept, the window placed at the screen's corner.
const Log kToTheWindow = {"RestoreDisplayMode", "SetCooperativeLevel(0, 0x8)", "desktop frame for 640x480"};
const Log kBackToFullScreen = {"no frame", "SetCooperativeLevel(0, 0x11)", "SetDisplayMode(640, 480, 16)"};

TEST_F(Program, AltEnterGoesToAWindowWithTheDesktopsModeAndBackToFullScreen) {
  ui::HeadlessPlatform platform({1024, 768});
  platform.Wait(kIntro);
  platform.Post(kSwitch);
  platform.PostAction([&] {
    EXPECT_EQ(platform.ScreenSize(), (ui::Size{1024, 768})) << "the desktop's mode in the window";
    EXPECT_EQ(platform.DesktopFrame(), (ui::Size{640, 480}));
  });
  platform.Post(kSwitch);
  platform.PostAction([&] { EXPECT_EQ(platform.ScreenSize(), (ui::Size{640, 480})) << "full screen again"; });
  platform.Post(kSwitch);
  platform.Key(Type::KeyDown, ui::kVkF10);
  EXPECT_EQ(Run(platform), kExitSuccess);
  // Closed from the window, the desktop's mode is back already: only the
  // object and its surfaces are let go.
  EXPECT_EQ(Lifecycle(platform), Joined({{"create window \"Ombrel '99\" 674x518"},
                                         kFullScreenSetUp,
                                         {"show window at 0,0"},
                                         kToTheWindow,
                                         kBackToFullScreen,
                                         {"show window at 0,0"},
                                         kToTheWindow,
                                         {"minimize window", "hide window", "release surface 2", "release surface 1",
                                          "release device", "destroy window"}}));
  EXPECT_EQ(platform.ScreenSize(), (ui::Size{1024, 768}));
}

TEST_F(Program, StartedInAWindowItTakesTheDisplayOnlyWhenAskedAndGivesItBackAtTheEnd) {
  ui::HeadlessPlatform platform({1024, 768});
  platform.Wait(kIntro);
  platform.PostAction([&] { EXPECT_TRUE(platform.PointerVisible()) << "the menu came in the window"; });
  platform.Post(kSwitch);
  EXPECT_EQ(Run(platform, {}, std::nullopt, FirstShowing::InWindow), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform),
            Joined({{"create window \"Ombrel '99\" 674x518", "desktop frame for 640x480", "show window in its frame",
                     "no frame"},
                    kFullScreenSetUp,
                    {"show window at 0,0", "script ended: close request", "minimize window", "hide window"},
                    kFullScreenEnd,
                    {"destroy window"}}));
}

// Full screen that cannot be had on the way back: the message, the display
// given back, the window in the desktop's frame again, then the error box;
// the program goes on in the window.
TEST_F(Program, AFullScreenRefusedOnTheWayBackLeavesTheWindowAndSaysWhy) {
  ui::HeadlessPlatform platform({1024, 768});
  platform.Post(kSwitch);
  RecordingDisplayScript display;
  display.codes["SetDisplayMode"] = 0x88760078;
  EXPECT_EQ(Run(platform, display, std::nullopt, FirstShowing::InWindow), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform),
            Joined({{"create window \"Ombrel '99\" 674x518", "desktop frame for 640x480", "show window in its frame",
                     "no frame"},
                    FirstOf(kFullScreenSetUp, 3),
                    {"message dialog: Nelze inicializovat DirectDraw!", "RestoreDisplayMode", "release device",
                     "desktop frame for 640x480",
                     "error box: DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode.",
                     "script ended: close request", "minimize window", "hide window", "destroy window"}}));
  EXPECT_EQ(platform.DesktopFrame(), (ui::Size{640, 480}));
}

// ---------------------------------------------------------------------------
// The start-up checks: each refusal shows its one message before anything is
// shown, plays nothing, and ends the program with exit code 1.

struct StartupCase {
  const char* name;
  int pixelsPerInch;
  std::vector<std::string> removed;  // song files taken away
  std::vector<std::string> folders;  // song files replaced by a folder
  bool noSongFolder;
  std::vector<Operation> failing;
  std::string message;  // empty: the program starts
};

const std::string kWrongResolution(kWrongResolutionMessage);
const std::string kSongsMissing(kSongsMissingMessage);
const std::string kAudioFailure = "MIDAS error: the fake player failed";

TEST_F(Program, StartupChecksRefuseInTheirOrderWithOneMessage) {
  const StartupCase cases[] = {
      {"96 pixels per inch and every song", 96, {}, {}, false, {}, ""},
      {"100 pixels per inch pass", 100, {}, {}, false, {}, ""},
      {"72 pixels per inch pass", 72, {}, {}, false, {}, ""},
      {"101 pixels per inch fail", 101, {}, {}, false, {}, kWrongResolution},
      {"the resolution is tested before the songs", 120, {"brain.xm"}, {}, false, {}, kWrongResolution},
      {"the last song missing", 96, {"yellow.xm"}, {}, false, {}, kSongsMissing},
      {"several songs missing, one message", 96, {"alabaste.xm", "sweet.xm", "yeah.xm"}, {}, false, {}, kSongsMissing},
      {"a folder in a song's place", 96, {"brain.xm"}, {"brain.xm"}, false, {}, kSongsMissing},
      {"no song folder", 96, {}, {}, true, {}, kSongsMissing},
      {"no audio output", 96, {}, {}, false, {Operation::Init}, kAudioFailure},
      {"background play fails", 96, {}, {}, false, {Operation::StartBackgroundPlay}, kAudioFailure},
      {"the start-up song cannot be loaded", 96, {}, {}, false, {Operation::LoadModule}, kAudioFailure},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    if (!c.noSongFolder) scratch.AddEverySong();
    for (const auto& file : c.removed) std::filesystem::remove(scratch.Path() / "MUSICDAT" / file);
    for (const auto& file : c.folders) scratch.AddFolder(std::filesystem::path("MUSICDAT") / file);
    RecordingPlayer player;
    player.failing = {c.failing.begin(), c.failing.end()};
    ui::HeadlessPlatform platform({1024, 768}, c.pixelsPerInch);
    bool pointerShownAtTheMessage = false;
    platform.onDialog = [&](const auto&) { pointerShownAtTheMessage = platform.PointerVisible(); };

    Log displayCalls;
    RecordingDisplayLibrary display = SwitchingHeadlessDisplay(platform, displayCalls);
    const int code = RunOmbrel(platform, player, display);

    if (c.message.empty()) {
      EXPECT_EQ(code, kExitSuccess);
      EXPECT_TRUE(platform.Dialogs().empty());
      continue;
    }
    EXPECT_EQ(code, kExitAfterFailureMessage);
    ASSERT_EQ(platform.Dialogs().size(), 1U);
    EXPECT_EQ(platform.Dialogs()[0].caption, "Ombrel '99");
    EXPECT_EQ(platform.Dialogs()[0].text, c.message);
    EXPECT_TRUE(pointerShownAtTheMessage) << "the message comes on the desktop, with the ordinary pointer";
    EXPECT_EQ(Lifecycle(platform), (Log{"message dialog: " + c.message})) << "no window is ever made";
    EXPECT_TRUE(displayCalls.empty()) << "the display mode never changes";
    if (c.failing.empty()) {
      EXPECT_TRUE(player.calls.empty()) << "nothing is played after a refusal";
    } else {
      EXPECT_EQ(player.calls.back(), "MIDASclose") << "the player is closed after the message";
    }
  }
}

TEST_F(Program, AfterTheChecksTheMenuPointerIsInstalledAndHiddenAndOnlyTheStartupSongIsLoaded) {
  ui::HeadlessPlatform platform;
  platform.PostAction([&] {
    EXPECT_FALSE(platform.PointerVisible());
    ASSERT_NE(platform.PointerShape(), nullptr) << "the menu pointer is the screen's pointer";
    EXPECT_EQ(platform.PointerShape()->hotX, 1);
    EXPECT_EQ(platform.PointerShape()->hotY, 1);
    EXPECT_EQ(player_.calls,
              (Log{"MIDASstartup", "MIDASinit", "MIDASstartBackgroundPlay(0)", "MIDASloadModule(MUSICDAT\\sweet.xm)"}));
  });
  platform.Wait(kIntro);
  platform.PostAction([&] { EXPECT_TRUE(platform.PointerVisible()) << "the pointer comes with the menu"; });
  EXPECT_EQ(Run(platform), kExitSuccess);
}

// ---------------------------------------------------------------------------
// Failures later on, and the ways out.

TEST_F(Program, AnAudioFailureOnAClickIsShownThenTheProgramStopsInOrderWithExitCodeOne) {
  ui::HeadlessPlatform platform;
  platform.Wait(kIntro);
  platform.PostAction([&] {
    player_.failing = {Operation::Init};
    player_.errorText = "No audio output device could be opened (no sound card).";
  });
  platform.Click(300, 120);  // the first title is lit when the menu comes up
  platform.PostAction([&] { ADD_FAILURE() << "the loop went on after the orderly stop"; });

  EXPECT_EQ(Run(platform), kExitAfterFailureMessage);
  EXPECT_EQ(
      Lifecycle(platform),
      Joined({{"create window \"Ombrel '99\" 674x518"},
              kFullScreenSetUp,
              {"show window at 0,0",
               "message dialog: MIDAS error: No audio output device could be opened (no sound card).", "hide window"},
              kFullScreenEnd,
              {"destroy window"}}));
  EXPECT_EQ(player_.calls.back(), "MIDASclose") << "the player is closed after the message";
}

TEST_F(Program, AFailureOfTheIntroSongIsAnsweredWithThePointerStillHidden) {
  ui::HeadlessPlatform platform;
  player_.onCall = [&](const std::string& call) {
    if (call == "MIDASloadModule(MUSICDAT\\intros.xm)") player_.failing = {Operation::PlayModule};
  };
  bool pointerShown = true;
  platform.onDialog = [&](const auto&) { pointerShown = platform.PointerVisible(); };

  EXPECT_EQ(Run(platform), kExitAfterFailureMessage);
  ASSERT_EQ(platform.Dialogs().size(), 1U);
  EXPECT_EQ(platform.Dialogs()[0].text, kAudioFailure);
  EXPECT_FALSE(pointerShown);
}

TEST_F(Program, ClosingTakesTheWindowOffTheScreenBeforeTheMusicStops) {
  ui::HeadlessPlatform platform;
  platform.Wait(kIntro);
  platform.PostAction([&] { InterleavePlayerCalls(platform); });
  platform.Key(Type::KeyUp, ui::kVkEscape);
  platform.PostAction([&] { ADD_FAILURE() << "the loop went on after the close"; });

  EXPECT_EQ(Run(platform), kExitSuccess);
  const Log log = Lifecycle(platform);
  EXPECT_EQ(Log(log.end() - 8, log.end()),
            Joined({{"minimize window", "MIDASclose", "hide window"}, kFullScreenEnd, {"destroy window"}}));
}

TEST_F(Program, APlayerThatCannotBeClosedOnTheWayOutIsReportedWithExitCodeOne) {
  ui::HeadlessPlatform platform;
  platform.Wait(kIntro);
  platform.PostAction([&] { player_.failing = {Operation::Close}; });
  platform.Key(Type::KeyDown, ui::kVkF10);

  EXPECT_EQ(Run(platform), kExitAfterFailureMessage);
  ASSERT_EQ(platform.Dialogs().size(), 1U);
  EXPECT_EQ(platform.Dialogs()[0].text, kAudioFailure);
}

TEST_F(Program, TheSystemsEndNoticeStopsTheProgramWithExitCodeZero) {
  ui::HeadlessPlatform platform;
  ui::PlatformEvent endNotice;
  endNotice.type = Type::EndSession;
  platform.Post(endNotice);
  platform.PostAction([&] { ADD_FAILURE() << "the loop went on after the end notice"; });

  EXPECT_EQ(Run(platform), kExitSuccess);
  EXPECT_EQ(Lifecycle(platform), Joined({{"create window \"Ombrel '99\" 674x518"},
                                         kFullScreenSetUp,
                                         {"show window at 0,0", "hide window"},
                                         kFullScreenEnd,
                                         {"destroy window"}}));
}

// A platform that can wait for no more events: the main screen goes as on
// every way out, the desktop's mode restored, and the failure passes on to
// the caller, which reports it.
TEST_F(Program, APlatformThatCanWaitForNoMoreEventsEndsTheProgramInOrderAndPassesTheFailureOn) {
  ui::HeadlessPlatform platform;
  platform.PostAction([] { throw std::runtime_error("no more events"); });
  try {
    Run(platform);
    ADD_FAILURE() << "the program returned";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "no more events");
  }
  EXPECT_EQ(Lifecycle(platform), Joined({{"create window \"Ombrel '99\" 674x518"},
                                         kFullScreenSetUp,
                                         {"show window at 0,0", "hide window"},
                                         kFullScreenEnd,
                                         {"destroy window"}}));
}

// Whatever type a failure that escapes the program has, the desktop's mode
// comes back first, and the program ends with one line and exit code 1; the
// same text goes once to where the system shows it without a stderr.
TEST_F(Program, EveryFailureThatEscapesEndsWithOneLineAndExitCodeOne) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* line;
  };
  const Case cases[] = {
      {"a failure of the platform", [] { throw std::runtime_error("The display went away."); },
       "ombrel99: The display went away.\n"},
      {"memory running out", [] { throw std::bad_alloc(); }, "ombrel99: out of memory\n"},
      {"a broken rule", [] { throw std::logic_error("The platform has one main window,\nand it exists already."); },
       "ombrel99: The platform has one main window, and it exists already.\n"},
      {"a display call outside a handler", [] { throw DirectDrawError::FromCode(kDdErrOutOfMemory); },
       "ombrel99: DirectDraw call failed: 8007000E There is not enough memory for the display surfaces.\n"},
      {"something that is no exception", [] { throw 42; },
       "ombrel99: an unexpected failure of an unknown kind ended the program\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::HeadlessPlatform platform;
    platform.PostAction(c.fail);
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    std::vector<std::string> shown;
    const auto show = [&](std::string_view text) { shown.emplace_back(text); };
    EXPECT_EQ(RunToTheEnd([&] { return Run(platform); }, errors, show), 1);
    std::rewind(errors);
    std::string written(256, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), errors));
    std::fclose(errors);
    EXPECT_EQ(written, c.line);
    const std::string_view line = c.line;
    EXPECT_EQ(shown, std::vector<std::string>{std::string(line.substr(10, line.size() - 11))});
    const Log lifecycle = Lifecycle(platform);
    EXPECT_TRUE(std::search(lifecycle.begin(), lifecycle.end(), kFullScreenEnd.begin(), kFullScreenEnd.end()) !=
                lifecycle.end())
        << "the desktop's mode was not given back";
  }
}

}  // namespace
}  // namespace ombrel::test
