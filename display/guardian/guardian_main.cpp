// The display guardian: a watcher process that the program starts before its
// first mode switch. It records the X screen's setting, tells the program it
// is ready, and sleeps in a read on a socket from the program. When the
// program restores the display itself it says so and the guardian ends; when
// the socket closes without that word (the program was killed, or crashed) the guardian
// puts the recorded setting back, unless the user has set another meanwhile,
// and ends. It never outlives the program by more than a second.
//
// Usage: ombrel99-guardian DISPLAY WIDTH HEIGHT, with its end of the socket
// on descriptor 3.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "display/guardian_protocol.h"
#include "display/screen_setting.h"
#include "display/x11_screen_setting.h"

namespace {

using namespace ombrel;

void Report(char word) { [[maybe_unused]] const auto written = write(kGuardianFd, &word, 1); }

// The program's word, or end of file once the program's end is closed: the
// kernel closes it whichever way the program ends. The read sleeps until
// then, so the guardian wakes for nothing while the program runs.
char AwaitProgram() {
  char word = 0;
  for (;;) {
    const ssize_t got = read(kGuardianFd, &word, 1);
    if (got == 1) {
      return word;
    }
    if (got == 0 || errno != EINTR) {
      return kGuardianProgramGone;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return 2;
  }
  const std::string displayName = argv[1];
  const unsigned width = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const unsigned height = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  // It runs in a session of its own (the program starts it so). The
  // terminal's Ctrl+C and hang-up, and a SIGTERM sent to all of a user's
  // processes at once, go to the program too, which answers them by
  // restoring the display itself; the guardian must still be there should
  // that go wrong. It ends when the program's end of the socket closes.
  signal(SIGTERM, SIG_IGN);
  signal(SIGINT, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);

  std::optional<ScreenSetting> recorded;
  {
    // No connection is held while the program runs: the guardian costs the
    // X server nothing then.
    X11Connection connection(displayName);
    recorded = connection.Read();
  }
  if (!recorded) {
    Report(kGuardianCannotGuard);
    return 1;
  }
  Report(kGuardianReady);

  if (AwaitProgram() == kGuardianDisarm) {
    return 0;
  }
  // Whatever happens from here, the guardian is gone within a second.
  alarm(1);
  X11Connection connection(displayName);
  const std::optional<ScreenSetting> now = connection.Read();
  if (!now || DecideRestore(*recorded, *now, width, height) == GuardianAction::LeaveAlone) {
    return 0;
  }
  return connection.Apply(*recorded) ? 0 : 1;
}
