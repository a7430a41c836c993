// The end-to-end harness: the real ombrel99 on a private X server, driven the
// way a user drives it and checked by what the screen shows, what the sound
// card receives and how the process ends. A scenario reads like this:
//
//   XServer x;                                   // Xvfb, 1024 x 768
//   ProgramUnderTest program(&x);                // ombrel99 in a scratch folder
//   const TopLevelWindow window = program.WaitForMainWindow(x);
//   const RgbImage menu = ExpectedScreen({674, 518})
//                             .Draw("ImagePozadi", {0, 0, 674, 518})
//                             .Draw("Alabaster2", {181, 112, 279, 35})
//                             .Image();
//   EXPECT_TRUE(WindowShows(x, window, menu));
//   Input(x).Click(OnScreen(window, {320, 129}));
//   EXPECT_TRUE(PollUntil([&] { return program.Audio().Audible(); }, kAudioTimeout));
//   x.SendCloseRequest(window.id);
//   EXPECT_TRUE(EndsCleanly(program));
//
// Everything a scenario starts ends with its objects, whichever way the test
// leaves: the program's process group is killed, the server stopped, the
// scratch folders removed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/screen_image.h"
#include "testing/x11_server.h"
#include "ui/geometry.h"

namespace ombrel::e2e {

// Generous, since the sanitizer build runs several times slower and CI runs
// many tests at once on two cores; a passing test never waits them out.
inline constexpr milliseconds kStartTimeout{15000};  // until the window is up
inline constexpr milliseconds kDrawTimeout{5000};    // until it shows what it should
inline constexpr milliseconds kExitTimeout{5000};    // "gone within a few seconds"
inline constexpr milliseconds kAudioTimeout{3000};   // "sound within a couple of seconds"
// The menu comes at the intro's ninth one-second tick.
inline constexpr milliseconds kMenuTimeout{25000};

// The program's window title, which is also every message box's caption.
inline constexpr const char* kTitle = "Ombrel '99";

// How loud the audio file has been so far. The program opens the audio device
// for 48 kHz stereo 32-bit float, which SDL's disk driver writes as it is.
struct AudioLevel {
  std::uintmax_t bytes = 0;
  float peak = 0.0F;  // the largest magnitude of any finite sample
  std::uintmax_t nonFinite = 0;

  // Above about -60 dBFS: a song playing, not rounding noise.
  bool Audible() const { return peak > 1.0e-3F; }
  // Nothing written but zeros (or nothing written at all).
  bool Silent() const { return peak == 0.0F && nonFinite == 0; }
};

// How loud the audio file SDL's disk driver writes is from byte `from` on (a
// multiple of 4); a file not written yet is silent.
AudioLevel MeasureAudio(const std::filesystem::path& file, std::uintmax_t from = 0);

struct ProgramOptions {
  // Changes to the environment the harness sets up: a value replaces the
  // variable, nothing removes it.
  std::map<std::string, std::optional<std::string>> environment;
  // Changes to the scratch folder (which holds MUSICDAT with the bundled
  // songs) before the program starts in it.
  std::function<void(const std::filesystem::path& folder)> prepare;
  // The program to start, a relative path taken in the scratch folder (which
  // `prepare` may have put it into); the one built beside the tests when
  // empty.
  std::filesystem::path program;
  // The whole command that starts the program, in place of `program` when
  // not empty: e.g. wine64 and the Windows program (testing/wine_prefix.h).
  std::vector<std::string> command;
  // The program's arguments, after the program (or the command).
  std::vector<std::string> arguments;
};

// Options that only change the scratch folder before the start.
inline ProgramOptions Preparing(std::function<void(const std::filesystem::path& folder)> prepare) {
  ProgramOptions options;
  options.prepare = std::move(prepare);
  return options;
}

class ProgramUnderTest {
 public:
  // Starts ombrel99 on `server` (null: with no display at all) in a fresh
  // scratch folder holding MUSICDAT with copies of the bundled songs. SDL's
  // audio goes to the disk driver, into Folder()/audio.raw. The sanitizers'
  // options reach the program from the test's environment.
  explicit ProgramUnderTest(const XServer* server, const ProgramOptions& options = {});
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;
  // Kills the program if it still runs and removes the folder.
  ~ProgramUnderTest();

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path SongFile(const std::string& name) const { return folder_ / "MUSICDAT" / name; }
  ChildProcess& Process() { return *process_; }

