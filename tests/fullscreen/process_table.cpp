/*
 * Answers questions about processes from /proc. ProcFile reads a whole file with raw open and
 * read, so a process that ends mid-read gives an empty string instead of a stream error. ProcessOf
 * parses the stat file, and ChildrenOf and Reaped are built on it. StatusField and OpenDescriptors
 * read the status file and the fd folder. A process that has gone shows up as nothing: nullopt, an
 * empty vector or map, or true from Reaped.
 */
#include "tests/fullscreen/process_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace ombrel::fullscreen {
namespace {

// Accepts only text that is wholly a decimal int, so /proc entries such as "self" are skipped.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The whole of /proc/PID/`file`, or nothing when the process is gone. A
// process that ends between the open and the read makes the read fail (with
// ESRCH), which a file stream would throw as an error of its own.
std::string ProcFile(pid_t pid, const char* file) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char piece[4096];
  // Reads until read returns 0 at end of file; a failed read throws away what was gathered, so a
  // half-read file is never parsed.
  for (ssize_t got; (got = ::read(fd, piece, sizeof piece)) != 0;) {
    if (got < 0) {
      text.clear();
      break;
    }
    text.append(piece, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<ProcessEntry> ProcessOf(pid_t pid) {
  const std::string stat = ProcFile(pid, "stat");
  // "PID (NAME) STATE PARENT ...": the name may hold blanks and parentheses,
  // so it ends at the last closing one.
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  // Empty text from a gone process has no parenthesis and gives nothing.
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcessEntry entry;
  entry.pid = pid;
  entry.name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  // The state letter and parent pid follow the name: " Z 1234 ..." gives 'Z' and 1234.
  rest >> entry.state >> entry.parent;
  if (!rest) return std::nullopt;
  return entry;
}

std::vector<ProcessEntry> ChildrenOf(pid_t parent) {
  std::vector<ProcessEntry> children;
  for (const auto& folder : std::filesystem::directory_iterator("/proc")) {
    const auto pid = Number(folder.path().filename().string());
    if (!pid) continue;
    if (const auto entry = ProcessOf(*pid); entry && entry->parent == parent) children.push_back(*entry);
  }
  return children;
}

bool Reaped(pid_t pid, pid_t parent) {
  const auto entry = ProcessOf(pid);
  // A pid reused under another parent also counts as reaped.
  return !entry || entry->parent != parent;
}

std::optional<std::string> StatusField(pid_t pid, std::string_view field) {
  std::istringstream in(ProcFile(pid, "status"));
  const std::string start = std::string(field) + ":";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(start)) continue;
    // Skips blanks after the colon, so "SigBlk:\t0000000000000000" gives the sixteen digits alone.
    const auto value = line.find_first_not_of(" \t", start.size());
    return value == std::string::npos ? std::string() : line.substr(value);
  }
  return std::nullopt;
}

std::string SignalMaskText(std::initializer_list<int> signals) {
  unsigned long long mask = 0;
  // Signal n is bit n-1: SIGHUP (1) and SIGINT (2) give "0000000000000003".
  for (const int signal : signals) mask |= 1ULL << (signal - 1);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", mask);
  return text;
}

std::map<int, std::string> OpenDescriptors(pid_t pid) {
  std::map<int, std::string> open;
  std::error_code error;
  const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
  // An error, such as the process having gone, leaves the map empty instead of throwing.
  for (const auto& link : std::filesystem::directory_iterator(folder, error)) {
    const auto fd = Number(link.path().filename().string());
    if (!fd) continue;
    std::error_code unreadable;
    open[*fd] = std::filesystem::read_symlink(link.path(), unreadable).string();
  }
  return open;
}

}  // namespace ombrel::fullscreen
