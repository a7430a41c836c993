// A song player program (pulse_song_player, or one of the benchmark's plain
// reference players) driven line by line on its standard input: startup,
// start N, close, quit. Each command is answered with one line, which lands
// in a file.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/sound_servers.h"

namespace ombrel::test {

class SongPlayerProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `argv` with `environment`; its answers go to `answers`, its
  // standard error to `errors`, or to the test's own (where a sanitizer's
  // report shows) when that is empty.
  SongPlayerProcess(std::vector<std::string> argv, e2e::Environment environment, std::filesystem::path answers,
                    std::filesystem::path errors);
  SongPlayerProcess(const SongPlayerProcess&) = delete;
  SongPlayerProcess& operator=(const SongPlayerProcess&) = delete;
  ~SongPlayerProcess() = default;

  // Sends one command line; returns the moment just before it was handed over.
  Clock::time_point Send(const std::string& line);
  // Waits until the player has answered `count` commands in all.
  bool Answered(std::size_t count, std::chrono::milliseconds timeout) const;
  std::string Answers() const;

  e2e::ChildProcess& Process() { return *process_; }

 private:
  std::filesystem::path answers_;
  std::unique_ptr<e2e::ChildProcess> process_;
};

}  // namespace ombrel::test
