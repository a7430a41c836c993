// Owners for what the SDL platform and its boxes take from SDL: objects, each
// released with SDL's own function, and hints, each put back as it was.
// Internal to the SDL platform.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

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

// An SDL hint set for as long as this object lives, over an environment
// variable of the same name (SDL_SetHint loses to one): the program depends
// on what it sets. The value it had before comes back afterwards. Without a
// value the hint is left as it is.
class ScopedHint {
 public:
  ScopedHint(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (!value) return;
    if (const char* before = SDL_GetHint(name)) previous_ = before;
    SDL_SetHintWithPriority(name, value->c_str(), SDL_HINT_OVERRIDE);
    set_ = true;
  }
  ~ScopedHint() {
    if (!set_) return;
    // The reset lets the environment speak again; a value set by the caller
    // before comes back on top where the environment says nothing.
    SDL_ResetHint(name_);
    if (previous_ && SDL_GetHint(name_) == nullptr) SDL_SetHint(name_, previous_->c_str());
  }
  ScopedHint(const ScopedHint&) = delete;
  ScopedHint& operator=(const ScopedHint&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
  bool set_ = false;
};

}  // namespace ui
