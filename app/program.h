// The program from start to end on a given platform and module player, so the
// whole lifecycle runs the same on the real desktop and in tests.
#pragma once

#include "app/shell.h"
#include "playback/module_player.h"
#include "ui/application.h"
#include "ui/platform.h"

namespace ombrel {

inline constexpr const char* kApplicationTitle = "Ombrel '99";

// The shell's operations on top of the GUI layer's application.
class ProgramShell final : public Shell {
 public:
  explicit ProgramShell(ui::Application& app) : app_(app) {}
  void ShowMessageDialog(std::string_view text) override { app_.ShowMessageDialog(text); }
  [[noreturn]] void OrderlyStop() override { app_.OrderlyStop(); }

 private:
  ui::Application& app_;
};

// Sets the title, creates the main screen, runs the event loop and ends the
// program in order, on every way out. Returns the process exit code, which is
// 0 on every way out once the platform is up.
int RunOmbrel(ui::Platform& platform, ModulePlayer& player);

}  // namespace ombrel
