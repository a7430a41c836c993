// The program from start to end on a given platform and module player, so the
// whole lifecycle runs the same on the real desktop and in tests.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

#include "display/display_driver.h"
#include "playback/module_player.h"
#include "screen/ombrel_form.h"
#include "shell/shell.h"
#include "ui/application.h"
#include "ui/platform.h"

namespace ombrel {

// The process exit codes. An orderly stop always follows a fatal message (the
// start-up refusals, the audio failure), so it reports a failure, as a
// launcher or a script expects; every other way out is a success.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitAfterFailureMessage = 1;

// The shell's operations on top of the GUI layer's application.
class ProgramShell final : public Shell {
 public:
  explicit ProgramShell(ui::Application& app) : app_(app) {}

  // The exit code once the program has ended.
  int ExitCode() const { return exitCode_; }

 private:
  void ShowMessage(std::string_view text, std::string_view detail) override { app_.ShowMessageDialog(text, detail); }
  void StopInOrder() override {
    exitCode_ = kExitAfterFailureMessage;
    app_.OrderlyStop();
  }

  ui::Application& app_;
  int exitCode_ = kExitSuccess;
};

// Sets the title, creates the main screen, runs the event loop and ends the
// program in order, on every way out. Full screen is entered through
// `display`, at the first showing or, when `first` says so, only once the
// user asks for it from the window on the desktop. Returns the process exit code: 1 after an orderly stop that
// followed a fatal message, 0 for the normal close and for the system's end
// notice. A failure of the platform itself passes on to the caller once the
// program has ended in order.
int RunOmbrel(ui::Platform& platform, ModulePlayer& player, DisplayLibrary& display,
              FirstShowing first = FirstShowing::FullScreen);

// Runs the program through `run` and returns its exit code; a failure that
// escapes it, of whatever type, ends with one line on `errors` and exit code
// 1 instead of the C++ run time's abort. By then RunOmbrel has ended the main
// screen and given the desktop's mode back. `show`, when given, then shows
// the same text where the system has no stderr that anyone reads.
int RunToTheEnd(const std::function<int()>& run, std::FILE* errors = stderr,
                const std::function<void(std::string_view)>& show = {});

}  // namespace ombrel
