#include "display/mode_guardian.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "display/guardian_protocol.h"

namespace ombrel {
namespace {

constexpr int kReadyTimeoutMs = 2000;
constexpr auto kEndTimeout = std::chrono::seconds(1);
constexpr const char* kGuardianName = "ombrel99-guardian";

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
  return programEnd.Get() >= 0 && guardianEnd.Get() >= 0;
}

// Reaps the child if it ends within `timeout`.
bool Reap(pid_t pid, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || done < 0) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, guardianEnd.Get(), kGuardianFd);
  const std::string path = program.string();
  std::vector<std::string> arguments = {path, displayName, std::to_string(width), std::to_string(height)};
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn, never posix_spawnp: the path is run as it is, never looked
  // up anywhere.
  const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return nullptr;
  }
  // Only the guardian keeps its end: when the program's end closes, however
  // the program ends, the guardian reads end of file.
  guardianEnd.Reset();
  std::unique_ptr<ModeGuardian> guardian(new ModeGuardian(pid, programEnd.Release()));

  pollfd wait{guardian->socket_, POLLIN, 0};
  char word = 0;
  if (poll(&wait, 1, kReadyTimeoutMs) != 1 || read(guardian->socket_, &word, 1) != 1 || word != kGuardianReady) {
    // A guardian that cannot guard ends by itself; one that hangs is told
    // to end without acting.
    guardian->Disarm();
    return nullptr;
  }
  return guardian;
}

ModeGuardian::~ModeGuardian() {
  close(socket_);
  Reap(pid_, kEndTimeout);
}

void ModeGuardian::Disarm() {
  // A guardian already gone must not take the program with it (SIGPIPE).
  [[maybe_unused]] const auto sent = send(socket_, &kGuardianDisarm, 1, MSG_NOSIGNAL);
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
