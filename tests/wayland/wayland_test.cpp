// The real program on real Wayland desktops, as an X11 client of their
// Xwayland: weston, KWin and sway give the full-screen window the output's
// own size, and the program fills it with its picture scaled, the pointer
// drawn at the picture's scale, a move onto a bar taken to the picture's
// edge, a box in the middle of the picture; mutter gives it the mode's size
// and scales it itself, and the program draws as on a real mode switch.
// Alt+Enter takes the program to a window on each desktop and back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
constexpr ui::Size kPicture{640, 480};
// At most the height of a title bar a desktop puts on a box.
constexpr int kTitleBarAllowance = 40;
// The box of a song that cannot be played, on a 640 x 480 screen at 96 dots
// per inch: two lines of text above its button.
constexpr int kBoxHeightAt640By480 = 98;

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

std::string SizeText(ui::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }
std::string RectText(const ui::Rect& r) {
  return SizeText({r.width, r.height}) + "+" + std::to_string(r.left) + "+" + std::to_string(r.top);
}

// The main window once the desktop shows it at `size`: full screen, whose
// frame starts at the output's corner.
TopLevelWindow WaitForFullScreen(XServer& x, ProgramUnderTest& program, ui::Size size) {
  const TopLevelWindow first = program.WaitForMainWindow(x);
  std::optional<TopLevelWindow> full = x.WaitForWindow(
      [&](const TopLevelWindow& w) {
        return w.id == first.id && w.frame == ui::Rect{0, 0, size.width, size.height};
      },
      e2e::kStartTimeout);
  if (!full) {
    ADD_FAILURE() << "the window stays at " << RectText(first.frame) << ", not full screen at " << SizeText(size)
                  << "; stderr:\n"
                  << program.Stderr();
    return first;
  }
  return *full;
}

// Where a point of the picture shows on the screen, in a window that shows
// the picture scaled to its size.
ui::Point PictureOnScreen(const TopLevelWindow& window, ui::Point picture) {
  const ui::Rect& d = ui::FitPicture(kPicture, {window.frame.width, window.frame.height}).destination;
  return {window.frame.left + d.left + (2 * picture.x + 1) * d.width / (2 * kPicture.width),
          window.frame.top + d.top + (2 * picture.y + 1) * d.height / (2 * kPicture.height)};
}

// Keeps what a test compared, for the record, where OMBREL_TEST_PICTURES
// names a folder.
void Keep(const RgbImage& shown, const std::string& name) {
  const char* folder = std::getenv("OMBREL_TEST_PICTURES");
  if (folder == nullptr || *folder == '\0') return;
  std::filesystem::create_directories(folder);
  e2e::WritePpm(shown, std::filesystem::path(folder) / (name + ".ppm"));
}

