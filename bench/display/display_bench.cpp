// Full screen's cost, each run in a fresh process on a real mode-switching X
// server (Xorg with the dummy driver, started here; this needs root):
// - from the start of the process to the first frame on the switched
//   display, and from the decision to end to the desktop's mode restored,
//   for the whole program (started in the source tree's song folder, ended
//   with Esc in its intro), the display-mode layer on the program's
//   platform, the same without its guardian, and a bare SDL2 program making
//   the same switch;
// - the guardian's own cost while the program runs: its memory, and how
//   often it wakes.
// Subjects take turns run by run, so a slow spell of the machine falls on
// all of them alike; ratios are taken pair by pair.
//
// Usage: display_bench [--runs=N]       (the harness)
//        display_bench --child=SUBJECT [--hold-ms=N]   (one run; prints its
//        moments, and with --hold-ms stays in full screen that long)
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/program.h"
#include "display/full_screen.h"
#include "display/mode_guardian.h"
#include "display/sdl_display.h"
#include "playback/openmpt_player.h"
#include "testing/forwarding_platform.h"
#include "testing/recording_shell.h"
#include "testing/x11_xorg_dummy.h"
#include "ui/sdl_platform.h"

extern char** environ;

namespace {

using namespace ombrel;
using Nanoseconds = std::int64_t;

Nanoseconds Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr ui::Size kWindowSize{674, 518};

// The moments of one run, printed by the child as one line.
struct Moments {
  Nanoseconds frame = 0, ending = 0, hidden = 0, restored = 0;
};

void Print(const Moments& m) {
  std::printf("frame %lld ending %lld hidden %lld restored %lld\n", static_cast<long long>(m.frame),
              static_cast<long long>(m.ending), static_cast<long long>(m.hidden), static_cast<long long>(m.restored));
  std::fflush(stdout);
}

// The display-mode layer on the program's own platform, as the main screen
// will use it.
int RunLayer(const std::filesystem::path& guardian, int holdMs) {
  Moments m;
  ui::SdlPlatform platform;
  platform.CreateWindow({.title = "bench", .size = kWindowSize, .position = {100, 100}, .icon = nullptr});
  SdlDisplayLibrary library(guardian);
  test::RecordingShell shell{test::OnMessage::Print, test::OnStop::Return};
  std::unique_ptr<TDirectDraw> object;
  TDirectDrawSurface* primary = nullptr;
  TDirectDrawSurface* back = nullptr;
  const FullScreenFields fields{object, primary, back};
  StartFullScreen(fields, library, platform.NativeWindowId(), shell);
  const ui::Size screen = platform.ScreenSize();
  platform.ShowWindow(
      {std::max(0, (screen.width - kWindowSize.width) / 2), std::max(0, (screen.height - kWindowSize.height) / 2)});
  const ui::Image16 framebuffer(kWindowSize.width, kWindowSize.height, 0xF800);
  const ui::Rect whole{0, 0, kWindowSize.width, kWindowSize.height};
  platform.Present(framebuffer, {&whole, 1});
  m.frame = Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  m.ending = Now();
  platform.HideWindow();
  m.hidden = Now();
  EndFullScreen(fields);
  m.restored = Now();
  platform.DestroyWindow();
  Print(m);
  return 0;
}

// The program's own platform, noting the moments of a run of the whole
// program: the first frame presented on the switched display, then Esc given
// `holdMs` later, the window leaving the screen, and the destruction of the
// window, which comes after the main screen's destroy handler has restored
// the mode.
class MomentsPlatform final : public ui::testing::ForwardingPlatform {
 public:
  MomentsPlatform(ui::Platform& inner, int holdMs) : ForwardingPlatform(inner), holdMs_(holdMs) {}
  const Moments& Noted() const { return m_; }

  void HideWindow() override {
    Inner().HideWindow();
    Note(m_.hidden);
  }
  void MinimizeWindow() override {
    Inner().MinimizeWindow();
    Note(m_.hidden);
  }
  void DestroyWindow() override {
    Note(m_.restored);
    Inner().DestroyWindow();
  }
  void Present(const ui::Image16& framebuffer, std::span<const ui::Rect> dirty) override {
    Inner().Present(framebuffer, dirty);
    if (Inner().ScreenSize() == ui::Size{640, 480}) Note(m_.frame);
  }
  std::optional<ui::PlatformEvent> WaitEvent(std::optional<ui::Clock::time_point> deadline) override {
    if (m_.frame != 0 && m_.ending == 0) {
      const auto escAt = ui::Clock::now() + std::chrono::milliseconds(holdMs_);
      if (!deadline || escAt < *deadline) deadline = escAt;
      if (auto event = Inner().WaitEvent(deadline)) return event;
      if (ui::Clock::now() < escAt) return std::nullopt;
      Note(m_.ending);
      ui::PlatformEvent esc;
      esc.type = ui::PlatformEvent::Type::KeyUp;
      esc.key = ui::kVkEscape;
      return esc;
    }
    return Inner().WaitEvent(deadline);
  }

