// The whole program, as main() builds it, with the display layer's primary
// surface failing on purpose right after the mode switch: the failure path
// that a real display rarely takes, walked on a real mode-switching X server.
// Only the tests build this; the shipped program has no such switch.
#include <cstdio>

#include "app/program.h"
#include "display/mode_guardian.h"
#include "display/sdl_display.h"
#include "playback/openmpt_player.h"
#include "testing/faulty_display.h"
#include "ui/sdl_platform.h"

int main() {
  try {
    ui::SdlPlatform platform;
    ombrel::SdlDisplayLibrary real(ombrel::GuardianBesideProgram());
    ombrel::FaultyDisplayLibrary display(
        real, {.step = ombrel::DisplayStep::CreateSurface, .code = ombrel::kDdErrOutOfMemory, .unlinked = false});
    ombrel::OpenMptPlayer player;
    return ombrel::RunOmbrel(platform, player, display);
  } catch (const ui::PlatformError& failure) {
    std::fprintf(stderr, "ombrel99: %s\n", failure.what());
    return 1;
  }
}
