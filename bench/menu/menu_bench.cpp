// The living menu measured from outside, on the real program in a private
// Xvfb with SDL's disk audio driver, over several fresh runs:
//
// - The intro's beat. The program's ticks show on the screen and in the
//   sound: the intro song starts at the second tick (the audio file stops
//   being silent), the title picture at the third, black again at the
//   seventh, the menu at the ninth. Each is reported as its delay from its
//   one-second slot, the grid of slots laid by the screen tick that came most
//   nearly on time; the song's delay also holds the audio device's
//   buffering. Once on an idle machine and once with the second core kept
//   busy by a spinning process.
// - The way out. Esc released (the key event sent) to the window off the
//   screen, to the last of the sound, and to the process gone.
// - Idle cost. The menu up, a song playing, the pointer still: the process's
//   CPU time per second, and how often its GUI thread woke (context
//   switches), which must be none, since the loop waits for events. Full
//   screen, and in a window (--window) on a 1920 x 1080 desktop, where the
//   picture is drawn twice its size.
//
// Run from anywhere; it needs Xvfb and xdotool, as the end-to-end tests do.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/e2e_harness.h"

namespace ombrel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;

double Ms(Clock::duration d) { return duration<double, std::milli>(d).count(); }

// The figure's minimum, median and maximum over the runs.
void Report(const std::string& name, std::vector<double> values, const char* unit) {
  if (values.empty()) {
    std::printf("%-44s (no runs)\n", name.c_str());
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf("%-44s min %8.1f  median %8.1f  max %8.1f %s  (%zu runs)\n", name.c_str(), values.front(),
              values[values.size() / 2], values.back(), unit, values.size());
}

// What one pixel of the window shows: the title picture, black, or the menu.
enum class Shows { Black, TitlePicture, Menu, Other };

Shows Classify(ui::Rgb888 p, ui::Rgb888 title, ui::Rgb888 menu) {
  if (p == ui::Rgb888{0, 0, 0}) return Shows::Black;
  if (p == title) return Shows::TitlePicture;
  if (p == menu) return Shows::Menu;
  return Shows::Other;
}

// The process's user and system time so far, in seconds, and its GUI
// thread's context switches.
struct ProcessCounters {
  double cpuSeconds = 0;
  long mainThreadSwitches = 0;
};

ProcessCounters Read(pid_t pid) {
  ProcessCounters counters;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
  if (f.size() > 12)
    counters.cpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
      counters.mainThreadSwitches += std::stol(line.substr(line.find(':') + 1));
  }
  return counters;
}

struct Figures {
  std::map<std::string, std::vector<double>> values;
  void Add(const std::string& name, double v) { values[name].push_back(v); }
};

