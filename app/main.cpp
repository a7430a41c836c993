// Ombrel '99: a full-screen music-selection menu.
#include <cstdio>

#include "app/program.h"
#include "display/mode_guardian.h"
#include "display/sdl_display.h"
#include "playback/openmpt_player.h"
#include "ui/sdl_platform.h"

int main() {
  try {
    ui::SdlPlatform platform;
    ombrel::SdlDisplayLibrary display(ombrel::GuardianBesideProgram());
    ombrel::OpenMptPlayer player;
    return ombrel::RunOmbrel(platform, player, display);
  } catch (const ui::PlatformError& failure) {
    // Without a display there is no window to speak through.
    std::fprintf(stderr, "ombrel99: %s\n", failure.what());
    return 1;
  }
}
