// Full screen on a real mode-switching X server: the switch to 640 x 480 with
// the window at the display's corner, the desktop's mode back on the end
// notice, and the display guardian putting it back after SIGKILL and a crash
// signal, without ever fighting a mode the user chose. On Xvfb, which offers
// one mode only, the set-up fails as a display without the mode makes it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/x11_server.h"
#include "testing/x11_xorg_dummy.h"

namespace ombrel::fullscreen {
namespace {

using e2e::ChildProcess;
using e2e::PollUntil;
using std::chrono::milliseconds;

constexpr ui::Size kDesktop{1024, 768};
constexpr ui::Size kFullScreen{640, 480};
constexpr std::uint32_t kRed = 0xFF0000;
constexpr auto kStartTimeout = milliseconds(20000);
// The guardian's promise: the desktop is back within a second of the end.
constexpr auto kGuardianPromise = milliseconds(1000);

// The probe, started on a display, and what it has said so far.
class Probe {
 public:
  Probe(const std::string& display, std::vector<std::string> fault = {})
      : folder_(std::filesystem::temp_directory_path() /
                ("ombrel-probe-" + std::to_string(::getpid()) + "-" + std::to_string(++count_))) {
    std::filesystem::create_directories(folder_);
    e2e::LaunchOptions options;
    options.argv = {FULLSCREEN_PROBE_PATH, GUARDIAN_PATH};
    options.argv.insert(options.argv.end(), fault.begin(), fault.end());
    options.environment.Set("DISPLAY", display);
    options.stdoutFile = folder_ / "out.txt";
    options.stderrFile = folder_ / "err.txt";
    process_ = std::make_unique<ChildProcess>(options);
  }
  ~Probe() {
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  ChildProcess& Process() { return *process_; }
  std::vector<std::string> Lines() const {
    std::ifstream in(folder_ / "out.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }
  // Waits until the probe has said a line starting with `start`.
  std::string WaitForLine(const std::string& start, milliseconds timeout = kStartTimeout) {
    std::string found;
    PollUntil(
        [&] {
          for (const std::string& line : Lines()) {
            if (line.starts_with(start)) {
              found = line;
              return true;
            }
          }
          return false;
        },
        timeout);
    return found;
  }
  std::string Said() const {
    std::ostringstream text;
    for (const std::string& line : Lines()) {
      text << line << "\n";
    }
    std::ifstream err(folder_ / "err.txt");
    text << err.rdbuf();
    return text.str();
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> process_;
};

std::string SizeText(ui::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

class FullScreenOnXorg : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = XorgDummy::WhyNot()) {
      GTEST_SKIP() << *why;
    }
    server_ = std::make_unique<XorgDummy>();
    ASSERT_EQ(server_->CurrentMode(), kDesktop);
  }

  // Starts the probe and waits until it is shown in full screen.
  std::unique_ptr<Probe> StartFullScreen() {
    auto probe = std::make_unique<Probe>(server_->DisplayName());
    const std::string shown = probe->WaitForLine("shown at");
    EXPECT_EQ(shown, "shown at 0,0 on 640x480") << probe->Said();
    return probe;
  }

  bool ModeBecomes(ui::Size mode, milliseconds timeout) {
    return PollUntil([&] { return server_->CurrentMode() == mode; }, timeout, milliseconds(5));
  }

  std::unique_ptr<XorgDummy> server_;
};

TEST_F(FullScreenOnXorg, SwitchesTo640By480WithTheWindowAtTheCornerAndRestoresOnTheEndNotice) {
  auto probe = StartFullScreen();
  EXPECT_EQ(server_->CurrentMode(), kFullScreen);
  EXPECT_EQ(GuardiansOf(GUARDIAN_PATH, server_->DisplayName()), 1);
  const auto frame = server_->WindowFrame("Ombrel probe");
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->left, 0);
  EXPECT_EQ(frame->top, 0);
  // The display shows the window's top-left 640 x 480 and nothing beyond.
  EXPECT_TRUE(PollUntil(
      [&] {
        return server_->CountPixels({0, 0, 640, 480}, kRed) == 640 * 480;
      },
      milliseconds(5000)))
      << server_->CountPixels({0, 0, 640, 480}, kRed) << " of the display's pixels show the window's corner";

  probe->Process().Signal(SIGTERM);
  const auto status = probe->Process().WaitForExit(milliseconds(10000));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->Clean()) << status->Describe() << "\n" << probe->Said();
  EXPECT_EQ(probe->WaitForLine("restored", milliseconds(0)), "restored on 1024x768");
  EXPECT_EQ(server_->CurrentMode(), kDesktop) << "restored before the process had gone";
  // The program does not wait for its disarmed guardian, which ends on its
  // own within its second.
  EXPECT_TRUE(PollUntil([&] { return GuardiansOf(GUARDIAN_PATH, server_->DisplayName()) == 0; }, kGuardianPromise))
      << "the disarmed guardian outlived the program by more than a second";
}

// A process killed outright, or dying of a crash signal, restores nothing;
// the guardian puts the desktop's mode back within a second and ends.
TEST_F(FullScreenOnXorg, TheGuardianRestoresTheDesktopAfterSigkillAndACrashSignal) {
  for (const int signal : {SIGKILL, SIGSEGV}) {
    SCOPED_TRACE(strsignal(signal));
    auto probe = StartFullScreen();
    ASSERT_EQ(server_->CurrentMode(), kFullScreen);
    probe->Process().Signal(signal);
    ASSERT_TRUE(probe->Process().WaitForExit(milliseconds(10000)).has_value());
    const auto gone = std::chrono::steady_clock::now();
    EXPECT_TRUE(ModeBecomes(kDesktop, kGuardianPromise)) << "still " << SizeText(server_->CurrentMode());
    EXPECT_TRUE(
        PollUntil([&] { return GuardiansOf(GUARDIAN_PATH, server_->DisplayName()) == 0; },
                  kGuardianPromise - std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - gone)))
        << "the guardian outlived the program by more than a second";
  }
}

TEST_F(FullScreenOnXorg, AModeTheUserSetsAfterTheProgramEndedIsNotFought) {
  auto probe = StartFullScreen();
  probe->Process().Signal(SIGTERM);
  ASSERT_TRUE(probe->Process().WaitForExit(milliseconds(10000)).has_value());
  ASSERT_EQ(server_->CurrentMode(), kDesktop);
  server_->SetModeAsUser({800, 600});
  EXPECT_FALSE(ModeBecomes(kDesktop, milliseconds(1500)));
  EXPECT_EQ(server_->CurrentMode(), (ui::Size{800, 600}));
}

TEST_F(FullScreenOnXorg, AModeTheUserSetDuringFullScreenIsKeptWhenTheProgramIsKilled) {
  auto probe = StartFullScreen();
  server_->SetModeAsUser({800, 600});
  ASSERT_EQ(server_->CurrentMode(), (ui::Size{800, 600}));
  probe->Process().Signal(SIGKILL);
  ASSERT_TRUE(probe->Process().WaitForExit(milliseconds(10000)).has_value());
  EXPECT_TRUE(PollUntil([&] { return GuardiansOf(GUARDIAN_PATH, server_->DisplayName()) == 0; }, kGuardianPromise));
  EXPECT_EQ(server_->CurrentMode(), (ui::Size{800, 600}));
}

// A step after the switch failed on purpose through the layer's seam: the
// message while the display is at 640 x 480, the desktop's mode back after
// it, then the failure, and the window centred on the desktop.
TEST_F(FullScreenOnXorg, AFailureAfterTheSwitchShowsTheMessageAt640By480ThenRestores) {
  Probe probe(server_->DisplayName(), {"4", "88760249"});
  ASSERT_FALSE(probe.WaitForLine("shown at").empty()) << probe.Said();
  const std::vector<std::string> expected = {
      "dialog Nelze inicializovat DirectDraw! on 640x480",
      "error DirectDraw call failed: 88760249\\rThe surface's pixels could not be reached for drawing.",
      "shown at 175,125 on 1024x768",
  };
  EXPECT_EQ(probe.Lines(), expected);
  EXPECT_EQ(server_->CurrentMode(), kDesktop);
  const auto frame = server_->WindowFrame("Ombrel probe");
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(*frame, (ui::Rect{175, 125, 674, 518})) << "the window is back at its own size";
  EXPECT_TRUE(PollUntil([&] { return GuardiansOf(GUARDIAN_PATH, server_->DisplayName()) == 0; }, kGuardianPromise))
      << "the guardian of the failed set-up is still there";
}

// Xvfb offers its one mode: a desktop of another size fails at the mode with
// the code for a mode the display does not offer, before anything switched;
// a desktop of exactly 640 x 480 is the mode asked for.
TEST(FullScreenOnXvfb, OnlyADesktopOfExactly640By480OffersTheMode) {
  const struct {
    ui::Size screen;
    std::vector<std::string> lines;
  } cases[] = {
      {{1024, 768},
       {"dialog Nelze inicializovat DirectDraw! on 1024x768",
        "error DirectDraw call failed: 88760078\\rDirectDraw does not support the requested mode.",
        "shown at 175,125 on 1024x768"}},
      {{800, 600},
       {"dialog Nelze inicializovat DirectDraw! on 800x600",
        "error DirectDraw call failed: 88760078\\rDirectDraw does not support the requested mode.",
        "shown at 63,41 on 800x600"}},
      {{640, 480}, {"shown at 0,0 on 640x480"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SizeText(c.screen));
    e2e::XServer server(c.screen);
    Probe probe(server.DisplayName());
    ASSERT_FALSE(probe.WaitForLine("shown at").empty()) << probe.Said();
    EXPECT_EQ(probe.Lines(), c.lines);
    probe.Process().Signal(SIGTERM);
    ASSERT_TRUE(probe.Process().WaitForExit(milliseconds(10000)).has_value());
    EXPECT_EQ(probe.Lines().back(), "restored on " + SizeText(c.screen)) << probe.Said();
  }
}

// Without RandR no program can switch the mode: the set-up fails at its
// first step, with the text for a display library that cannot be found.
TEST(FullScreenOnXvfb, WithoutRandrTheFirstStepFindsNoDisplayLibrary) {
  XvfbWithoutRandr server;
  Probe probe(server.DisplayName());
  ASSERT_FALSE(probe.WaitForLine("shown at").empty()) << probe.Said();
  const std::vector<std::string> expected = {
      "dialog Nelze inicializovat DirectDraw! on 1024x768",
      "error Couldn't link to DDRAW.DLL. Check your DirectDraw installation.",
      "shown at 175,125 on 1024x768",
  };
  EXPECT_EQ(probe.Lines(), expected);
}

}  // namespace
}  // namespace ombrel::fullscreen
