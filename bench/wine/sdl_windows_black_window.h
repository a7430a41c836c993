// The window of the plain SDL2 programs for Windows that the benchmarks under
// Wine set beside ombrel99.exe: borderless, titled as the program is, filled
// black.
#pragma once

#include <SDL.h>

namespace ombrel::bench {

// Fills the window black and shows it; again whenever its pixels are lost.
inline void PaintBlack(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
}

// The window, painted; null when SDL cannot make it.
inline SDL_Window* OpenBlackWindow(int x, int y, int width, int height) {
  SDL_Window* window = SDL_CreateWindow("Ombrel '99", x, y, width, height, SDL_WINDOW_BORDERLESS);
  if (window != nullptr) PaintBlack(window);
  return window;
}

// The event asks for the window to be painted again.
inline bool Exposed(const SDL_Event& event) {
  return event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
}

}  // namespace ombrel::bench
