// The SDL platform's window given another size than its picture: full screen,
// as a Wayland compositor gives it the output's size, and in the desktop's
// frame, where the user sizes it. On Xvfb another client resizes the window,
// and the platform draws the picture scaled with its bars, maps the pointer
// back into the picture, draws the pointer and the boxes at the picture's
// scale, and draws again at each new size; at the mode's own size everything
// is as before, pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/print_geometry.h"
#include "testing/wayland_compositor.h"
#include "testing/x11_server.h"
#include "ui/picture_scaling.h"
#include "ui/rgb565.h"
#include "ui/sdl_platform.h"

namespace ui {
namespace {

using ombrel::e2e::RgbImage;
using std::chrono::seconds;

constexpr const char* kTitle = "scaling under test";

// What the program draws of `picture` in a window of `window` pixels when
// that is smaller than the picture, which only a full-screen output under
// 640 x 480 gives: the scaler's own blend, which its unit tests pin down.
RgbImage ShownSmaller(const RgbImage& picture, Size window) {
  Image16 screen(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const Rgb888 c = picture.At(x, y);
      screen.At(x, y) = ToRgb565(c.r, c.g, c.b);
    }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height));
  DrawScaled(screen, FitPicture({640, 480}, window), {0, 0, window.width, window.height},
             {pixels.data(), window.width});
  RgbImage shown(window.width, window.height);
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      const std::uint32_t p =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) + static_cast<std::size_t>(x)];
      shown.At(x, y) = {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                        static_cast<std::uint8_t>(p)};
    }
  return shown;
}

// A picture whose neighbouring pixels all differ, in the program's window size.
Image16 Pattern() {
  Image16 image(674, 518);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.At(x, y) = ToRgb565(static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(y * 3 + x / 4),
                                static_cast<std::uint8_t>((x ^ y) * 7));
  return image;
}

RgbImage Widened(const Image16& image) {
  RgbImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.At(x, y) = FromRgb565(image.At(x, y));
  return out;
}

