/*
 * Runs the program in a throwaway folder and checks it through the X server, its stderr file and
 * SDL's disk-audio file. The ProgramUnderTest constructor makes the folder, copies the songs, lets
 * `prepare` change them, builds the environment and starts the child. The destructor reverses
 * this: it kills the child before it deletes the folder. The assertion helpers poll the server
 * until the screen, a window or the exit status matches. On failure they return a message carrying
 * the program's stderr, and WindowShows also writes image files.
 */
#include "testing/e2e_harness.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace ombrel::e2e {
namespace {

std::filesystem::path MakeScratchFolder() {
  // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700, so `pattern` ends
  // up holding its name.
  std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-e2e-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw HarnessError("cannot make a scratch folder");
  return pattern;
}

// Copies, not links: a scenario may remove or change a song without touching
// the bundled ones.
void CopySongs(const std::filesystem::path& folder) {
  // Only regular files are copied; subfolders of MUSICDAT are skipped, and a missing source folder
  // throws filesystem_error.
  const std::filesystem::path from = std::filesystem::path(OMBREL_SOURCE_DIR) / "MUSICDAT";
  std::filesystem::create_directory(folder / "MUSICDAT");
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), folder / "MUSICDAT" / entry.path().filename());
  }
}

// A name for the files of the running test: "Suite.Test", with the slashes of
// parameterised names replaced.
std::string TestFileStem() {
  // Outside a running test the stem is "e2e". A parameterised name such as "Menu/Fixture" with
  // test "Shows/1" becomes "Menu_Fixture.Shows_1".
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string stem = info == nullptr ? std::string("e2e") : std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : stem) {
    if (c == '/') c = '_';
  }
  return stem;
}

}  // namespace

ProgramUnderTest::ProgramUnderTest(const XServer* server, const ProgramOptions& options)
    : folder_(MakeScratchFolder()) {
  try {
    CopySongs(folder_);
    // Runs after the songs are copied, so it can replace or delete them, or add a program to
    // start.
    if (options.prepare) options.prepare(folder_);
    // A runtime folder of its own: nothing of the user's desktop session
    // (a Wayland socket, say) leaks in, and libwayland does not complain on
    // stderr that the variable is missing.
    const std::filesystem::path runtime = folder_ / "run";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);

    LaunchOptions launch;
    // A non-empty `command` replaces this choice entirely, and `program` is then ignored.
    launch.argv = {options.program.empty() ? std::string(OMBREL99_PATH) : (folder_ / options.program).string()};
    if (!options.command.empty()) launch.argv = options.command;
    launch.argv.insert(launch.argv.end(), options.arguments.begin(), options.arguments.end());
    launch.workingFolder = folder_;
    launch.stdoutFile = folder_ / "stdout.txt";
    launch.stderrFile = folder_ / "stderr.txt";
    // A reference, so every change lands in `launch`.
    Environment& env = launch.environment;
    if (server != nullptr) {
      env.Set("DISPLAY", server->DisplayName());
    } else {
      env.Unset("DISPLAY");
    }
    env.Unset("WAYLAND_DISPLAY").Unset("SDL_VIDEODRIVER").Unset("SDL_AUDIODEVICE");
    env.Set("XDG_RUNTIME_DIR", runtime.string());
    env.Set("SDL_AUDIODRIVER", "disk").Set("SDL_DISKAUDIOFILE", (folder_ / "audio.raw").string());
    // Applied last, so a scenario's own values override every variable the harness set above,
    // DISPLAY included.
    for (const auto& [name, value] : options.environment) {
      if (value) {
        env.Set(name, *value);
      } else {
        env.Unset(name);
      }
    }
    process_ = std::make_unique<ChildProcess>(launch);
  } catch (...) {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    throw;
  }
}

