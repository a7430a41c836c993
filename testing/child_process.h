// A program a test or benchmark starts: its own process group, a given
// environment and working folder, output into files, commands on its
// standard input when asked, and a kill of the whole group when the object
// goes, on every path out of a test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "testing/poll_until.h"

namespace ombrel::e2e {

using std::chrono::milliseconds;

// A fault of the harness or of its surroundings (a tool missing, a server that
// would not start); a test that meets one fails with its text.
class HarnessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The variables a child starts with: the test's own, so that the sanitizers'
// options reach it, with changes on top.
class Environment {
 public:
  static Environment Inherited();

  Environment& Set(const std::string& name, const std::string& value);
  Environment& Unset(const std::string& name);
  std::optional<std::string> Get(const std::string& name) const;
  std::vector<std::string> Entries() const;  // "NAME=value"

 private:
  std::map<std::string, std::string> variables_;
};

struct ExitStatus {
  bool exited = false;  // false: ended by a signal
  int code = 0;         // the exit code, or the signal's number

  bool Clean() const { return exited && code == 0; }
  std::string Describe() const;
};

// Where a child's standard input comes from.
enum class ChildInput {
  None,         // /dev/null
  CommandPipe,  // a pipe the test writes lines to with ChildProcess::Send
};

// Where a child's standard error goes.
enum class ChildErrors {
  ToFile,     // into stderrFile, or /dev/null when it is empty
  Inherited,  // the test's own, where a sanitizer's report shows in its output
};

struct LaunchOptions {
  std::vector<std::string> argv;  // argv[0] is the path, or a name looked up in PATH
  Environment environment = Environment::Inherited();
  std::filesystem::path workingFolder;  // empty: the test's own
  std::filesystem::path stdoutFile;     // empty: /dev/null
  std::filesystem::path stderrFile;     // empty: /dev/null
  ChildErrors errors = ChildErrors::ToFile;
  ChildInput input = ChildInput::None;
  // Descriptors of the test handed to the child under another number.
  std::vector<std::pair<int, int>> passDescriptors;  // {ours, the child's}
};

class ChildProcess {
 public:
  explicit ChildProcess(const LaunchOptions& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills whatever is left of the group and reaps the child.
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  bool Running();
  // Writes `line` and a newline to the child's command pipe; throws
  // HarnessError when it was started without one or the write fails.
  void Send(const std::string& line);
  void Signal(int signal);
  // The exit status once the child has ended, or nothing if it still runs
  // when the time is up. Whatever the child left running in its group (a
  // dialog's helper process, say) ends with it.
  std::optional<ExitStatus> WaitForExit(milliseconds timeout);
  // Kills the group and reaps the child; the status says how it ended.
  ExitStatus Kill();

 private:
  bool ReapIfEnded();

  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  base::UniqueFd commands_;  // the write end of the command pipe
};

// What a child wrote into one of its output files (stdoutFile, stderrFile),
// whole; empty when the file is not there (yet).
std::string OutputOf(const std::filesystem::path& file);

// Runs a short helper (xdotool, say) to its end and throws HarnessError when
// it fails or takes longer than `timeout`.
void RunTool(const LaunchOptions& options, milliseconds timeout);

// Every wait for the program or the server polls what it waits for.
using test::PollUntil;

}  // namespace ombrel::e2e
