// The SDL platform's start-up without a display: it fails with the one-line
// message and gives back all it had taken, the signal mask and the SDL hints
// as they were before.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>

#include <cstdlib>

#include "ui/sdl_platform.h"

namespace ui {
namespace {

sigset_t CurrentMask() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

TEST(SdlPlatformStartUp, WithoutADisplayItFailsAndLeavesMaskAndHintsAsItFoundThem) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  SDL_ResetHints();
  // What the caller had set before: one of the end-notice signals blocked
  // already, and a hint the platform sets too.
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hangUp, nullptr);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");

  try {
    SdlPlatform platform;
    ADD_FAILURE() << "the platform started without a display";
  } catch (const PlatformError& failure) {
    EXPECT_STREQ(failure.what(),
                 "Cannot open the display: no X11 or Wayland desktop could be reached (is DISPLAY set?).");
  }

  const sigset_t mask = CurrentMask();
  EXPECT_EQ(sigismember(&mask, SIGTERM), 0) << "SIGTERM is still blocked";
  EXPECT_EQ(sigismember(&mask, SIGINT), 0) << "SIGINT is still blocked";
  EXPECT_EQ(sigismember(&mask, SIGHUP), 1) << "SIGHUP was blocked before and must stay so";
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "1");
  for (const char* unset : {SDL_HINT_NO_SIGNAL_HANDLERS, SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, SDL_HINT_VIDEODRIVER,
                            SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, SDL_HINT_MOUSE_DOUBLE_CLICK_TIME})
    EXPECT_EQ(SDL_GetHint(unset), nullptr) << unset;
  pthread_sigmask(SIG_UNBLOCK, &hangUp, nullptr);
}

}  // namespace
}  // namespace ui
