// The installed program started the way the desktop's menu starts it: the
// desktop entry's command, in the entry's working folder (Path=), from the
// staged installation. It must find the bundled songs there: the menu comes
// up and a click on a title is heard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "testing/child_process.h"
#include "testing/e2e_harness.h"
#include "testing/screen_image.h"
#include "testing/x11_server.h"
#include "tests/install/scratch_folder.h"

namespace ombrel::install_test {
namespace {

using e2e::ChildProcess;
using e2e::LaunchOptions;
using e2e::MeasureAudio;
using e2e::milliseconds;
using e2e::PollUntil;

constexpr const char* kTitle = "Ombrel '99";
constexpr ui::Size kWindowSize{674, 518};
// Above the first title: only the background shows there once the menu is up.
// The test's X server is 640 x 480, where the program takes the whole display.
constexpr ui::Rect kAboveTheTitles{0, 0, 640, 100};
constexpr ui::Rect kFirstTitle{181, 112, 279, 35};
// Generous: the intro runs for about nine seconds before the menu appears.
constexpr milliseconds kStartTimeout{20000};
constexpr milliseconds kMenuTimeout{60000};
constexpr milliseconds kAudioTimeout{10000};
constexpr milliseconds kExitTimeout{10000};

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> ReadDesktopEntry(const std::filesystem::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(ReadText(file));
  bool inGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) {
      inGroup = line == "[Desktop Entry]";
    } else if (const auto equals = line.find('='); inGroup && equals != std::string::npos) {
      keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return keys;
}

TEST(InstalledProgram, StartedAsTheDesktopEntrySaysItFindsTheBundledSongs) {
  const std::filesystem::path stage = OMBREL_STAGE;
  const auto entry = ReadDesktopEntry(stage / "usr/share/applications" / (std::string(OMBREL_APP_ID) + ".desktop"));
  ASSERT_TRUE(entry.contains("Exec") && entry.contains("Path")) << "the entry has no Exec= or Path=";
  // Exec= names the program as the desktop finds it on PATH, which holds
  // /usr/bin; in the staging folder that is <stage>/usr/bin.
  const std::string command = entry.at("Exec");
  ASSERT_EQ(command.find(' '), std::string::npos) << "Exec= takes no arguments: " << command;
  const std::filesystem::path workingFolder = stage / std::filesystem::path(entry.at("Path")).relative_path();

  e2e::XServer x;
  const ScratchFolder scratch;
  const std::filesystem::path runtime = scratch.Path() / "run";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  LaunchOptions launch;
  launch.argv = {(stage / "usr/bin" / command).string()};
  launch.workingFolder = workingFolder;
  launch.stderrFile = scratch.Path() / "stderr.txt";
  launch.environment.Set("DISPLAY", x.DisplayName())
      .Unset("WAYLAND_DISPLAY")
      .Unset("SDL_VIDEODRIVER")
      .Set("XDG_RUNTIME_DIR", runtime.string())
      .Set("SDL_AUDIODRIVER", "disk")
      .Set("SDL_DISKAUDIOFILE", (scratch.Path() / "audio.raw").string());
  ChildProcess program(launch);

  const long pid = program.Pid();
  const auto window = x.WaitForWindow(
      [&](const e2e::TopLevelWindow& w) { return w.name == kTitle && w.pid == pid && !w.dialog; }, kStartTimeout);
  ASSERT_TRUE(window.has_value()) << "no main window; the program " << (program.Running() ? "still runs" : "has ended")
                                  << "; its stderr:\n"
                                  << ReadText(scratch.Path() / "stderr.txt");

  const e2e::RgbImage background =
      e2e::ExpectedScreen(kWindowSize).Draw("ImagePozadi", {0, 0, 674, 518}).Image().Crop(kAboveTheTitles);
  const ui::Rect strip = kAboveTheTitles.Offset({window->frame.left, window->frame.top});
  testing::AssertionResult menu = testing::AssertionFailure();
  PollUntil(
      [&] {
        menu = e2e::SameImage(x.Grab(strip), background, e2e::Match::Rgb565);
        return static_cast<bool>(menu) || !program.Running();
      },
      kMenuTimeout, milliseconds(200));
  ASSERT_TRUE(menu) << "the menu did not come up: " << menu.message();
  ASSERT_TRUE(program.Running()) << "the program ended; its stderr:\n" << ReadText(scratch.Path() / "stderr.txt");

  // The first title plays the first song, which is only found if the
  // working folder is the installed songs' folder.
  const ui::Point title{window->frame.left + kFirstTitle.left + kFirstTitle.width / 2,
                        window->frame.top + kFirstTitle.top + kFirstTitle.height / 2};
  e2e::Input(x).MoveTo(title);
  e2e::Input(x).Click(title);
  EXPECT_TRUE(PollUntil([&] { return MeasureAudio(scratch.Path() / "audio.raw").Audible(); }, kAudioTimeout))
      << "no sound after a click on the first title";

  x.SendCloseRequest(window->id);
  const auto status = program.WaitForExit(kExitTimeout);
  ASSERT_TRUE(status.has_value()) << "the program did not end after the window was closed";
  EXPECT_TRUE(status->Clean()) << status->Describe() << "; its stderr:\n" << ReadText(scratch.Path() / "stderr.txt");
}

}  // namespace
}  // namespace ombrel::install_test
