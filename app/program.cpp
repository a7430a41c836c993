#include "app/program.h"

#include <exception>
#include <new>
#include <string>

#include "playback/playback.h"
#include "screen/ombrel_form.h"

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

namespace {

// The line for a failure that escaped the program, kept on one line, and
// the same text shown where `show` shows it.
void ReportEscapedFailure(std::FILE* errors, const std::function<void(std::string_view)>& show, std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::fprintf(errors, "ombrel99: %s\n", text.c_str());
  std::fflush(errors);
  if (show) show(text);
}

}  // namespace

int RunToTheEnd(const std::function<int()>& run, std::FILE* errors, const std::function<void(std::string_view)>& show) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    ReportEscapedFailure(errors, show, "out of memory");
  } catch (const std::exception& failure) {
    const std::string text = failure.what();
    ReportEscapedFailure(errors, show, text.empty() ? "an unexpected failure ended the program" : text);
  } catch (...) {
    ReportEscapedFailure(errors, show, "an unexpected failure of an unknown kind ended the program");
  }
  return kExitAfterFailureMessage;
}

}  // namespace ombrel
