// The program's system layers on Linux desktops: full screen through SDL and
// the X server's RandR, guarded by ombrel99-guardian beside the program.
#include "app/system_layers.h"
#include "display/mode_guardian.h"
#include "display/sdl_display.h"

namespace ombrel {

// A program started from a desktop or a terminal has its streams already.
void ConnectStandardStreams() {}

// A program started from a desktop's menu has its stderr in the session's
// log, and one started from a terminal in the terminal.
void ShowStartFailure(std::string_view /*text*/) {}

std::unique_ptr<DisplayLibrary> OpenDisplayLibrary() {
  return std::make_unique<SdlDisplayLibrary>(GuardianBesideProgram());
}

}  // namespace ombrel