  // The program's main window once it is viewable; throws HarnessError with
  // the program's output when it does not come up.
  TopLevelWindow WaitForMainWindow(XServer& server, milliseconds timeout = kStartTimeout);
  // What it wrote on stderr so far, with CR LF line ends read as LF.
  std::string Stderr() const;
  // How loud the audio file is from byte `from` on (a multiple of 4).
  AudioLevel Audio(std::uintmax_t from = 0) const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> process_;
};

// The program ends within `timeout` with exit code 0. Otherwise a failure
// with how it ended (or that it still ran, when it is then killed) and what
// it wrote on stderr, where the sanitizers report.
testing::AssertionResult EndsCleanly(ProgramUnderTest& program, milliseconds timeout = kExitTimeout);
// The same for another exit code: 1 after a failure message.
testing::AssertionResult EndsWith(ProgramUnderTest& program, int exitCode, milliseconds timeout = kExitTimeout);

// The part of `window` that lies on the screen shows `expected` (given for
// the whole window), polled until it does or the time is up. A window that
// fills the screen from its corner in full screen, sized to the display by
// the X server, shows the top-left part of `expected` that fits. A scenario that
// only waits for a picture to be drawn asks for Match::Rgb565, so that the
// exact check of the colours fails in one place, not in every scenario. On failure the
// message lists the first differing pixels, and the last screenshot and the
// expected picture are written as <test name>.actual.ppm and .expected.ppm
// into the test's working folder.
testing::AssertionResult WindowShows(XServer& server, const TopLevelWindow& window, const RgbImage& expected,
                                     Match match = Match::Exact, milliseconds timeout = kDrawTimeout);

// A part of the menu window, its top-left corner, that a message box in the
// middle of a 640 x 480 screen leaves clear.
inline constexpr ui::Rect kMenuCorner{0, 0, 160, 120};

// Puts another window over `part` of `window` (in the window's coordinates)
// and takes it away again, then waits until the program has drawn that part
// again as `expected` (given for the whole window) shows it. The program takes
// its events in turn, so once it has, every input given before has been
// handled: the event to wait for when what a test checks is that some input
// did nothing.
testing::AssertionResult DrawsAgainWhatWasUncovered(XServer& server, const TopLevelWindow& window, ui::Rect part,
                                                    const RgbImage& expected, Match match = Match::Rgb565);

// What the program says at its start on a desktop that does not offer
// 640 x 480: the message, then the failure in the error box.
inline constexpr const char* kFullScreenFailedMessage = "Nelze inicializovat DirectDraw!";
inline constexpr const char* kModeNotOfferedFailure =
    "DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode.";

// Answers the two boxes of a failed full-screen set-up in turn, each with
// Return once it is up and its text is on stderr (the carriage return folded
// to a blank there): first `message`, then `failure`. A failure names the box
// that did not come, or came out of turn.
testing::AssertionResult AnswersTheFullScreenFailure(XServer& server, ProgramUnderTest& program,
                                                     const std::string& failure = kModeNotOfferedFailure,
                                                     const std::string& message = kFullScreenFailedMessage);

// Element geometry: the centre of a rectangle, and a window point on the screen.
constexpr ui::Point Centre(ui::Rect r) { return {r.left + r.width / 2, r.top + r.height / 2}; }
inline ui::Point OnScreen(const TopLevelWindow& window, ui::Point inWindow) {
  return {window.frame.left + inWindow.x, window.frame.top + inWindow.y};
}

}  // namespace ombrel::e2e
