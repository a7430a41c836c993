// The hints the SDL platform depends on, against environment variables of
// the same name, which SDL would otherwise let win: while the platform runs
// its own values hold, and once it has gone the environment's are back. On
// Linux on a private X server (Xvfb); on Windows (under Wine) as the program
// runs there, where the pixels-per-inch hints matter.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "ui/sdl_platform.h"

#ifndef _WIN32
#include <stdlib.h>

#include "testing/x11_server.h"
#endif

namespace ui {
namespace {

// The system's video driver, and the double-click distance the desktop
// gives: Windows its own setting (half its 4-pixel double-click rectangle,
// Wine's default too), Xvfb none, and then the common desktops' few pixels.
#ifdef _WIN32
constexpr const char* kVideoDriver = "windows";
constexpr const char* kDoubleClickRadius = "2";
#else
constexpr const char* kVideoDriver = "x11";
constexpr const char* kDoubleClickRadius = "5";
#endif

TEST(SdlPlatformHints, TheHintsItSetsHoldOverTheEnvironment) {
#ifndef _WIN32
  const ombrel::e2e::XServer server;
  setenv("DISPLAY", server.DisplayName().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
#endif
  struct Case {
    const char* hint;
    const char* environment;
    const char* effective;
  };
  const Case cases[] = {
      // Offscreen would run the program unseen.
      {SDL_HINT_VIDEODRIVER, "offscreen", kVideoDriver},
      // Awareness declared by SDL would change the pixels per inch Windows
      // reports after the program has read them.
      {SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2", ""},
      {SDL_HINT_WINDOWS_DPI_SCALING, "1", "0"},
      {SDL_HINT_FRAMEBUFFER_ACCELERATION, "opengl", "0"},
      {SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1", "0"},
      {SDL_HINT_NO_SIGNAL_HANDLERS, "0", "1"},
      // The click that activates the window must reach the menu.
      {SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "0", "1"},
      {SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "32", kDoubleClickRadius},
  };
  for (const Case& c : cases) SDL_setenv(c.hint, c.environment, 1);
  {
    SdlPlatform platform;
    for (const Case& c : cases) EXPECT_STREQ(SDL_GetHint(c.hint), c.effective) << c.hint;
  }
  for (const Case& c : cases) EXPECT_STREQ(SDL_GetHint(c.hint), c.environment) << c.hint << " after the platform";
}

}  // namespace
}  // namespace ui
