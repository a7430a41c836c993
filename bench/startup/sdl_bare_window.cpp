/*
 * Makes the bare SDL2 window step by step, marking each phase on the report as it is reached and,
 * on the first failing SDL call, noting SDL's error and returning 1. The video guard and the
 * window pointer are scope-bound, so every early return destroys the window before video is quit.
 */
#include "bench/startup/sdl_bare_window.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>

namespace startup {
namespace {

// The size and design position of the program's main window.
constexpr int kWidth = 674, kHeight = 518;
constexpr int kDesignLeft = 98, kDesignTop = 28;

// Quits video on destruction only when initialisation succeeded; copying is deleted, so the quit
// happens at most once.
struct VideoSubsystem {
  VideoSubsystem() : ok(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
  ~VideoSubsystem() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
  bool ok;
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

}  // namespace

int RunBareWindow(ChildReport& report) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  VideoSubsystem video;
  if (!video.ok) {
    report.NoteFailure(std::string("cannot open the display: ") + SDL_GetError());
    return 1;
  }
  report.Mark(Phase::VideoReady);
  // No form is built here, so this step takes zero time.
  report.Mark(Phase::FormBuilt);

  const std::unique_ptr<SDL_Window, WindowDeleter> window(SDL_CreateWindow(
      "Ombrel '99", kDesignLeft, kDesignTop, kWidth, kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS));
  if (!window) {
    report.NoteFailure(std::string("cannot create the window: ") + SDL_GetError());
    return 1;
  }
  report.Mark(Phase::WindowCreated);

  // Centred on the screen, as the program places its window at the first showing.
  SDL_DisplayMode mode{};
  // Without a readable mode, the screen is taken as the window's own size, which places it at 0,0.
  // On a 1024 x 768 screen it lands at 175,125; std::max stops a smaller screen from giving a
  // negative position.
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) mode = {SDL_PIXELFORMAT_UNKNOWN, kWidth, kHeight, 0, nullptr};
  SDL_SetWindowPosition(window.get(), std::max(0, (mode.w - kWidth) / 2), std::max(0, (mode.h - kHeight) / 2));
  SDL_ShowWindow(window.get());
  SDL_RaiseWindow(window.get());
  report.Mark(Phase::WindowShown);

  SDL_Surface* surface = SDL_GetWindowSurface(window.get());
  if (surface == nullptr) {
    report.NoteFailure(std::string("no window surface: ") + SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const SDL_Rect whole{0, 0, kWidth, kHeight};
  // One rectangle covering the whole window is presented.
  if (SDL_UpdateWindowSurfaceRects(window.get(), &whole, 1) != 0) {
    report.NoteFailure(std::string("cannot present: ") + SDL_GetError());
    return 1;
  }
  report.Mark(Phase::FirstFrame);
  return 0;
}

}  // namespace startup
