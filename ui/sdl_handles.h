// Owners for the SDL objects the platform and its boxes hold: each releases
// its object with SDL's own function when it goes. Internal to the SDL
// platform.
#pragma once

#include <SDL.h>

#include <memory>

namespace ui {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* p) const {
    Release(p);
  }
};
using WindowPtr = std::unique_ptr<SDL_Window, Releaser<SDL_DestroyWindow>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, Releaser<SDL_FreeSurface>>;
using CursorPtr = std::unique_ptr<SDL_Cursor, Releaser<SDL_FreeCursor>>;

}  // namespace ui
