// What a measured child process tells the harness: the moments it reached on
// its way to the first frame, its own memory peak, and whether anything went
// wrong. The child writes one line to file descriptor 3 just before it exits;
// the harness reads it from the other end of a pipe.
//
// Times are steady_clock readings, which on Linux is CLOCK_MONOTONIC: one
// clock for every process on the machine, so the harness can set them against
// the moment it started the child.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace startup {

// The moments of a start, in the order they happen. A subject without a step
// of its own (the bare window builds no form) marks it together with the step
// before, so its share shows as zero.
enum class Phase : std::uint8_t {
  Main,           // main() entered: the libraries are loaded and initialised
  VideoReady,     // SDL video is up (the program: its whole platform object)
  FormBuilt,      // the window is about to be created (the program: its player, application and screen are built)
  WindowCreated,  // the hidden window exists
  WindowShown,    // the window is placed and shown
  FirstFrame,     // the first frame has been handed to the X server
};
inline constexpr std::size_t kPhaseCount = 6;

struct PhaseInfo {
  Phase phase;
  std::string_view key;    // in the report line
  std::string_view label;  // in the harness's table: the step that ends at this moment
};
inline constexpr std::array<PhaseInfo, kPhaseCount> kPhases = {{
    {Phase::Main, "main", "exec to main"},
    {Phase::VideoReady, "video", "video init"},
    {Phase::FormBuilt, "built", "build screen"},
    {Phase::WindowCreated, "window", "create window"},
    {Phase::WindowShown, "shown", "show window"},
    {Phase::FirstFrame, "frame", "first present"},
}};

// The file descriptor on which a child reports.
inline constexpr int kReportFd = 3;

using Nanoseconds = std::int64_t;

inline Nanoseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The child's side.
class ChildReport {
 public:
  void Mark(Phase phase) { times_[static_cast<std::size_t>(phase)] = SteadyNow(); }
  // Marks `phase` only the first time; later calls keep the first moment.
  void MarkOnce(Phase phase) {
    if (times_[static_cast<std::size_t>(phase)] == 0) Mark(phase);
  }
  bool Marked(Phase phase) const { return times_[static_cast<std::size_t>(phase)] != 0; }
  // A message box the measured program tried to show: the run does not count.
  void NoteDialog(std::string_view text);
  void NoteFailure(std::string_view text);

  // Writes the report line, with the process's memory peak read now, to
  // kReportFd. Returns false when there was nobody to report to.
  bool Send() const;

 private:
  std::array<Nanoseconds, kPhaseCount> times_{};
  std::string problem_;
};

// The harness's side: a report line taken apart.
struct ParsedReport {
  std::array<Nanoseconds, kPhaseCount> times{};
  long peakKb = 0;      // VmHWM of the child's own image, after exec
  std::string problem;  // empty when the run went as it should
};
std::optional<ParsedReport> ParseReport(std::string_view line);

}  // namespace startup
