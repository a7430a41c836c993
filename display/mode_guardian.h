// The program's side of the display guardian (display/guardian): starting the
// watcher before the first mode switch, and telling it when the program has
// restored the display itself.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/unique_fd.h"

namespace ombrel {

class ModeGuardian {
 public:
  // Starts the guardian at `program` for the X display `displayName`, which
  // the program is about to switch to width x height, and waits until it has
  // recorded the screen's setting. Nothing when `program` is no absolute
  // path, or the guardian cannot be started or cannot guard this display;
  // full screen then goes on unguarded.
  //
  // The guardian starts clean: its signals unblocked and at their defaults,
  // standard input and output on /dev/null, and no descriptor of the program
  // but its end of the connection. A thread of its own reaps it whenever it
  // ends, so it never lingers as a zombie and nobody waits for it.
  static std::unique_ptr<ModeGuardian> Start(const std::filesystem::path& program, const std::string& displayName,
                                             int width, int height);
  // Closes the connection: a guardian still armed then puts the recorded
  // setting back. Returns at once; the guardian ends within a second.
  ~ModeGuardian() = default;
  ModeGuardian(const ModeGuardian&) = delete;
  ModeGuardian& operator=(const ModeGuardian&) = delete;

  // The program has restored the display: the guardian ends without acting.
  void Disarm();
  // The guardian's process id, for looking at it while it runs; once it has
  // ended and been reaped, the number may belong to another process.
  pid_t Pid() const { return pid_; }

 private:
  ModeGuardian(pid_t pid, base::UniqueFd socket) : pid_(pid), socket_(std::move(socket)) {}

  pid_t pid_;
  base::UniqueFd socket_;
};

// The guardian installed beside the program at `program`; nothing unless
// `program` is an absolute path, so that a guardian is never looked up in
// the current folder, which is the user's song folder.
std::optional<std::filesystem::path> GuardianBeside(const std::filesystem::path& program);

// The guardian beside the running program; nothing when the program's own
// path cannot be read.
std::optional<std::filesystem::path> GuardianBesideProgram();

}  // namespace ombrel
