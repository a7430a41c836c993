/*
 * Starts a child program with posix_spawnp and keeps it to one handle, reaped at most once. The
 * constructor queues file actions (standard input from a pipe or /dev/null, standard output and
 * error into files, passed descriptors, a working folder) and attributes (a new process group,
 * default signal handling, an empty mask), and prefixes setpriv when it is installed. ReapIfEnded,
 * Kill and the destructor all record the result in status_. Once it is set, no later signal is
 * sent, so a recycled pid or group is never targeted.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/spawn_setup.h"

extern char** environ;

namespace ombrel::e2e {
namespace {

// util-linux's tool that sets the parent-death signal before it runs a program.
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// The posix_spawn functions return the error number rather than setting errno, so `result` goes
// straight to strerror.
void Check(int result, const char* what) {
  if (result != 0) throw HarnessError(std::string(what) + ": " + std::strerror(result));
}

void OpenOutput(base::SpawnSetup& setup, int fd, const std::filesystem::path& file) {
  // The file is created or truncated with mode 0644, subject to the umask.
  const std::string path = file.empty() ? std::string("/dev/null") : file.string();
  Check(posix_spawn_file_actions_addopen(setup.Actions(), fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
        "posix_spawn_file_actions_addopen");
}

// waitpid here is never asked for stopped children, so a status that did not come from an exit
// came from a signal.
ExitStatus FromWaitStatus(int status) {
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
  return {false, WTERMSIG(status)};
}

}  // namespace

Environment Environment::Inherited() {
  Environment env;
  // Entries without '=' are skipped, and a repeated name keeps its last value.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) env.variables_[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return env;
}

Environment& Environment::Set(const std::string& name, const std::string& value) {
  variables_[name] = value;
  return *this;
}

Environment& Environment::Unset(const std::string& name) {
  variables_.erase(name);
  return *this;
}

std::optional<std::string> Environment::Get(const std::string& name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> Environment::Entries() const {
  std::vector<std::string> entries;
  entries.reserve(variables_.size());
  // The entries come out sorted by name, since the map iterates in key order.
  for (const auto& [name, value] : variables_) entries.push_back(name + "=" + value);
  return entries;
}

std::string ExitStatus::Describe() const {
  if (exited) return "exit code " + std::to_string(code);
  return std::string("signal ") + std::to_string(code) + " (" + ::strsignal(code) + ")";
}

ChildProcess::ChildProcess(const LaunchOptions& options) {
  // Checked before any pipe is made, so nothing needs closing on this path.
  if (options.argv.empty()) throw HarnessError("ChildProcess: no program given");
  base::SpawnSetup setup;
  // The read end goes to the child as its standard input; both ends close
  // in the child otherwise, and the read end here once the child has it.
  base::UniqueFd commandsIn;
  if (options.input == ChildInput::CommandPipe) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) throw HarnessError(std::string("pipe2: ") + std::strerror(errno));
    commandsIn.Reset(ends[0]);
    commands_.Reset(ends[1]);
    Check(posix_spawn_file_actions_adddup2(setup.Actions(), commandsIn.Get(), 0), "posix_spawn_file_actions_adddup2");
  } else {
    Check(posix_spawn_file_actions_addopen(setup.Actions(), 0, "/dev/null", O_RDONLY, 0),
          "posix_spawn_file_actions_addopen");
  }
  OpenOutput(setup, 1, options.stdoutFile);
  // With ChildErrors::Inherited no action is added for descriptor 2, so the child writes to the
  // test's own stderr.
  if (options.errors == ChildErrors::ToFile) OpenOutput(setup, 2, options.stderrFile);
  for (const auto& [ours, theirs] : options.passDescriptors) {
    // File actions run in the order they were added, so a pair whose target is 0, 1 or 2 replaces
    // the redirection made above.
    Check(posix_spawn_file_actions_adddup2(setup.Actions(), ours, theirs), "posix_spawn_file_actions_adddup2");
  }
  if (!options.workingFolder.empty()) {
    // Added after the opens, so relative output paths are resolved in the test's folder, not in
    // workingFolder.
    Check(posix_spawn_file_actions_addchdir_np(setup.Actions(), options.workingFolder.c_str()),
          "posix_spawn_file_actions_addchdir_np");
  }

  // A group of its own, so a kill reaches whatever the child starts too. The
  // signals go back to their defaults and unblocked: a test run from a
  // background job inherits an ignored SIGINT, which the program under test
  // would rightly keep ignoring.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
  sigset_t none;
  sigemptyset(&none);
  // A group id of 0 makes the child's pid its group id, which is why kill(-pid_) reaches the whole
  // group.
  Check(posix_spawnattr_setpgroup(setup.Attributes(), 0), "posix_spawnattr_setpgroup");
  Check(posix_spawnattr_setsigdefault(setup.Attributes(), &defaults), "posix_spawnattr_setsigdefault");
  Check(posix_spawnattr_setsigmask(setup.Attributes(), &none), "posix_spawnattr_setsigmask");
  Check(posix_spawnattr_setflags(setup.Attributes(),
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
        "posix_spawnattr_setflags");

  // The destructor cannot run when the test itself is killed (a ctest
  // time-out, say); the kernel then ends the child with it.
  std::vector<std::string> command = options.argv;
  if (std::filesystem::exists(kSetpriv)) {
    // setpriv replaces itself with the program, so pid_ still names the program; without setpriv,
    // a child outlives a test that is killed.
    command.insert(command.begin(), {kSetpriv, "--pdeathsig", "KILL", "--"});
  }
  std::vector<std::string> envEntries = options.environment.Entries();
  std::vector<char*> argv, envp;
  // The pointers borrow from `command` and `envEntries`, which stay alive until posix_spawnp has
  // returned.
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  for (auto& entry : envEntries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // PATH is searched for argv[0], which is setpriv's full path when the prefix was added.
  const int result = posix_spawnp(&pid_, argv[0], setup.Actions(), setup.Attributes(), argv.data(), envp.data());
  if (result != 0) {
    pid_ = -1;
    throw HarnessError("cannot start " + options.argv[0] + ": " + std::strerror(result));
  }
}

ChildProcess::~ChildProcess() {
  if (!status_) Kill();
}

bool ChildProcess::ReapIfEnded() {
  if (status_) return true;
  // Look without reaping first: while the ended child is a zombie its process
  // group id stays taken, so the kill below cannot reach anyone else's.
  siginfo_t info{};
  // WNOWAIT leaves the child waitable. With WNOHANG, an si_pid of 0 means it has not ended, and a
  // failed call also counts as still running.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
    return false;
  }
  ::kill(-pid_, SIGKILL);
  int status = 0;
  // Only EINTR is retried; any other error leaves `status` at 0, which reads as a clean exit.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = FromWaitStatus(status);
  return true;
}

// Has the side effect of reaping and recording the status once the child has ended.
bool ChildProcess::Running() { return !ReapIfEnded(); }

void ChildProcess::Send(const std::string& line) {
  if (!commands_) throw HarnessError("the child was started without a command pipe");
  const std::string text = line + "\n";
  // One write only: a partial write counts as a failure.
  if (::write(commands_.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw HarnessError("cannot send \"" + line + "\" to the child: " + std::strerror(errno));
  }
}

void ChildProcess::Signal(int signal) {
  // Goes to the child alone, not its group, and does nothing once the child has been reaped.
  if (!status_) ::kill(pid_, signal);
}

std::optional<ExitStatus> ChildProcess::WaitForExit(milliseconds timeout) {
  // PollUntil repeats ReapIfEnded until it reports the end or the timeout passes; a true result
  // means status_ is set.
  if (!PollUntil([this] { return ReapIfEnded(); }, timeout, milliseconds(5))) return std::nullopt;
  return status_;
}

ExitStatus ChildProcess::Kill() {
  // After an earlier reap, the recorded status is returned with no signal sent. Otherwise the
  // usual result is signal 9, unless the child had already exited.
  if (!status_) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = FromWaitStatus(status);
  }
  return *status_;
}

std::string OutputOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file leaves the stream failed, and the iterator pair yields an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void RunTool(const LaunchOptions& options, milliseconds timeout) {
  ChildProcess tool(options);
  // On a timeout, `tool`'s destructor kills and reaps the group while the exception leaves.
  const auto status = tool.WaitForExit(timeout);
  if (!status) {
    throw HarnessError(options.argv[0] + " did not finish within " + std::to_string(timeout.count()) + " ms");
  }
  if (!status->Clean()) {
    std::string command;
    // Each argument is followed by a blank, so "failed" reads as the next word.
    for (const auto& arg : options.argv) command += arg + " ";
    throw HarnessError(command + "failed: " + status->Describe());
  }
}

}  // namespace ombrel::e2e
