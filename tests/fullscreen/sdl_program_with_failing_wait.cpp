// The whole program, as main() builds it, whose SDL event queue is shut down
// under it at the first key pressed: the next wait for an event fails for
// real, as it does whenever SDL can wait for nothing any more. Only the tests
// build this; the shipped program has no such switch.
#include <SDL.h>

#include <cstdio>

#include "app/program.h"
#include "display/mode_guardian.h"
#include "display/sdl_display.h"
#include "playback/openmpt_player.h"
#include "testing/forwarding_platform.h"
#include "ui/sdl_platform.h"

namespace {

class QueueGoneAtTheFirstKey final : public ui::testing::ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  std::optional<ui::PlatformEvent> WaitEvent(std::optional<ui::Clock::time_point> deadline) override {
    auto event = Inner().WaitEvent(deadline);
    if (event && event->type == ui::PlatformEvent::Type::KeyDown) {
      while (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_QuitSubSystem(SDL_INIT_EVENTS);
      return Inner().WaitEvent(deadline);
    }
    return event;
  }
};

}  // namespace

int main() {
  try {
    ui::SdlPlatform real;
    QueueGoneAtTheFirstKey platform(real);
    ombrel::SdlDisplayLibrary display(ombrel::GuardianBesideProgram());
    ombrel::OpenMptPlayer player;
    return ombrel::RunOmbrel(platform, player, display);
  } catch (const ui::PlatformError& failure) {
    std::fprintf(stderr, "ombrel99: %s\n", failure.what());
    return 1;
  }
}