 private:
  static void Note(Nanoseconds& moment) {
    if (moment == 0) moment = ::Now();
  }

  int holdMs_;
  Moments m_;
};

// The whole program as main() builds it, with the guardian beside it.
int RunProgram(int holdMs) {
  std::filesystem::current_path(OMBREL_SOURCE_DIR);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ui::SdlPlatform sdl;
  MomentsPlatform platform(sdl, holdMs);
  SdlDisplayLibrary display(GuardianBesideProgram());
  OpenMptPlayer player;
  if (RunOmbrel(platform, player, display) != 0 || platform.Noted().frame == 0) {
    return 1;
  }
  Print(platform.Noted());
  return 0;
}

// The same switch in a bare SDL2 program: the exact mode, a full-screen
// window, one frame, and back.
int RunBare(int holdMs) {
  Moments m;
  // The same window path as the program's platform: a plain window surface,
  // no OpenGL stack.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bench", 100, 100, kWindowSize.width, kWindowSize.height,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  SDL_DisplayMode mode{};
  bool found = false;
  for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n && !found; ++i) {
    found = SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == 640 && mode.h == 480;
  }
  if (window == nullptr || !found || SDL_SetWindowDisplayMode(window, &mode) != 0 ||
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
    return 1;
  }
  SDL_ShowWindow(window);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 0));
  SDL_UpdateWindowSurface(window);
  m.frame = Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  m.ending = Now();
  SDL_HideWindow(window);
  m.hidden = Now();
  SDL_SetWindowFullscreen(window, 0);
  m.restored = Now();
  SDL_DestroyWindow(window);
  SDL_Quit();
  Print(m);
  return 0;
}

// ---------------------------------------------------------------------------
// The harness.

struct Run {
  double startToFrameMs = 0, hideMs = 0, restoreMs = 0;
  long maxRssKb = 0;
};

std::optional<Run> RunChild(const std::string& self, const std::string& subject) {
  std::array<int, 2> out{};
  if (pipe(out.data()) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string arg = "--child=" + subject;
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), arg.data(), nullptr};
  pid_t pid = -1;
  const Nanoseconds started = Now();
  const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Moments m;
  long long frame = 0, ending = 0, hidden = 0, restored = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "frame %lld ending %lld hidden %lld restored %lld", &frame, &ending, &hidden,
                  &restored) != 4) {
    std::fprintf(stderr, "%s: the run failed\n", subject.c_str());
    return std::nullopt;
  }
  return Run{.startToFrameMs = static_cast<double>(frame - started) / 1e6,
             .hideMs = static_cast<double>(hidden - ending) / 1e6,
             .restoreMs = static_cast<double>(restored - ending) / 1e6,
             .maxRssKb = usage.ru_maxrss};
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
  std::ranges::sort(values);
  if (values.empty()) {
    return {};
  }
  return {values.front(), values[values.size() / 2], values.back()};
}

void Row(const char* what, const std::vector<double>& values, const char* unit) {
  const Spread s = SpreadOf(values);
  std::printf("  %-44s %9.2f %9.2f %9.2f  %s\n", what, s.min, s.median, s.max, unit);
}

// A field of /proc/PID/status, in its own unit.
long StatusField(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

// The guardian that `program` started; a guardian of an earlier run that
// is still on its way out is not it.
pid_t FindGuardian(const std::string& guardian, pid_t program) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline");
    std::string cmdline;
    std::getline(in, cmdline, '\0');
    const auto pid = static_cast<pid_t>(std::strtol(entry.path().filename().c_str(), nullptr, 10));
    if (cmdline == guardian && StatusField(pid, "PPid") == program) {
      return pid;
    }
  }
  return -1;
}