// The program's cost while nobody does anything, over five seconds once the
// last input has been taken: its CPU time per second and its GUI thread's
// wake-ups per second, as `what`.
void MeasureIdle(Figures& figures, const std::string& what, pid_t pid) {
  std::this_thread::sleep_for(milliseconds(500));
  const ProcessCounters before = Read(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const ProcessCounters after = Read(pid);
  const double seconds = duration<double>(Clock::now() - start).count();
  figures.Add(what + ", song playing: process CPU ms per s", 1000 * (after.cpuSeconds - before.cpuSeconds) / seconds);
  figures.Add(what + ", song playing: GUI thread wake-ups per s",
              static_cast<double>(after.mainThreadSwitches - before.mainThreadSwitches) / seconds);
}

// Whether a visit also measures the idle menu, which only means something on an
// otherwise idle machine.
enum class IdleMenu { Measure, Skip };

void OneVisit(Figures& figures, const std::string& condition, IdleMenu idleMenu) {
  XServer x;
  ProgramUnderTest program(&x);
  const TopLevelWindow window = program.WaitForMainWindow(x, milliseconds(30000));
  // A point where black, the title picture and the menu all differ.
  const RgbImage titleImage = ExpectedScreen({674, 518}).Draw("Logo", {0, 0, 674, 518}).Image();
  const RgbImage menuImage = ExpectedScreen({674, 518}).Draw("ImagePozadi", {0, 0, 674, 518}).Image();
  ui::Point at{0, 240};
  while (at.x < 639 &&
         (titleImage.At(at.x, at.y) == ui::Rgb888{0, 0, 0} || menuImage.At(at.x, at.y) == ui::Rgb888{0, 0, 0} ||
          titleImage.At(at.x, at.y) == menuImage.At(at.x, at.y)))
    ++at.x;
  const ui::Point probe{window.frame.left + at.x, window.frame.top + at.y};
  const ui::Rgb888 title = titleImage.At(at.x, at.y), menu = menuImage.At(at.x, at.y);

  std::optional<Clock::time_point> audible, titleShown, titleHidden, menuShown;
  Shows last = Shows::Black;
  PollUntil(
      [&] {
        const auto now = Clock::now();
        if (!audible && program.Audio().Audible()) audible = now;
        const Shows shows = Classify(x.Grab({probe.x, probe.y, 1, 1}).At(0, 0), title, menu);
        if (shows != last) {
          if (shows == Shows::TitlePicture && !titleShown) titleShown = now;
          if (shows == Shows::Black && titleShown && !titleHidden) titleHidden = now;
          if (shows == Shows::Menu && !menuShown) menuShown = now;
          last = shows;
        }
        return menuShown.has_value();
      },
      milliseconds(40000), milliseconds(1));
  if (!titleShown || !titleHidden || !menuShown || !audible) {
    std::fprintf(stderr, "a run missed a step of the intro (sound %d, title %d, black %d, menu %d); stderr:\n%s\n",
                 audible.has_value(), titleShown.has_value(), titleHidden.has_value(), menuShown.has_value(),
                 program.Stderr().c_str());
    return;
  }
  // The slots are one second apart; the grid is laid where the tick that came
  // most nearly on time puts it, so every delay is that tick's lateness
  // against the best of them.
  const auto slot = [](int tick) { return std::chrono::seconds(tick); };
  const Clock::time_point origin = std::min({*titleShown - slot(3), *titleHidden - slot(7), *menuShown - slot(9)});
  const std::string prefix = "intro, " + condition + ": ";
  figures.Add(prefix + "tick 2, song heard, from its slot", Ms(*audible - (origin + slot(2))));
  figures.Add(prefix + "tick 3, title picture, from its slot", Ms(*titleShown - (origin + slot(3))));
  figures.Add(prefix + "tick 7, title hidden, from its slot", Ms(*titleHidden - (origin + slot(7))));
  figures.Add(prefix + "tick 9, menu, from its slot", Ms(*menuShown - (origin + slot(9))));

  if (idleMenu == IdleMenu::Measure) {
    // The pointer rests off the menu's titles; the intro song plays on.
    Input(x).MoveTo({window.frame.left + 20, window.frame.top + 20});
    MeasureIdle(figures, "idle menu", program.Process().Pid());
  }

  // The way out.
  x.Focus(window.id);
  const auto escape = Clock::now();
  Input(x).Key("Escape");
  std::optional<Clock::time_point> gone, silent;
  const std::uintmax_t tail = 48000 * 8 / 100;  // the last 10 ms written
  PollUntil(
      [&] {
        const auto now = Clock::now();
        bool viewable = false;
        for (const TopLevelWindow& w : x.TopLevelWindows()) viewable = viewable || (w.id == window.id && w.viewable);
        if (!viewable && !gone) gone = now;
        const std::uintmax_t size = program.Audio().bytes / 4 * 4;
        if (!silent && size > tail && program.Audio(size - tail).Silent()) silent = now;
        return gone && silent;
      },
      milliseconds(10000), milliseconds(1));
  const auto status = program.Process().WaitForExit(milliseconds(10000));
  const auto exited = Clock::now();
  if (gone) figures.Add("Esc to window off the screen (ms)", Ms(*gone - escape));
  if (silent) figures.Add("Esc to the last of the sound (ms)", Ms(*silent - escape));
  if (status) figures.Add("Esc to process gone (ms)", Ms(exited - escape));
}

// The menu's idle cost in a window on the desktop: started with --window on
// a 1920 x 1080 Xvfb, where the window is 1280 x 960 and the picture drawn
// at twice its size, each pixel a 2 x 2 block.
void IdleInAWindow(Figures& figures) {
  XServer x({1920, 1080});
  ProgramOptions options;
  options.arguments = {"--window"};
  ProgramUnderTest program(&x, options);
  const TopLevelWindow window = program.WaitForMainWindow(x, milliseconds(30000));
  const RgbImage menuImage = ExpectedScreen({674, 518}).Draw("ImagePozadi", {0, 0, 674, 518}).Image();
  const ui::Point at{20, 240};
  const ui::Rgb888 menu = menuImage.At(at.x, at.y);
  const bool up = PollUntil(
      [&] {
        return window.frame.width == 1280 &&
               x.Grab({window.frame.left + 2 * at.x, window.frame.top + 2 * at.y, 1, 1}).At(0, 0) == menu;
      },
      milliseconds(40000), milliseconds(20));
  if (!up) {
    std::fprintf(stderr, "the menu did not come up in the window (%dx%d); stderr:\n%s\n", window.frame.width,
                 window.frame.height, program.Stderr().c_str());
    return;
  }
  Input(x).MoveTo({window.frame.left + 40, window.frame.top + 40});
  MeasureIdle(figures, "idle menu in a window", program.Process().Pid());
}

// Keeps one core busy for as long as it lives.
class BusyCore {
 public:
  BusyCore() {
    LaunchOptions options;
    options.argv = {"sh", "-c", "while :; do :; done"};
    spinner_ = std::make_unique<ChildProcess>(options);
  }

 private:
  std::unique_ptr<ChildProcess> spinner_;
};

int Main(int runs) {
  Figures figures;
  for (int i = 0; i < runs; ++i) OneVisit(figures, "idle machine", IdleMenu::Measure);
  for (int i = 0; i < runs; ++i) IdleInAWindow(figures);
  {
    const BusyCore busy;
    for (int i = 0; i < runs; ++i) OneVisit(figures, "second core busy", IdleMenu::Skip);
  }
  for (const auto& [name, values] : figures.values) {
    const bool perSecond = name.find("per s") != std::string::npos;
    Report(name, values, perSecond ? "" : "ms");
  }
  return 0;
}

}  // namespace
}  // namespace ombrel::e2e

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  return ombrel::e2e::Main(runs);
}