// The SDL platform on a private Xvfb of a given size, its display as the
// environment names it, and another client that resizes the window.
class ScalingOnXvfb : public ::testing::Test {
 protected:
  explicit ScalingOnXvfb(Size screen) : server_(screen) {}
  void SetUp() override {
    setenv("DISPLAY", server_.DisplayName().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  void TearDown() override { unsetenv("DISPLAY"); }

  // Another client sets the window's size, as a compositor does.
  void ResizeWindow(Size size) {
    ombrel::e2e::LaunchOptions resize;
    resize.argv = {"xdotool",
                   "search",
                   "--name",
                   kTitle,
                   "windowsize",
                   "--sync",
                   std::to_string(size.width),
                   std::to_string(size.height)};
    resize.environment.Set("DISPLAY", server_.DisplayName());
    ombrel::e2e::RunTool(resize, std::chrono::milliseconds(10000));
  }

  // Takes events until one that `wanted` accepts; false when none comes.
  template <typename Predicate>
  bool TakeEventsUntil(SdlPlatform& platform, Predicate wanted) {
    const auto deadline = Clock::now() + seconds(10);
    while (Clock::now() < deadline) {
      const std::optional<PlatformEvent> event = platform.WaitEvent(deadline);
      if (event && wanted(*event)) return true;
    }
    return false;
  }

  // The window's redraw once its size has changed to `size`, as the
  // program's event loop makes it on the news.
  bool RedrawsAt(SdlPlatform& platform, Size size, const Image16& framebuffer) {
    SDL_Window* window = SDL_GetWindowFromID(platform.NativeWindowId());
    const bool news = TakeEventsUntil(platform, [&](const PlatformEvent& e) {
      Size now;
      SDL_GetWindowSize(window, &now.width, &now.height);
      return e.type == PlatformEvent::Type::Expose && now == size;
    });
    if (!news) return false;
    const Rect whole{0, 0, framebuffer.width, framebuffer.height};
    platform.Present(framebuffer, {&whole, 1});
    return true;
  }

  testing::AssertionResult ScreenShows(Size window, const RgbImage& expected) {
    RgbImage actual;
    testing::AssertionResult same = testing::AssertionFailure();
    ombrel::e2e::PollUntil(
        [&] {
          actual = server_.Grab({0, 0, window.width, window.height});
          same = ombrel::e2e::SameImage(actual, expected);
          return static_cast<bool>(same);
        },
        std::chrono::milliseconds(5000), std::chrono::milliseconds(50));
    return same;
  }

  // The pointer moved to `onScreen` lands at `expected`: a move there comes
  // (after any the platform still had, such as the pointer's entry).
  testing::AssertionResult LandsAt(SdlPlatform& platform, Point onScreen, Point expected) {
    ombrel::e2e::Input(server_).MoveTo(onScreen);
    std::string seen;
    const bool landed = TakeEventsUntil(platform, [&](const PlatformEvent& e) {
      if (e.type != PlatformEvent::Type::PointerMove) return false;
      seen += " (" + std::to_string(e.position.x) + "," + std::to_string(e.position.y) + ")";
      return e.position == expected;
    });
    if (landed) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "moves seen:" << seen;
  }

  ombrel::e2e::XServer server_;
};

class SdlScalingOnXvfb : public ScalingOnXvfb {
 protected:
  SdlScalingOnXvfb() : ScalingOnXvfb({640, 480}) {}
};

TEST_F(SdlScalingOnXvfb, TheWindowsSizeDecidesHowThePictureIsShownAndWhereThePointerLands) {
  SdlPlatform platform;
  platform.CreateWindow({kTitle, {674, 518}, {0, 0}, nullptr});
  SDL_Window* window = SDL_GetWindowFromID(platform.NativeWindowId());
  ASSERT_NE(window, nullptr);
  SDL_DisplayMode mode{SDL_PIXELFORMAT_UNKNOWN, 640, 480, 0, nullptr};
  ASSERT_EQ(SDL_SetWindowDisplayMode(window, &mode), 0) << SDL_GetError();
  ASSERT_EQ(SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN), 0) << SDL_GetError();
  platform.ShowWindow({0, 0});
  const Image16 framebuffer = Pattern();
  const RgbImage picture = Widened(framebuffer);

  // The mode's own size: the picture's top-left 640 x 480 as it is.
  const Rect whole{0, 0, framebuffer.width, framebuffer.height};
  platform.Present(framebuffer, {&whole, 1});
  EXPECT_TRUE(ScreenShows({640, 480}, picture.Crop({0, 0, 640, 480})));
  EXPECT_TRUE(LandsAt(platform, {100, 30}, Point{100, 30}));

  // Square: the picture 480 x 360 between bars 60 pixels high.
  ResizeWindow({480, 480});
  ASSERT_TRUE(RedrawsAt(platform, {480, 480}, framebuffer)) << "no redraw at the new size";
  EXPECT_TRUE(ScreenShows({480, 480}, ShownSmaller(picture, {480, 480})));
  EXPECT_TRUE(LandsAt(platform, {240, 240}, Point{320, 240}));
  EXPECT_TRUE(LandsAt(platform, {100, 30}, Point{134, 0})) << "on the bar above the picture: its top edge";
  EXPECT_TRUE(LandsAt(platform, {479, 419}, Point{639, 479}));

  // A change of part of the picture is drawn scaled in its place.
  Image16 changed = framebuffer;
  const Rect title{181, 112, 279, 35};
  Fill(changed, title, 0xFFFF);
  platform.Present(changed, {&title, 1});
  EXPECT_TRUE(ScreenShows({480, 480}, ShownSmaller(Widened(changed), {480, 480})));

  // The size the window was made with: where an X server switches the mode
  // for real and no window manager runs, the window keeps it, and the mode
  // shows its top-left unscaled.
  ResizeWindow({674, 518});
  ASSERT_TRUE(RedrawsAt(platform, {674, 518}, changed)) << "no redraw at the size it was made with";
  EXPECT_TRUE(ScreenShows({640, 480}, Widened(changed).Crop({0, 0, 640, 480})));
  EXPECT_TRUE(LandsAt(platform, {100, 30}, Point{100, 30}));

  // Back to the mode's size: unscaled again, and the pointer as it is.
  ResizeWindow({640, 480});
  ASSERT_TRUE(RedrawsAt(platform, {640, 480}, changed)) << "no redraw at the mode's size";
  EXPECT_TRUE(ScreenShows({640, 480}, Widened(changed).Crop({0, 0, 640, 480})));
  EXPECT_TRUE(LandsAt(platform, {479, 419}, Point{479, 419}));
}

// ---------------------------------------------------------------------------
// The window in the desktop's frame, on a 1920 x 1080 desktop without a
// window manager, where SDL's usable bounds are the whole screen.

constexpr Size kDesktop{1920, 1080};

// A 32 x 32 pointer shape, transparent but for a 3 x 2 block at its top-left
// corner: black, white, and the hot spot at (1, 1).
CursorShape BlockPointer() {
  CursorShape shape;
  shape.width = 32;
  shape.height = 32;
  shape.hotX = 1;
  shape.hotY = 1;
  shape.andMask.assign(32 * 4, 0xFF);
  shape.xorMask.assign(32 * 4, 0x00);
  shape.andMask[0] = 0b00011111;  // row 0: three opaque pixels
  shape.andMask[4] = 0b00011111;  // row 1
  shape.xorMask[0] = 0b01000000;  // one white pixel in the first row
  return shape;
}

// The opaque pixels of a pointer image, as a rectangle around them.
Rect OpaqueBounds(const ombrel::e2e::CursorImage& image) {
  int left = image.width, top = image.height, right = 0, bottom = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((image.argb[static_cast<std::size_t>(y * image.width + x)] >> 24) != 0) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  return right > left ? Rect{left, top, right - left, bottom - top} : Rect{};
}

class SdlDesktopFrameOnXvfb : public ScalingOnXvfb {
 protected:
  SdlDesktopFrameOnXvfb() : ScalingOnXvfb(kDesktop) {}

