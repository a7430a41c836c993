// The bare SDL2 window in a binary of its own that links SDL2 alone, so its
// start shows what loading the program's other libraries adds. Started by
// startup_bench, to which it reports on file descriptor 3.
#include "bench/startup/sdl_bare_window.h"

int main() {
  startup::ChildReport report;
  report.Mark(startup::Phase::Main);
  const int code = startup::RunBareWindow(report);
  report.Send();
  return code;
}
