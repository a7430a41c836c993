// A bare SDL2 window for Windows, built as ombrel99.exe is (statically, of
// the GUI subsystem, with the same SDL2): the yardstick for the program's
// start under Wine. The program's 674 x 518 borderless window, made with the
// same hints, filled black and presented once; then it waits for the end.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include "bench/wine/sdl_windows_black_window.h"

int main() {
  SDL_SetMainReady();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = ombrel::bench::OpenBlackWindow(SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 674, 518);
  if (window == nullptr) return 1;
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) break;
    if (ombrel::bench::Exposed(event)) ombrel::bench::PaintBlack(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