  Rect WindowRect(SdlPlatform& platform) {
    SDL_Window* window = SDL_GetWindowFromID(platform.NativeWindowId());
    Rect r;
    SDL_GetWindowPosition(window, &r.left, &r.top);
    SDL_GetWindowSize(window, &r.width, &r.height);
    return r;
  }

  // The window at `at` on the screen shows `picture` as the reference scales
  // it to the window's size.
  testing::AssertionResult ShowsScaled(Rect at, const RgbImage& picture) {
    const RgbImage expected = ombrel::wayland::ShownAt(picture, {at.width, at.height});
    RgbImage actual;
    testing::AssertionResult same = testing::AssertionFailure();
    ombrel::e2e::PollUntil(
        [&] {
          actual = server_.Grab(at);
          same = ombrel::e2e::SameImage(actual, expected, ombrel::e2e::Match::Scaled);
          return static_cast<bool>(same);
        },
        std::chrono::milliseconds(5000), std::chrono::milliseconds(50));
    return same;
  }

  // The pointer over the window, its shape as the server shows it.
  ombrel::e2e::CursorImage PointerOver(Rect window) {
    ombrel::e2e::Input(server_).MoveTo({window.left + 5, window.top + 5});
    ombrel::e2e::CursorImage image;
    ombrel::e2e::PollUntil(
        [&] {
          image = server_.Cursor();
          return image.width > 0 && !image.Invisible();
        },
        std::chrono::milliseconds(5000), std::chrono::milliseconds(20));
    return image;
  }