ProgramUnderTest::~ProgramUnderTest() {
  // The child is killed and reaped first, so nothing is still writing into the folder while it is
  // deleted.
  process_.reset();
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

TopLevelWindow ProgramUnderTest::WaitForMainWindow(XServer& server, milliseconds timeout) {
  const long pid = process_->Pid();
  const auto window = server.WaitForWindow(
      [&](const TopLevelWindow& w) { return w.name == kTitle && w.pid == pid && !w.dialog; }, timeout);
  if (window) return *window;
  std::string what = "the main window did not come up within " + std::to_string(timeout.count()) + " ms";
  // Running reaps the child, so Kill then only returns the recorded status without sending a
  // signal.
  if (!process_->Running()) what += "; the program ended with " + process_->Kill().Describe();
  throw HarnessError(what + "; its stderr:\n" + Stderr());
}

// A Windows program ends its lines with CR LF, which come out as LF here, so
// that a line reads the same from either build.
std::string ProgramUnderTest::Stderr() const {
  std::string text = OutputOf(folder_ / "stderr.txt");
  // Only the CR is erased, and the search resumes at the same index, now the LF. For example,
  // "a\r\nb" becomes "a\nb".
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

AudioLevel MeasureAudio(const std::filesystem::path& file, std::uintmax_t from) {
  AudioLevel level;
  // A missing file leaves the stream failed, so the loop never runs and the level is all zeros.
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  float samples[4096];
  // The final short read sets failbit, but gcount still holds its bytes, which are measured before
  // the loop ends.
  while (in) {
    in.read(reinterpret_cast<char*>(samples), sizeof samples);
    const auto got = static_cast<std::size_t>(in.gcount());
    level.bytes += got;
    // Whole floats only: a read of 10 bytes adds 10 to `bytes` but examines two samples.
    for (std::size_t i = 0; i < got / sizeof(float); ++i) {
      // NaN and infinity are counted apart, so `peak` stays finite.
      if (!std::isfinite(samples[i])) {
        ++level.nonFinite;
      } else {
        level.peak = std::max(level.peak, std::abs(samples[i]));
      }
    }
  }
  return level;
}

AudioLevel ProgramUnderTest::Audio(std::uintmax_t from) const { return MeasureAudio(folder_ / "audio.raw", from); }

testing::AssertionResult EndsCleanly(ProgramUnderTest& program, milliseconds timeout) {
  return EndsWith(program, 0, timeout);
}

testing::AssertionResult EndsWith(ProgramUnderTest& program, int exitCode, milliseconds timeout) {
  const auto status = program.Process().WaitForExit(timeout);
  if (!status) {
    // Killing here also reaps the child, so the destructor has nothing left to do.
    program.Process().Kill();
    return testing::AssertionFailure() << "the program still ran " << timeout.count()
                                       << " ms later and was killed; its stderr:\n"
                                       << program.Stderr();
  }
  // Death by a signal fails even when the signal number equals `exitCode`.
  if (!status->exited || status->code != exitCode) {
    return testing::AssertionFailure() << "the program ended with " << status->Describe() << "; its stderr:\n"
                                       << program.Stderr();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult AnswersTheFullScreenFailure(XServer& server, ProgramUnderTest& program,
                                                     const std::string& failure, const std::string& message) {
  std::string failureLine = failure;
  // The program's stderr line shows the carriage return as a blank, so the expected text is folded
  // the same way.
  std::replace(failureLine.begin(), failureLine.end(), '\r', ' ');
  const std::string said[] = {std::string(kTitle) + ": " + message + "\n",
                              std::string(kTitle) + ": " + failureLine + "\n"};
  const long pid = program.Process().Pid();
  for (int box = 0; box < 2; ++box) {
    const char* which = box == 0 ? "the message" : "the error box";
    // The first box is gone before the second iteration starts, so this wait finds the next dialog
    // of the same pid.
    const auto window = server.WaitForWindow(
        [&](const TopLevelWindow& w) { return w.name == kTitle && w.pid == pid && w.dialog; }, kStartTimeout);
    if (!window) {
      return testing::AssertionFailure() << which << " did not come up; stderr:\n" << program.Stderr();
    }
    const std::string err = program.Stderr();
    if (err.find(said[box]) == std::string::npos) {
      return testing::AssertionFailure() << which << " is up, but stderr lacks \"" << said[box] << "\":\n" << err;
    }
    // The failure line must not appear before the first box is answered; that would mean the boxes
    // came out of turn.
    if (box == 0 && err.find(said[1]) != std::string::npos) {
      return testing::AssertionFailure() << "the failure was reported before the message was answered:\n" << err;
    }
    // The user answers once the box has the keyboard.
    if (!PollUntil([&] { return server.FocusedWindow() == window->id; }, kDrawTimeout)) {
      return testing::AssertionFailure() << which << " did not take the keyboard";
    }
    Input(server).Key("Return");
    if (!server.WaitUntilGone(window->id, kExitTimeout)) {
      return testing::AssertionFailure() << which << " stayed up after Return";
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult WindowShows(XServer& server, const TopLevelWindow& window, const RgbImage& expected,
                                     Match match, milliseconds timeout) {
  // A full-screen window may be smaller than `expected`. For example, on an 800 x 600 screen with
  // frame {0,0,800,600} and a 1024 x 768 picture, the size check is skipped and the top-left 800 x
  // 600 is compared.
  const ui::Size screen = server.ScreenSize();
  const ui::Rect wholeScreen{0, 0, screen.width, screen.height};
  const bool fillsTheScreen =
      window.frame == wholeScreen && expected.width >= screen.width && expected.height >= screen.height;
  if (expected.Extent() != ui::Size{window.frame.width, window.frame.height} && !fillsTheScreen) {
    return testing::AssertionFailure() << "the window is " << window.frame.width << "x" << window.frame.height
                                       << ", the expected picture " << expected.width << "x" << expected.height;
  }
  const ui::Rect onScreen = ui::Intersect(window.frame, wholeScreen);
  if (onScreen.IsEmpty()) return testing::AssertionFailure() << "the window lies off the screen";
  // Moves the on-screen part into window coordinates. A frame at left -10 gives onScreen.left 0,
  // so the crop starts at x 10 of `expected`.
  const RgbImage wanted = expected.Crop(onScreen.Offset({-window.frame.left, -window.frame.top}));
  RgbImage actual;
  testing::AssertionResult same = testing::AssertionFailure();
  // The return value is ignored: `same` and `actual` keep the last comparison and grab for the
  // failure report.
  PollUntil(
      [&] {
        actual = server.Grab(onScreen);
        same = SameImage(actual, wanted, match);
        return static_cast<bool>(same);
      },
      timeout, milliseconds(50));
  if (same) return same;
  const std::string stem = TestFileStem();
  // Written into the test's current folder and made absolute so that the message gives a full
  // path.
  const auto actualFile = std::filesystem::absolute(stem + ".actual.ppm");
  const auto expectedFile = std::filesystem::absolute(stem + ".expected.ppm");
  WritePpm(actual, actualFile);
  WritePpm(wanted, expectedFile);
  return testing::AssertionFailure() << "the window at (" << window.frame.left << "," << window.frame.top
                                     << ") does not show what it should (coordinates in the window's part on the "
                                        "screen, which starts at its ("
                                     << onScreen.left - window.frame.left << "," << onScreen.top - window.frame.top
                                     << ")): " << same.message() << "\n  screenshot: " << actualFile.string()
                                     << "\n  expected: " << expectedFile.string();
}

testing::AssertionResult DrawsAgainWhatWasUncovered(XServer& server, const TopLevelWindow& window, ui::Rect part,
                                                    const RgbImage& expected, Match match) {
  TopLevelWindow uncovered = window;
  // `part` is in window coordinates and is moved to the screen; `expected` is cropped to `part`,
  // so its size matches the new frame in WindowShows.
  uncovered.frame = part.Offset({window.frame.left, window.frame.top});
  server.CoverAndUncover(uncovered.frame);
  testing::AssertionResult drawn = WindowShows(server, uncovered, expected.Crop(part), match);
  if (!drawn) drawn << "\n  (the part another window uncovered was not drawn again)";
  return drawn;
}

}  // namespace ombrel::e2e