// The guardian while the program holds full screen for `holdMs`: its
// resident memory and the times it was scheduled meanwhile.
void MeasureGuardian(const std::string& self, const std::string& guardian, int holdMs) {
  std::string hold = "--hold-ms=" + std::to_string(holdMs);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>("--child=layer"), hold.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return;
  }
  pid_t watcher = -1;
  for (int i = 0; i < 500 && watcher < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    watcher = FindGuardian(guardian, pid);
  }
  if (watcher > 0) {
    // Let it settle into its wait, then count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long switchesBefore =
        StatusField(watcher, "voluntary_ctxt_switches") + StatusField(watcher, "nonvoluntary_ctxt_switches");
    const long rss = StatusField(watcher, "VmRSS");
    const long programRss = StatusField(pid, "VmRSS");
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs - 1000));
    const long switchesAfter =
        StatusField(watcher, "voluntary_ctxt_switches") + StatusField(watcher, "nonvoluntary_ctxt_switches");
    std::printf("  guardian resident memory                      %ld kB (the program: %ld kB)\n", rss, programRss);
    if (switchesBefore < 0 || switchesAfter < 0) {
      std::printf("  the guardian ended before its wake-ups were counted\n");
    } else {
      std::printf("  guardian wake-ups in %.1f s of full screen       %ld\n", (holdMs - 1000) / 1000.0,
                  switchesAfter - switchesBefore);
    }
  } else {
    std::printf("  no guardian was found\n");
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

int RunHarness(int runs) {
  std::optional<fullscreen::XorgDummy> server;
  if (const auto why = fullscreen::XorgDummy::WhyNot()) {
    std::fprintf(stderr, "display_bench: %s\n", why->c_str());
    return 1;
  }
  server.emplace();
  setenv("DISPLAY", server->DisplayName().c_str(), 1);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string guardian = (std::filesystem::path(self).parent_path() / "ombrel99-guardian").string();
  const std::array<std::string, 4> subjects = {"program", "layer", "unguarded", "bare"};
  std::map<std::string, std::vector<Run>> results;
  for (int round = -1; round < runs; ++round) {
    for (const std::string& subject : subjects) {
      const auto run = RunChild(self, subject);
      if (!run) {
        return 1;
      }
      if (round >= 0) {
        results[subject].push_back(*run);
      }
    }
  }
  std::printf("Full screen on Xorg (dummy driver), %d runs each, min / median / max\n", runs);
  for (const std::string& subject : subjects) {
    std::vector<double> frame, hide, restore, rss;
    for (const Run& r : results[subject]) {
      frame.push_back(r.startToFrameMs);
      hide.push_back(r.hideMs);
      restore.push_back(r.restoreMs);
      rss.push_back(static_cast<double>(r.maxRssKb) / 1024.0);
    }
    std::printf("%s\n", subject.c_str());
    Row("start to first frame at 640 x 480", frame, "ms");
    Row("end: the window hidden (SDL restores the mode)", hide, "ms");
    Row("end to the restore done", restore, "ms");
    Row("peak resident memory", rss, "MiB");
  }
  const std::pair<std::string, std::string> pairs[] = {{"program", "bare"}, {"layer", "bare"}, {"layer", "unguarded"}};
  for (const auto& [one, other] : pairs) {
    std::vector<double> frame, restore;
    for (std::size_t i = 0; i < results[one].size(); ++i) {
      frame.push_back(results[one][i].startToFrameMs / results[other][i].startToFrameMs);
      restore.push_back(results[one][i].restoreMs / results[other][i].restoreMs);
    }
    std::printf("%s / %s, pair by pair\n", one.c_str(), other.c_str());
    Row("start to first frame", frame, "x");
    Row("end to restored", restore, "x");
  }
  std::printf("the guardian while full screen lasts\n");
  MeasureGuardian(self, guardian, 6000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string child;
  int holdMs = 0, runs = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--child=")) {
      child = arg.substr(8);
    } else if (arg.starts_with("--hold-ms=")) {
      holdMs = std::atoi(argv[i] + 10);
    } else if (arg.starts_with("--runs=")) {
      runs = std::max(1, std::atoi(argv[i] + 7));
    }
  }
  if (child == "program") {
    return RunProgram(holdMs);
  }
  if (child == "layer") {
    return RunLayer(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ombrel99-guardian", holdMs);
  }
  if (child == "unguarded") {
    return RunLayer("/nonexistent/ombrel99-guardian", holdMs);
  }
  if (child == "bare") {
    return RunBare(holdMs);
  }
  return RunHarness(runs);
}