  // The box of RunMessageBox as it comes up, answered with Return.
  std::optional<Rect> BoxOf(SdlPlatform& platform) {
    std::optional<Rect> box;
    std::thread answer([&] {
      const auto dialog = server_.WaitForWindow([](const ombrel::e2e::TopLevelWindow& w) { return w.dialog; },
                                                std::chrono::milliseconds(10000));
      if (!dialog) return;
      box = dialog->frame;
      ombrel::e2e::Input(server_).KeyTo(dialog->id, "Return");
    });
    platform.RunMessageBox("Ombrel '99", "MIDAS error: the module could not be loaded", DialogIcon::None);
    answer.join();
    return box;
  }
};

TEST_F(SdlDesktopFrameOnXvfb, ThePictureThePointerAndTheBoxesFollowTheSizeTheUserGivesTheWindow) {
  SdlPlatform platform;
  platform.CreateWindow({kTitle, {674, 518}, {0, 0}, nullptr});
  platform.SetDesktopFrame(Size{640, 480});
  platform.ShowWindow({0, 0});
  const CursorShape pointer = BlockPointer();
  platform.SetPointerShape(&pointer);
  const Image16 framebuffer = Pattern();
  const RgbImage picture = Widened(framebuffer);
  const Rect whole{0, 0, framebuffer.width, framebuffer.height};

  // Twice the picture's size fits the desktop with room for a frame: each
  // pixel a 2 x 2 block, the window centred, the pointer twice its size.
  const Rect twice{320, 60, 1280, 960};
  ASSERT_TRUE(ombrel::e2e::PollUntil([&] { return WindowRect(platform) == twice; }, std::chrono::milliseconds(5000)))
      << "the window is at " << testing::PrintToString(WindowRect(platform));
  platform.Present(framebuffer, {&whole, 1});
  EXPECT_TRUE(ShowsScaled(twice, picture));
  const ombrel::e2e::CursorImage large = PointerOver(twice);
  EXPECT_EQ(large.width, 64);
  EXPECT_EQ(large.height, 64);
  EXPECT_EQ(large.hotX, 3);
  EXPECT_EQ(large.hotY, 3);
  EXPECT_EQ(OpaqueBounds(large), (Rect{0, 0, 6, 4})) << "each pixel of the shape a 2 x 2 block";

  // A box over it: in the middle of the picture, twice the size it has over
  // a picture shown at its own size.
  const std::optional<Rect> boxTwice = BoxOf(platform);

  // The user makes it 1366 x 768: the picture 1.6 times its size between
  // bars, the pointer at its own size again.
  ResizeWindow({1366, 768});
  ASSERT_TRUE(RedrawsAt(platform, {1366, 768}, framebuffer)) << "no redraw at the new size";
  const Rect laptop{twice.left, twice.top, 1366, 768};
  EXPECT_TRUE(ShowsScaled(laptop, picture));
  const ombrel::e2e::CursorImage own = PointerOver(laptop);
  EXPECT_EQ(own.width, 32);
  EXPECT_EQ(own.hotX, 1);
  // A move onto the left bar is a move to the picture's left edge; a press
  // there lands nowhere.
  EXPECT_TRUE(LandsAt(platform, {laptop.left + 50, laptop.top + 300}, Point{0, 187}));
  ombrel::e2e::Input(server_).Click({laptop.left + 60, laptop.top + 300});
  std::optional<Point> pressed;
  TakeEventsUntil(platform, [&](const PlatformEvent& e) {
    if (e.type == PlatformEvent::Type::ButtonPress) pressed = e.position;
    return pressed.has_value();
  });
  EXPECT_EQ(pressed, kOffWindow) << "a press on the bar";
  const std::optional<Rect> boxLaptop = BoxOf(platform);

  // The picture's own size: unscaled, and the box as large as it is there.
  ResizeWindow({640, 480});
  ASSERT_TRUE(RedrawsAt(platform, {640, 480}, framebuffer)) << "no redraw at the picture's size";
  const Rect own480{twice.left, twice.top, 640, 480};
  EXPECT_TRUE(ShowsScaled(own480, picture));
  const std::optional<Rect> boxOwn = BoxOf(platform);

  ASSERT_TRUE(boxTwice && boxLaptop && boxOwn) << "a box did not come up";
  const auto centre = [](const Rect& r) { return Point{r.left + r.width / 2, r.top + r.height / 2}; };
  const Point twiceCentre = centre(twice);
  const Point laptopCentre{laptop.left + 171 + 512, laptop.top + 384};
  const Point ownCentre = centre(own480);
  EXPECT_NEAR(centre(*boxTwice).x, twiceCentre.x, 1);
  EXPECT_NEAR(centre(*boxTwice).y, twiceCentre.y, 1);
  EXPECT_NEAR(centre(*boxLaptop).x, laptopCentre.x, 1);
  EXPECT_NEAR(centre(*boxLaptop).y, laptopCentre.y, 1);
  EXPECT_NEAR(centre(*boxOwn).x, ownCentre.x, 1);
  EXPECT_NEAR(centre(*boxOwn).y, ownCentre.y, 1);
  // The font's sizes step by whole pixels: within a tenth.
  EXPECT_NEAR(static_cast<double>(boxTwice->width) / boxOwn->width, 2.0, 0.2);
  EXPECT_NEAR(static_cast<double>(boxTwice->height) / boxOwn->height, 2.0, 0.2);
  EXPECT_NEAR(static_cast<double>(boxLaptop->width) / boxOwn->width, 1.6, 0.16);
}

}  // namespace
}  // namespace ui
