// The SDL platform's start-up without a display: it fails with the one-line
// message and gives back all it had taken, the signal mask and the SDL hints
// as they were before. On a display (Xvfb): the end notice comes through
// even when the process can open no descriptor and poll none, and a wait
// that SDL cannot make ends the event loop with its message.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "testing/x11_server.h"
#include "ui/sdl_platform.h"

namespace ui {
namespace {

using std::chrono::seconds;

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

// The real platform on a private X server, its display as the environment
// names it.
class SdlPlatformOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DISPLAY", server_.DisplayName().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  void TearDown() override { unsetenv("DISPLAY"); }

  ombrel::e2e::XServer server_;
};

// The soft limit on open descriptors, put back when the object goes.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = soft;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &previous_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit previous_{};
};

// Whether the platform delivers the system's end notice within a few seconds.
bool EndNoticeComes(SdlPlatform& platform) {
  const auto deadline = Clock::now() + seconds(5);
  while (const auto event = platform.WaitEvent(deadline))
    if (event->type == PlatformEvent::Type::EndSession) return true;
  return false;
}

// With the limit at 1 the process can open no new descriptor, and poll fails
// (EINVAL) for more than one at a time; SDL's wait on its one X connection
// still works. Each end-notice signal still reaches the event loop, one
// after the other. The first comes before the limit, so that everything on
// its way has run once (the sanitizers' checks need descriptors the first
// time).
TEST_F(SdlPlatformOnXvfb, EveryEndNoticeComesThroughWhenNoDescriptorCanBeUsed) {
  SdlPlatform platform;
  kill(getpid(), SIGTERM);
  ASSERT_TRUE(EndNoticeComes(platform));
  const DescriptorLimit justOne(1);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    kill(getpid(), signal);
    EXPECT_TRUE(EndNoticeComes(platform)) << strsignal(signal);
  }
}

// SDL's event queue shut down under the platform: SDL can wait for nothing
// any more, and says so only by the 0 it also gives for a time-out. The
// wait fails with its message instead of spinning, with a deadline and
// without one.
TEST_F(SdlPlatformOnXvfb, AWaitThatSdlCannotMakeFailsWithItsMessage) {
  SdlPlatform platform;
  while (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  const std::string expected =
      "The event loop cannot go on: SDL could not wait for the next event (The event system has been shut down).";
  try {
    platform.WaitEvent(Clock::now() + seconds(5));
    FAIL() << "the wait with a deadline ran out as if in time";
  } catch (const PlatformError& failure) {
    EXPECT_EQ(failure.what(), expected);
  }
  try {
    platform.WaitEvent(std::nullopt);
    ADD_FAILURE() << "the wait without a deadline returned";
  } catch (const PlatformError& failure) {
    EXPECT_EQ(failure.what(), expected);
  }
}

}  // namespace
}  // namespace ui
