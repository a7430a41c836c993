// The real program on real Wayland desktops, as an X11 client of their
// Xwayland: weston gives the full-screen window the output's own size, and
// the program fills it with its picture scaled; mutter gives it the mode's
// size and scales it itself, and the program draws as on a real mode switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/e2e_harness.h"
#include "testing/expected_menu.h"
#include "testing/wayland_compositor.h"
#include "testing/xm_fixture.h"
#include "ui/picture_scaling.h"

namespace ombrel::wayland {
namespace {

using e2e::Centre;
using e2e::ElementRect;
using e2e::ExpectedMenu;
using e2e::ExpectedScreen;
using e2e::Input;
using e2e::Match;
using e2e::ProgramOptions;
using e2e::ProgramUnderTest;
using e2e::RgbImage;
using e2e::TopLevelWindow;
using e2e::XServer;

// The intro's title picture comes at the third tick and the menu at the
// ninth; a loaded machine stretches both.
constexpr milliseconds kMenuTimeout{30000};
constexpr milliseconds kAudioTimeout{10000};

#define SKIP_UNLESS_AVAILABLE(kind)                                                  \
  if (const std::optional<std::string> why = WaylandCompositor::WhyNot(kind); why) { \
    GTEST_SKIP() << *why;                                                            \
  }

RgbImage TitlePicture() {
  return ExpectedScreen(e2e::kMenuWindowSize)
      .Draw("Logo", {0, 0, e2e::kMenuWindowSize.width, e2e::kMenuWindowSize.height})
      .Image();
}

// Every song silent but `audible`, so that hearing something means that
// song started.
ProgramOptions OnlyAudible(const WaylandCompositor& desktop, const std::string& audible) {
  ProgramOptions options;
  options.environment = desktop.ProgramEnvironment();
  options.prepare = [audible](const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder / "MUSICDAT"))
      if (entry.path().filename() != audible) test::WriteBytes(entry.path(), test::MakeFixtureXm({.volume = 0}));
  };
  return options;
}

// The main window once the desktop has made it full screen at `size`.
TopLevelWindow WaitForFullScreen(XServer& x, ProgramUnderTest& program, ui::Size size) {
  const TopLevelWindow first = program.WaitForMainWindow(x);
  std::optional<TopLevelWindow> full = x.WaitForWindow(
      [&](const TopLevelWindow& w) {
        return w.id == first.id && w.frame == ui::Rect{0, 0, size.width, size.height};
      },
      e2e::kStartTimeout);
  if (!full) {
    ADD_FAILURE() << "the window stays at " << first.frame.width << "x" << first.frame.height << "+" << first.frame.left
                  << "+" << first.frame.top << ", not full screen at " << size.width << "x" << size.height
                  << "; stderr:\n"
                  << program.Stderr();
    return first;
  }
  return *full;
}

// Where a point of the picture shows in a full-screen window of `size`.
ui::Point InWindow(ui::Size size, ui::Point picture) {
  const ui::PictureFit fit = ui::FitPicture({640, 480}, size);
  const ui::Rect& d = fit.destination;
  return {d.left + (2 * picture.x + 1) * d.width / (2 * 640), d.top + (2 * picture.y + 1) * d.height / (2 * 480)};
}

// Keeps what a test compared, for the record, where OMBREL_TEST_PICTURES
// names a folder.
void Keep(const RgbImage& shown, const std::string& name) {
  const char* folder = std::getenv("OMBREL_TEST_PICTURES");
  if (folder == nullptr || *folder == '\0') return;
  std::filesystem::create_directories(folder);
  e2e::WritePpm(shown, std::filesystem::path(folder) / (name + ".ppm"));
}

// The window shows `picture` (the screen the program draws) as a full-screen
// window of its size should, polled until it does; kept as `name` once it
// does, and on failure written beside the test as <name>.actual.ppm and
// .expected.ppm. Xwayland runs rootless, so the window itself is read.
testing::AssertionResult Shows(XServer& x, const TopLevelWindow& window, const RgbImage& picture,
                               const std::string& name, milliseconds timeout = e2e::kDrawTimeout) {
  const ui::Size size{window.frame.width, window.frame.height};
  const RgbImage expected = ShownAt(picture, size);
  RgbImage actual;
  testing::AssertionResult same = testing::AssertionFailure() << "the window could not be read";
  e2e::PollUntil(
      [&] {
        try {
          actual = x.GrabWindow(window.id, size);
        } catch (const e2e::HarnessError&) {
          return false;
        }
        same = e2e::SameImage(actual, expected);
        return static_cast<bool>(same);
      },
      timeout, milliseconds(50));
  if (same) {
    Keep(actual, name);
    return same;
  }
  if (actual.width > 0) e2e::WritePpm(actual, name + ".actual.ppm");
  e2e::WritePpm(expected, name + ".expected.ppm");
  return testing::AssertionFailure() << name << ": " << same.message() << " (pictures in "
                                     << std::filesystem::current_path().string() << ")";
}

// ---------------------------------------------------------------------------
// Weston, headless at 1024 x 768: the window takes the whole output, and the
// picture fills it, 1.6 times its size. Its headless back end has no seat,
// and Xwayland without one does not last: it ends when a client moves the
// pointer or types through XTEST, and at times crashes as the program leaves
// full screen. So here the test looks only; the pointer, the keyboard and the
// way out are checked on weston's X11 back end below, which has a seat.