// The window shows `picture` (the screen the program draws) as a window of
// its size should: unscaled at the mode's size, else scaled by the test's
// own reference. Polled until it does; kept as `name` once it does, and on
// failure written beside the test as <name>.actual.ppm and .expected.ppm.
// Xwayland runs rootless, so the window itself is read.
testing::AssertionResult Shows(XServer& x, const TopLevelWindow& window, const RgbImage& picture,
                               const std::string& name, milliseconds timeout = e2e::kDrawTimeout) {
  const ui::Size size{window.frame.width, window.frame.height};
  const RgbImage expected = ShownAt(picture, size);
  const Match match = size == kPicture ? Match::Exact : Match::Scaled;
  RgbImage actual;
  testing::AssertionResult same = testing::AssertionFailure() << "the window could not be read";
  e2e::PollUntil(
      [&] {
        try {
          actual = x.GrabWindow(window.id, size);
        } catch (const e2e::HarnessError&) {
          return false;
        }
        same = e2e::SameImage(actual, expected, match);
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

// A point of the menu's background, away from every title and button.
constexpr ui::Point kOnTheBackground{40, 300};

// The window after Alt+Enter shows the menu unlit at its size, the pointer
// put on its background. The desktop may move and size the window more than
// once as it takes it in (SDL's size first, then its own), and move the
// pointer as the mode changes, so each try reads where the window is now
// (`window` is updated to it) and puts the pointer there again.
testing::AssertionResult ShowsUnlitAsItSettles(XServer& x, Input& hand, TopLevelWindow& window,
                                               const std::string& name) {
  RgbImage actual, expected;
  testing::AssertionResult same = testing::AssertionFailure() << "the window could not be read";
  e2e::PollUntil(
      [&] {
        for (const TopLevelWindow& w : x.TopLevelWindows())
          if (w.id == window.id) window = w;
        const ui::Size size{window.frame.width, window.frame.height};
        hand.MoveTo(PictureOnScreen(window, kOnTheBackground));
        if (expected.Extent() != size) expected = ShownAt(ExpectedMenu(""), size);
        try {
          actual = x.GrabWindow(window.id, size);
        } catch (const e2e::HarnessError&) {
          return false;
        }
        same = e2e::SameImage(actual, expected, size == kPicture ? Match::Exact : Match::Scaled);
        return static_cast<bool>(same);
      },
      2 * e2e::kDrawTimeout, milliseconds(100));
  if (same) {
    Keep(actual, name);
    return same;
  }
  if (actual.width > 0) e2e::WritePpm(actual, name + ".actual.ppm");
  if (expected.width > 0) e2e::WritePpm(expected, name + ".expected.ppm");
  return testing::AssertionFailure() << name << " at " << RectText(window.frame) << ": " << same.message();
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
// The four desktops with a seat, so that the pointer and the keyboard work:
// weston on its X11 back end on a private Xvfb (a portrait output, the
// picture between bars above and below it), mutter headless (the window at
// the mode's size, which mutter scales), KWin on its virtual back end at
// 1920 x 1080 (bars at the sides, the pointer twice its size), sway headless
// at a laptop's 1366 x 768 (bars at the sides).

struct Desktop {
  const char* name;  // for the test's name and the pictures it keeps
  CompositorKind kind;
  ui::Size output;
  ui::Size fullScreen;  // the window the desktop gives full screen
  int pointerScale;     // the whole multiple the pointer is drawn at
  // Weston puts a box it knows to belong to a window (X11's transient-for)
  // where its shell places new windows, whatever place the box asks for.
  bool placesBoxesItself;
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

const Desktop kDesktops[] = {
    {"weston", CompositorKind::WestonOnXvfb, {800, 1280}, {800, 1280}, 1, true},
    {"mutter", CompositorKind::MutterHeadless, {1024, 768}, {640, 480}, 1, false},
    {"kwin", CompositorKind::KWinVirtual, {1920, 1080}, {1920, 1080}, 2, false},
    {"sway", CompositorKind::SwayHeadless, {1366, 768}, {1366, 768}, 1, false},
};

class OnEachDesktop : public testing::TestWithParam<Desktop> {
 protected:
  std::string Picture(const std::string& what) const {
    return std::string(GetParam().name) + "-" + SizeText(GetParam().output) + "-" + what;
  }
};

TEST_P(OnEachDesktop, TheMenuThePointerTheBarsAndAltEnterToAWindowAndBack) {
  const Desktop& d = GetParam();
  SKIP_UNLESS_AVAILABLE(d.kind);
  WaylandCompositor desktop(d.kind, d.output);
  XServer x(XServer::Running{desktop.XDisplay()});
  ProgramUnderTest program(&x, OnlyAudible(desktop, "brain.xm"));
  const TopLevelWindow window = WaitForFullScreen(x, program, d.fullScreen);
  ASSERT_FALSE(HasFailure()) << desktop.Log();
  ASSERT_TRUE(Shows(x, window, ExpectedMenu("Alabaster2"), Picture("menu"), kMenuTimeout));

  // The pointer over the picture, at its scale: the arrow's hot spot is its
  // tip's pixel, (1, 1), in the middle of that pixel drawn larger.
  Input hand(x);
  hand.MoveTo(PictureOnScreen(window, kOnTheBackground));
  ASSERT_TRUE(Shows(x, window, ExpectedMenu(""), Picture("unlit")));
  const e2e::CursorImage pointer = x.Cursor();
  EXPECT_EQ(pointer.width, 32 * d.pointerScale);
  EXPECT_EQ(pointer.height, 32 * d.pointerScale);
  EXPECT_EQ(pointer.hotX, d.pointerScale + d.pointerScale / 2);
  EXPECT_EQ(pointer.hotY, d.pointerScale + d.pointerScale / 2);

  const ui::Point brainStorming = Centre(ElementRect("BrainStorming1"));
  hand.MoveTo(PictureOnScreen(window, brainStorming));
  EXPECT_TRUE(Shows(x, window, ExpectedMenu("BrainStorming2"), Picture("lit")));

  // Onto the bar beside (or above) the lit title: the pointer stops at the
  // picture's edge, which is background, so the title unlights; a click on
  // the bar hits nothing.
  const ui::Rect picture = ui::FitPicture(kPicture, d.fullScreen).destination;
  if (picture.width < d.fullScreen.width || picture.height < d.fullScreen.height) {
    const ui::Point lit = PictureOnScreen(window, brainStorming);
    const ui::Point onTheBar =
        picture.width < d.fullScreen.width ? ui::Point{picture.left / 2, lit.y} : ui::Point{lit.x, picture.top / 2};
    hand.MoveTo(onTheBar);
    EXPECT_TRUE(Shows(x, window, ExpectedMenu(""), Picture("bar"))) << "the title stays lit on the bar";
    hand.Click(onTheBar);
  }
  hand.MoveTo(PictureOnScreen(window, brainStorming));
  EXPECT_TRUE(Shows(x, window, ExpectedMenu("BrainStorming2"), Picture("lit")));
  EXPECT_TRUE(program.Audio().Silent()) << "the click on the bar started a song";
  hand.Click(PictureOnScreen(window, brainStorming));
  EXPECT_TRUE(e2e::PollUntil([&] { return program.Audio().Audible(); }, kAudioTimeout))
      << "the click on the lit title played nothing; stderr:\n"
      << program.Stderr();

  // Alt+Enter: a window on the desktop, the picture scaled to its size. Under
  // sway on a loaded machine the first press right after the click was now
  // and then not taken as Alt+Enter (the program saw no Alt with it); the
  // keys are given once more if the window has not left full screen.
  std::optional<TopLevelWindow> framed;
  for (int press = 0; press < 2 && !framed; ++press) {
    hand.Key("alt+Return");
    framed = x.WaitForWindow([&](const TopLevelWindow& w) { return w.id == window.id && w.frame != window.frame; },
                             e2e::kDrawTimeout);
  }
  ASSERT_TRUE(framed) << "the window stays full screen after Alt+Enter; stderr:\n" << program.Stderr();
  TopLevelWindow settled = *framed;
  EXPECT_TRUE(ShowsUnlitAsItSettles(x, hand, settled, Picture("window")));
  std::printf("%s, %s output: full screen %s, pointer %dx%d (hot spot %d,%d); after Alt+Enter a window %s\n", d.name,
              SizeText(d.output).c_str(), RectText(window.frame).c_str(), pointer.width, pointer.height, pointer.hotX,
              pointer.hotY, RectText(settled.frame).c_str());

  // Alt+Enter again: full screen as before.
  hand.Key("alt+Return");
  TopLevelWindow again = WaitForFullScreen(x, program, d.fullScreen);
  EXPECT_TRUE(ShowsUnlitAsItSettles(x, hand, again, Picture("full-screen-again")));

  hand.Key("Escape");
  EXPECT_TRUE(e2e::EndsCleanly(program));
}

// A song that cannot be played: its box in the middle of the output, over
// the menu, as large against the picture as on a 640 x 480 screen.
TEST_P(OnEachDesktop, ASongThatCannotBePlayedShowsItsBoxInTheMiddleOfTheOutput) {
  const Desktop& d = GetParam();
  SKIP_UNLESS_AVAILABLE(d.kind);
  WaylandCompositor desktop(d.kind, d.output);
  XServer x(XServer::Running{desktop.XDisplay()});
  ProgramOptions options;
  options.environment = desktop.ProgramEnvironment();
  options.prepare = [](const std::filesystem::path& folder) {
    std::ofstream(folder / "MUSICDAT" / "alabaste.xm") << "this is no module";
  };
  ProgramUnderTest program(&x, options);
  const TopLevelWindow window = WaitForFullScreen(x, program, d.fullScreen);
  ASSERT_FALSE(HasFailure()) << desktop.Log();
  ASSERT_TRUE(Shows(x, window, ExpectedMenu("Alabaster2"), Picture("menu"), kMenuTimeout));

  Input(x).Click(PictureOnScreen(window, Centre(ElementRect("Alabaster2"))));
  const std::optional<TopLevelWindow> box =
      x.WaitForWindow([](const TopLevelWindow& w) { return w.name == e2e::kTitle && w.dialog; }, e2e::kDrawTimeout);
  ASSERT_TRUE(box) << "no box came up; stderr:\n" << program.Stderr();
  // The desktop may place the box in more than one step (KWin frames it at
  // the output's corner first): its place is read until it settles in the
  // middle. The box is placed so; a desktop that frames it (mutter, with a
  // title bar) puts the frame there, the box lower by the title bar.
  TopLevelWindow placed = *box;
  const auto inTheMiddle = [&] {
    for (const TopLevelWindow& w : x.TopLevelWindows())
      if (w.id == box->id) placed = w;
    const ui::Point middle = Centre(placed.frame);
    return std::abs(middle.x - d.output.width / 2) <= 2 && middle.y >= d.output.height / 2 - 2 &&
           middle.y <= d.output.height / 2 + kTitleBarAllowance;
  };
  const bool settled = e2e::PollUntil(inTheMiddle, e2e::kDrawTimeout, milliseconds(50));
  std::printf("%s, %s output: the box %s, its middle %d,%d\n", d.name, SizeText(d.output).c_str(),
              RectText(placed.frame).c_str(), Centre(placed.frame).x, Centre(placed.frame).y);
  if (d.placesBoxesItself) {
    std::printf("%s places the box itself\n", d.name);
  } else {
    EXPECT_TRUE(settled) << "the box is at " << RectText(placed.frame) << ", not in the middle of the "
                         << SizeText(d.output) << " output";
  }
  // As large against the picture as on a 640 x 480 screen: its text broken
  // into the same lines at the picture's scale, so as high as there times
  // the scale, within what the font's whole pixels give.
  const ui::Rect picture = ui::FitPicture(kPicture, d.output).destination;
  const double scale = static_cast<double>(picture.height) / kPicture.height;
  EXPECT_NEAR(placed.frame.height, kBoxHeightAt640By480 * scale, 0.1 * kBoxHeightAt640By480 * scale)
      << RectText(placed.frame);

  // The box over the menu, for the record: the two windows as the output
  // shows them.
  if (std::getenv("OMBREL_TEST_PICTURES") != nullptr) {
    RgbImage shown = x.GrabWindow(window.id, {window.frame.width, window.frame.height});
    const RgbImage boxPixels = x.GrabWindow(placed.id, {placed.frame.width, placed.frame.height});
    for (int y = 0; y < boxPixels.height; ++y)
      for (int x0 = 0; x0 < boxPixels.width; ++x0) {
        const int at = placed.frame.left - window.frame.left + x0, row = placed.frame.top - window.frame.top + y;
        if (at >= 0 && row >= 0 && at < shown.width && row < shown.height) shown.At(at, row) = boxPixels.At(x0, y);
      }
    Keep(shown, Picture("box"));
  }
  Input(x).KeyTo(box->id, "Return");
  EXPECT_TRUE(e2e::EndsWith(program, 1));
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnEachDesktop, testing::ValuesIn(kDesktops),
                         [](const testing::TestParamInfo<Desktop>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ombrel::wayland
