// Start-up time and peak memory of the program, beside a bare SDL2 window.
//
// Every run is a fresh process. The harness notes the time, forks and execs a
// child in the mode of one subject, and reads the child's report (see
// child_report.h): the moments it passed on its way to its first presented
// frame and its own memory peak. The kernel's rusage for the child gives the
// max RSS. Subjects take turns run by run, so a slow spell of the machine
// falls on all of them alike; a few warm-up rounds fill the page cache first.
//
// The subjects:
// - a bare SDL2 window from a binary that links SDL2 alone;
// - the same bare window from this binary, which links everything the
//   program links, so the difference is the cost of loading those libraries;
// - the program itself: RunOmbrel with the real SDL platform and module
//   player, ended by a close request right after its first frame.
//
// An X server is needed: without DISPLAY the harness starts its own Xvfb.
//
// Usage: startup_bench [--runs=N] [--warmup=N]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program.h"
#include "base/unique_fd.h"
#include "bench/startup/child_report.h"
#include "bench/startup/first_frame_platform.h"
#include "bench/startup/sdl_bare_window.h"
#include "display/mode_guardian.h"
#include "display/sdl_display.h"
#include "playback/openmpt_player.h"
#include "testing/x11_server.h"
#include "ui/sdl_platform.h"

namespace startup {
namespace {

// ---------------------------------------------------------------------------
// The child modes.

int RunProgram(ChildReport& report) {
  try {
    ui::SdlPlatform sdl;
    report.Mark(Phase::VideoReady);
    FirstFramePlatform platform(sdl, report);
    ombrel::SdlDisplayLibrary display(ombrel::GuardianBesideProgram());
    ombrel::OpenMptPlayer player;
    ombrel::RunOmbrel(platform, player, display);
  } catch (const std::exception& failure) {
    report.NoteFailure(failure.what());
    return 1;
  }
  if (!report.Marked(Phase::FirstFrame)) {
    report.NoteFailure("the program ended without presenting a frame");
    return 1;
  }
  return 0;
}

struct ChildMode {
  std::string_view name;
  int (*run)(ChildReport&);
};
constexpr ChildMode kChildModes[] = {
    {"program", RunProgram},
    {"bare", RunBareWindow},
};

int RunChild(std::string_view mode) {
  ChildReport report;
  report.Mark(Phase::Main);
  const auto it = std::ranges::find(kChildModes, mode, &ChildMode::name);
  if (it == std::end(kChildModes)) {
    std::fprintf(stderr, "startup_bench: no child mode \"%.*s\"\n", static_cast<int>(mode.size()), mode.data());
    return 2;
  }
  const int code = it->run(report);
  if (!report.Send()) std::fprintf(stderr, "startup_bench: the child runs only under the harness\n");
  return code;
}

// ---------------------------------------------------------------------------
// The harness.

struct Subject {
  std::string_view name;    // in the tables
  std::string_view binary;  // beside this one; empty: this binary
  std::string_view mode;    // the child mode, for this binary
};
constexpr Subject kSubjects[] = {
    {"bare SDL2 window, SDL2-only binary", "startup_bare_window", ""},
    {"bare SDL2 window, program's libraries", "", "bare"},
    {"Ombrel '99 to its first frame", "", "program"},
};

// The pair the ratios compare: the program and the bare window from the
// binary that links SDL2 alone.
constexpr std::size_t kBareSubject = 0;
constexpr std::size_t kProgramSubject = 2;

constexpr auto kChildTimeout = std::chrono::seconds(30);

struct Pipe {
  base::UniqueFd read, write;
};

Pipe MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  return {base::UniqueFd(fds[0]), base::UniqueFd(fds[1])};
}

// In a forked child before exec: puts `fd` at `target`, open across the exec.
// Only async-signal-safe calls here.
void MoveForExec(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else {
    dup2(fd, target);
  }
}

// Reads what arrives on `fd` until its writer closes it or the time is up;
// nothing when the time ran out.
std::optional<std::string> ReadUntilClosed(int fd, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

long SelfKb(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  return 0;
}

struct Sample {
  double firstFrameMs = 0;
  std::array<double, kPhaseCount> stepMs{};  // each phase from the one before; the first from the fork
  double maxRssMb = 0;                       // rusage of the child
  double peakMb = 0;                         // the child's own image, from exec on
  double minorFaults = 0;                    // pages the child touched for the first time, from rusage
};

struct Outcome {
  std::optional<Sample> sample;
  std::string failure;
};

double Ms(Nanoseconds ns) { return static_cast<double>(ns) / 1e6; }

Outcome RunOnce(const std::string& path, std::string_view mode) {
  std::vector<std::string> args = {path};
  if (!mode.empty()) args.push_back("--child=" + std::string(mode));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Pipe report = MakePipe();
  const Nanoseconds start = SteadyNow();
  const pid_t pid = fork();
  if (pid < 0) return {std::nullopt, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) {
    MoveForExec(report.write.Get(), kReportFd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  report.write.Reset();
  const auto line = ReadUntilClosed(report.read.Get(), kChildTimeout);
  if (!line) kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (!line) return {std::nullopt, "no report within " + std::to_string(kChildTimeout.count()) + " s; killed"};
  if (WIFSIGNALED(status)) return {std::nullopt, "the child died of signal " + std::to_string(WTERMSIG(status))};
  if (WEXITSTATUS(status) == 127) return {std::nullopt, "cannot start " + path};
  const auto parsed = ParseReport(*line);
  if (!parsed) {
    return {std::nullopt,
            "unreadable report \"" + *line + "\" (exit code " + std::to_string(WEXITSTATUS(status)) + ")"};
  }
  if (!parsed->problem.empty()) return {std::nullopt, parsed->problem};
  if (WEXITSTATUS(status) != 0) return {std::nullopt, "exit code " + std::to_string(WEXITSTATUS(status))};

  Sample s;
  Nanoseconds before = start;
  for (std::size_t i = 0; i < kPhaseCount; ++i) {
    s.stepMs[i] = Ms(parsed->times[i] - before);
    before = parsed->times[i];
  }
  s.firstFrameMs = Ms(parsed->times[static_cast<std::size_t>(Phase::FirstFrame)] - start);
  s.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  s.peakMb = static_cast<double>(parsed->peakKb) / 1024.0;
  s.minorFaults = static_cast<double>(usage.ru_minflt);
  return {s, {}};
}

struct Spread {
  double median, p25, p75, min, max;
};

Spread Summarise(std::vector<double> values) {
  std::ranges::sort(values);
  const auto at = [&](double q) {
    const double pos = q * static_cast<double>(values.size() - 1);
    const auto lo = static_cast<std::size_t>(pos);
    const std::size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (pos - static_cast<double>(lo));
  };
  return {at(0.5), at(0.25), at(0.75), values.front(), values.back()};
}

template <class Field>
std::vector<double> Collect(const std::vector<Sample>& samples, Field field) {
  std::vector<double> out;
  for (const Sample& s : samples) out.push_back(field(s));
  return out;
}

std::string MachineLine() {
  std::string model = "unknown CPU";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.starts_with("model name")) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + model;
}

struct Options {
  int runs = 15;
  int warmup = 2;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    int* target = arg.starts_with("--runs=") ? &o.runs : arg.starts_with("--warmup=") ? &o.warmup : nullptr;
    if (target == nullptr) return std::nullopt;
    *target = std::atoi(arg.substr(arg.find('=') + 1).data());
  }
  if (o.runs < 1 || o.warmup < 0) return std::nullopt;
  return o;
}

int RunHarness(const Options& options) {
  // A private X server for the children, when the harness has no display.
  // Its one mode is the program's full-screen size, so the mode switch
  // succeeds.
  std::unique_ptr<ombrel::e2e::XServer> xserver;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    xserver = std::make_unique<ombrel::e2e::XServer>();
    setenv("DISPLAY", xserver->DisplayName().c_str(), 1);
  }
  // Should a later start-up open the audio device, it must not wait for one.
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<std::string> paths;
  for (const Subject& s : kSubjects)
    paths.push_back(s.binary.empty() ? self.string() : (self.parent_path() / s.binary).string());

  // Linux counts the forked copy of the harness, before the exec, in the
  // child's max RSS: the harness's own size is a floor under that column.
  const double harnessMb = static_cast<double>(SelfKb("VmRSS:")) / 1024.0;

  std::vector<std::vector<Sample>> samples(std::size(kSubjects));
  // The program against the bare window of the same round: both ran one
  // right after the other, so a slow spell of the machine falls on both.
  std::vector<double> timeRatios, memoryRatios;
  int failures = 0;
  for (int round = 0; round < options.warmup + options.runs; ++round) {
    std::array<std::optional<Sample>, std::size(kSubjects)> thisRound;
    for (std::size_t i = 0; i < std::size(kSubjects); ++i) {
      Outcome outcome = RunOnce(paths[i], kSubjects[i].mode);
      if (!outcome.sample) {
        ++failures;
        std::cerr << "startup_bench: " << kSubjects[i].name << ": " << outcome.failure << '\n';
        continue;
      }
      thisRound[i] = outcome.sample;
      if (round >= options.warmup) samples[i].push_back(*outcome.sample);
    }
    const auto& bare = thisRound[kBareSubject];
    const auto& program = thisRound[kProgramSubject];
    if (round >= options.warmup && bare && program) {
      timeRatios.push_back(program->firstFrameMs / bare->firstFrameMs);
      memoryRatios.push_back(program->peakMb / bare->peakMb);
    }
  }

  std::printf("Start-up: from fork+exec to the first presented frame; each run a fresh process\n");
  const std::string server = xserver ? "private Xvfb " + xserver->DisplayName() : std::string(display);
  std::printf("machine: %s; X server: %s; %d runs per subject after %d warm-up rounds\n\n", MachineLine().c_str(),
              server.c_str(), options.runs, options.warmup);
  std::printf("%-40s %32s   %24s   %9s   %12s\n", "", "first frame, ms", "max RSS (rusage), MB", "VmHWM, MB",
              "page faults");
  std::printf("%-40s %7s %11s %12s   %7s %16s   %9s   %12s\n", "subject", "median", "p25-p75", "min-max", "median",
              "min-max", "median", "median");
  for (std::size_t i = 0; i < std::size(kSubjects); ++i) {
    if (samples[i].empty()) {
      std::printf("%-40s  no successful run\n", std::string(kSubjects[i].name).c_str());
      continue;
    }
    const Spread t = Summarise(Collect(samples[i], [](const Sample& s) { return s.firstFrameMs; }));
    const Spread m = Summarise(Collect(samples[i], [](const Sample& s) { return s.maxRssMb; }));
    const Spread h = Summarise(Collect(samples[i], [](const Sample& s) { return s.peakMb; }));
    const Spread f = Summarise(Collect(samples[i], [](const Sample& s) { return s.minorFaults; }));
    std::printf("%-40s %7.1f %5.1f-%-5.1f %5.1f-%-6.1f   %7.1f %7.1f-%-8.1f   %9.1f   %12.0f\n",
                std::string(kSubjects[i].name).c_str(), t.median, t.p25, t.p75, t.min, t.max, m.median, m.min, m.max,
                h.median, f.median);
  }
  std::printf("(the harness itself was %.1f MB resident when it forked: a floor under the rusage column)\n\n",
              harnessMb);

  std::printf("Where the time goes: median of each step, ms\n%-40s", "subject");
  for (const PhaseInfo& p : kPhases) std::printf(" %13s", std::string(p.label).c_str());
  std::printf("\n");
  for (std::size_t i = 0; i < std::size(kSubjects); ++i) {
    if (samples[i].empty()) continue;
    std::printf("%-40s", std::string(kSubjects[i].name).c_str());
    for (std::size_t p = 0; p < kPhaseCount; ++p)
      std::printf(" %13.2f", Summarise(Collect(samples[i], [p](const Sample& s) { return s.stepMs[p]; })).median);
    std::printf("\n");
  }
  if (!timeRatios.empty()) {
    const Spread t = Summarise(timeRatios);
    const Spread m = Summarise(memoryRatios);
    std::printf("\nPaired: %s against %s, run by run (%zu pairs)\n",
                std::string(kSubjects[kProgramSubject].name).c_str(), std::string(kSubjects[kBareSubject].name).c_str(),
                timeRatios.size());
    std::printf("%-40s %8s %8s %8s\n", "ratio", "min", "median", "max");
    std::printf("%-40s %8.3f %8.3f %8.3f\n", "start to first frame", t.min, t.median, t.max);
    std::printf("%-40s %8.3f %8.3f %8.3f\n", "peak memory (VmHWM, the kernel's)", m.min, m.median, m.max);
  }
  if (failures > 0) std::printf("\n%d run(s) failed; see the messages above\n", failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace startup

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]).starts_with("--child="))
    return startup::RunChild(std::string_view(argv[1]).substr(8));
  const auto options = startup::ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: %s [--runs=N] [--warmup=N]\n", argv[0]);
    return 2;
  }
  try {
    return startup::RunHarness(*options);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "startup_bench: %s\n", failure.what());
    return 1;
  }
}
