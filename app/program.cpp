#include "app/program.h"

#include "playback/playback.h"
#include "screen/ombrel_form.h"

namespace ombrel {

int RunOmbrel(ui::Platform& platform, ModulePlayer& player, DisplayLibrary& display) {
  ui::Application app(platform);
  ProgramShell shell(app);
  Playback playback(player, shell);
  app.SetTitle(std::string(kApplicationTitle));
  app.SetIcon(MainScreenSettings().icon);
  try {
    app.CreateForm<TOmbrelForm>(shell, playback, display);
    app.Run();
  } catch (const ui::OrderlyStopRequest&) {
    // An orderly stop skips the rest of whatever was running; the clean-up
    // below ends the program as every other way out does.
  }
  app.Shutdown();
  return shell.ExitCode();
}

}  // namespace ombrel
