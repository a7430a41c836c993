// The SDL platform's full-screen window given another size than its mode, as
// a Wayland compositor gives it the output's: on Xvfb, another client resizes
// the window, and the platform draws the picture scaled with its bars, maps
// the pointer back into the picture, and draws again at each new size; at the
// mode's own size everything is as before, pixel for pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/print_geometry.h"
#include "testing/wayland_compositor.h"
#include "testing/x11_server.h"
#include "tests/ui/sdl_platform_on_xvfb.h"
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

class SdlScalingOnXvfb : public SdlPlatformOnXvfb {
 protected:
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

}  // namespace
}  // namespace ui
