#include "app/program.h"

#include <exception>
#include <string>

#include "playback/playback.h"
#include "screen/ombrel_form.h"
#include "shell/escaped_failure.h"

namespace ombrel {

int RunOmbrel(ui::Platform& platform, ModulePlayer& player, DisplayLibrary& display, FirstShowing first) {
  ui::Application app(platform);
  ProgramShell shell(app);
  Playback playback(player, shell);
  app.SetTitle(std::string(kApplicationTitle));
  app.SetIcon(MainScreenSettings().icon);
  try {
    app.CreateForm<TOmbrelForm>(shell, playback, display, first);
    app.Run();
  } catch (const ui::OrderlyStopRequest&) {
    // An orderly stop skips the rest of whatever was running; the clean-up
    // below ends the program as every other way out does.
  } catch (...) {
    // A failure that no handler takes, such as a platform that can wait for
    // no more events: the main screen goes as on every other way out, giving
    // the display back while the shell and the playback it was built with
    // are still there, and the caller reports the failure.
    app.Shutdown();
    throw;
  }
  app.Shutdown();
  return shell.ExitCode();
}

int RunToTheEnd(const std::function<int()>& run, std::FILE* errors, const std::function<void(std::string_view)>& show) {
  try {
    return run();
  } catch (...) {
    const std::string text = WriteEscapedFailure(errors, DescribeEscapedFailure(std::current_exception()));
    if (show) show(text);
  }
  return kExitAfterEscapedFailure;
}

}  // namespace ombrel