TEST(WestonHeadless, TheIntroAndTheMenuFillTheWholeOutput) {
  SKIP_UNLESS_AVAILABLE(CompositorKind::WestonHeadless);
  const ui::Size output{1024, 768};
  WaylandCompositor desktop(CompositorKind::WestonHeadless, output);
  XServer x(XServer::Running{desktop.XDisplay()});
  ProgramOptions options;
  options.environment = desktop.ProgramEnvironment();
  ProgramUnderTest program(&x, options);
  const TopLevelWindow window = WaitForFullScreen(x, program, output);
  ASSERT_FALSE(HasFailure()) << desktop.Log();

  EXPECT_TRUE(Shows(x, window, TitlePicture(), "weston-1024x768-title", kMenuTimeout));
  EXPECT_TRUE(Shows(x, window, ExpectedMenu("Alabaster2"), "weston-1024x768-menu", kMenuTimeout));
  EXPECT_TRUE(program.Process().Running()) << program.Stderr();
}

// ---------------------------------------------------------------------------
// Weston with its X11 back end on a private Xvfb, whose seat gives Xwayland a
// pointer and a keyboard: a portrait output of 800 x 1280, where the picture is 1.25 times its size
// between bars 340 pixels high above and below it.

TEST(WestonPortrait, PointingLightsClickingPlaysAndTheBarsHitNothing) {
  SKIP_UNLESS_AVAILABLE(CompositorKind::WestonOnXvfb);
  const ui::Size output{800, 1280};
  WaylandCompositor desktop(CompositorKind::WestonOnXvfb, output);
  XServer x(XServer::Running{desktop.XDisplay()});
  ProgramUnderTest program(&x, OnlyAudible(desktop, "brain.xm"));
  const TopLevelWindow window = WaitForFullScreen(x, program, output);
  ASSERT_FALSE(HasFailure()) << desktop.Log();
  ASSERT_TRUE(Shows(x, window, ExpectedMenu("Alabaster2"), "weston-800x1280-menu", kMenuTimeout));

  // With a seat, Xwayland takes XTEST input as a mouse's and a keyboard's.
  Input hand(x);
  const ui::Point brainStorming = Centre(ElementRect("BrainStorming1"));
  hand.MoveTo(InWindow(output, brainStorming));
  EXPECT_TRUE(Shows(x, window, ExpectedMenu("BrainStorming2"), "weston-800x1280-lit"));

  // A click on the bar above the picture, where the window's own pixel
  // would lie on the lit title, hits nothing; the move onto the bar unlights
  // nothing either.
  const ui::Point onTheBar{brainStorming.x, brainStorming.y};
  ASSERT_LT(onTheBar.y, ui::FitPicture({640, 480}, output).destination.top);
  hand.Click(onTheBar);
  // Pointing at the first title then lights it: the events before it are
  // handled by then.
  hand.MoveTo(InWindow(output, Centre(ElementRect("Alabaster2"))));
  EXPECT_TRUE(Shows(x, window, ExpectedMenu("Alabaster2"), "weston-800x1280-first-lit-again"));
  EXPECT_TRUE(program.Audio().Silent()) << "the click on the bar started a song";

  hand.MoveTo(InWindow(output, brainStorming));
  EXPECT_TRUE(Shows(x, window, ExpectedMenu("BrainStorming2"), "weston-800x1280-lit"));
  hand.Click(InWindow(output, brainStorming));
  EXPECT_TRUE(e2e::PollUntil([&] { return program.Audio().Audible(); }, kAudioTimeout))
      << "the click on the lit title through the scaled picture played nothing; stderr:\n"
      << program.Stderr();

  hand.Key("Escape");
  EXPECT_TRUE(e2e::EndsCleanly(program));
}

// ---------------------------------------------------------------------------
// Mutter, headless at 1024 x 768: it gives the window the mode's 640 x 480
// and Xwayland scales it to the output, so the program draws unscaled.

TEST(MutterHeadless, TheWindowHasTheModesSizeAndShowsThePictureUnscaled) {
  SKIP_UNLESS_AVAILABLE(CompositorKind::MutterHeadless);
  WaylandCompositor desktop(CompositorKind::MutterHeadless, {1024, 768});
  XServer x(XServer::Running{desktop.XDisplay()});
  ProgramUnderTest program(&x, OnlyAudible(desktop, "brain.xm"));
  const TopLevelWindow window = WaitForFullScreen(x, program, e2e::kFullScreenSize);
  ASSERT_FALSE(HasFailure()) << desktop.Log();

  EXPECT_TRUE(Shows(x, window, TitlePicture(), "mutter-640x480-title", kMenuTimeout));
  ASSERT_TRUE(Shows(x, window, ExpectedMenu("Alabaster2"), "mutter-640x480-menu", kMenuTimeout));

  Input hand(x);
  const ui::Point brainStorming = Centre(ElementRect("BrainStorming1"));
  hand.MoveTo(e2e::OnScreen(window, brainStorming));
  EXPECT_TRUE(Shows(x, window, ExpectedMenu("BrainStorming2"), "mutter-640x480-lit"));
  EXPECT_TRUE(program.Audio().Silent());
  hand.Click(e2e::OnScreen(window, brainStorming));
  EXPECT_TRUE(e2e::PollUntil([&] { return program.Audio().Audible(); }, kAudioTimeout))
      << "the click on the lit title played nothing; stderr:\n"
      << program.Stderr();

  hand.Key("Escape");
  EXPECT_TRUE(e2e::EndsCleanly(program));
}

}  // namespace
}  // namespace ombrel::wayland
