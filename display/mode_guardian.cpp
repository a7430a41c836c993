#include "display/mode_guardian.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/spawn_setup.h"
#include "display/guardian_protocol.h"

namespace ombrel {
namespace {

constexpr int kReadyTimeoutMs = 2000;
constexpr const char* kGuardianName = "ombrel99-guardian";

// The guardian's standard input, output and error come before its end of the
// connection, and every descriptor after that is closed.
static_assert(kGuardianFd > STDERR_FILENO);

// A connected socket pair whose ends sit above the descriptor the guardian
// expects and close on exec, so that no other program the process starts
// keeps the guardian's connection open.
bool MakeSocketPair(base::UniqueFd& programEnd, base::UniqueFd& guardianEnd) {
  std::array<int, 2> ends{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    return false;
  }
  const base::UniqueFd low0(ends[0]), low1(ends[1]);
  programEnd.Reset(fcntl(low0.Get(), F_DUPFD_CLOEXEC, 10));
  guardianEnd.Reset(fcntl(low1.Get(), F_DUPFD_CLOEXEC, 10));
  return programEnd.Valid() && guardianEnd.Valid();
}

// Starts the guardian clean, whatever state the program is in: the program
// blocks the end-notice signals, and the guardian would keep them blocked;
// a disposition the program's own starter set to "ignore" would last too;
// and a descriptor the program holds (a pipe to whoever reads its output,
// say) would stay open as long as the guardian runs. So every signal is
// unblocked and at its default, standard input and output are /dev/null,
// the connection sits at its fixed number, and every other descriptor is
// closed. It runs in a session of its own from its first instruction: the
// terminal's Ctrl+C and hang-up go to the program's group, and the program
// answers them by restoring the display itself; the guardian must still be
// there should that go wrong. The process id, or nothing when it cannot be
// started.
std::optional<pid_t> SpawnClean(std::vector<std::string> arguments, const base::UniqueFd& connection) {
  base::SpawnSetup setup;
  posix_spawn_file_actions_t* actions = setup.Actions();
  posix_spawnattr_t* attributes = setup.Attributes();
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  const bool prepared =
      posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
      posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
      posix_spawn_file_actions_adddup2(actions, connection.Get(), kGuardianFd) == 0 &&
      posix_spawn_file_actions_addclosefrom_np(actions, kGuardianFd + 1) == 0 &&
      posix_spawnattr_setsigmask(attributes, &none) == 0 && posix_spawnattr_setsigdefault(attributes, &all) == 0 &&
      posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID) == 0;
  if (!prepared) {
    return std::nullopt;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn, never posix_spawnp: the path is run as it is, never looked
  // up anywhere.
  if (posix_spawn(&pid, argv[0], actions, attributes, argv.data(), environ) != 0) {
    return std::nullopt;
  }
  return pid;
}

// Whether the guardian says, within its time, that it has recorded the
// screen's setting.
bool AwaitReady(const base::UniqueFd& connection) {
  pollfd wait{connection.Get(), POLLIN, 0};
  char word = 0;
  return poll(&wait, 1, kReadyTimeoutMs) == 1 && read(connection.Get(), &word, 1) == 1 && word == kGuardianReady;
}

// Reaps one child on a thread of its own, which sleeps in waitpid until the
// child ends. So the GUI thread never waits for the guardian, and the
// guardian never lingers as a zombie, however and whenever it ends:
// disarmed, restoring, crashed, or late. (A pidfd would tell when the child
// ends, but something would still have to watch it and reap; a SIGCHLD
// handler would be state of the whole process.)
//
// The thread starts before the child, so that no child runs without its
// reaper, and is handed the child once the start-up is over: until then the
// start-up may still end the child by its pid, which stays the child's own
// as long as nobody reaps it. The thread keeps the signal mask of the thread
// that starts it, so the end-notice signals that the GUI thread blocks for
// their watcher stay blocked here too.
class Reaper {
 public:
  // Throws std::system_error when no thread can be started.
  Reaper() : thread_(&Reaper::ReapWhenHandedOver, handOver_.get_future()) {}
  ~Reaper() {
    if (thread_.joinable()) {
      handOver_.set_value(kNoChild);
      thread_.join();
    }
  }
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;

  // The thread takes the child and ends with it.
  void HandOver(pid_t child) {
    handOver_.set_value(child);
    thread_.detach();
  }

 private:
  static constexpr pid_t kNoChild = -1;

  static void ReapWhenHandedOver(std::future<pid_t> handedOver) {
    const pid_t child = handedOver.get();
    if (child == kNoChild) {
      return;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }

  std::promise<pid_t> handOver_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ModeGuardian> ModeGuardian::Start(const std::filesystem::path& program, const std::string& displayName,
                                                  int width, int height) {
  if (!program.is_absolute()) {
    return nullptr;
  }
  base::UniqueFd programEnd, guardianEnd;
  if (!MakeSocketPair(programEnd, guardianEnd)) {
    return nullptr;
  }
  std::optional<Reaper> reaper;
  try {
    reaper.emplace();
  } catch (const std::system_error&) {
    return nullptr;
  }
  const std::optional<pid_t> pid =
      SpawnClean({program.string(), displayName, std::to_string(width), std::to_string(height)}, guardianEnd);
  if (!pid) {
    return nullptr;
  }
  // Only the guardian keeps its end: when the program's end closes, however
  // the program ends, the guardian reads end of file.
  guardianEnd.Reset();
  if (!AwaitReady(programEnd)) {
    // A guardian that cannot guard is ending by itself; one that hangs, or
    // answers what it should not, is of no use, and is ended now, before
    // it could act on a display it never recorded.
    kill(*pid, SIGKILL);
    reaper->HandOver(*pid);
    return nullptr;
  }
  reaper->HandOver(*pid);
  return std::unique_ptr<ModeGuardian>(new ModeGuardian(*pid, std::move(programEnd)));
}

void ModeGuardian::Disarm() {
  // A guardian already gone must not take the program with it (SIGPIPE).
  [[maybe_unused]] const auto sent = send(socket_.Get(), &kGuardianDisarm, 1, MSG_NOSIGNAL);
}

std::optional<std::filesystem::path> GuardianBeside(const std::filesystem::path& program) {
  if (!program.is_absolute()) {
    return std::nullopt;
  }
  return program.parent_path() / kGuardianName;
}

std::optional<std::filesystem::path> GuardianBesideProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  return GuardianBeside(self);
}

}  // namespace ombrel
