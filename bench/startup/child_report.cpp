#include "bench/startup/child_report.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <string>

namespace startup {
namespace {

// The peak resident size of this process image, from the kernel's own count.
// Unlike the rusage figure the parent gets, it starts afresh at exec.
long ReadPeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return 0;
}

// One line carries the report, so the texts in it keep to one line.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

void ChildReport::NoteDialog(std::string_view text) {
  if (problem_.empty()) problem_ = "the program showed a message box: " + OneLine(text);
}

void ChildReport::NoteFailure(std::string_view text) {
  if (problem_.empty()) problem_ = OneLine(text);
}

bool ChildReport::Send() const {
  std::string line;
  for (const PhaseInfo& p : kPhases)
    line += std::string(p.key) + "=" + std::to_string(times_[static_cast<std::size_t>(p.phase)]) + " ";
  line += "peak_kb=" + std::to_string(ReadPeakKb());
  // The problem text goes last: it runs to the end of the line.
  if (!problem_.empty()) line += " problem=" + problem_;
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = write(kReportFd, rest.data(), rest.size());
    if (written <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::optional<ParsedReport> ParseReport(std::string_view line) {
  ParsedReport report;
  if (const auto problem = line.find("problem="); problem != std::string_view::npos) {
    report.problem = std::string(line.substr(problem + 8));
    line = line.substr(0, problem);
  }
  std::size_t found = 0;
  while (!line.empty()) {
    const auto space = line.find(' ');
    const std::string_view field = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
    const auto equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = field.substr(0, equals), value = field.substr(equals + 1);
    std::int64_t number = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc{}) return std::nullopt;
    if (key == "peak_kb") {
      report.peakKb = static_cast<long>(number);
      ++found;
      continue;
    }
    for (const PhaseInfo& p : kPhases)
      if (key == p.key) {
        report.times[static_cast<std::size_t>(p.phase)] = number;
        ++found;
      }
  }
  if (found != kPhaseCount + 1) return std::nullopt;
  return report;
}

}  // namespace startup
