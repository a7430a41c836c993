/*
 * Starts the player as a child process with a command pipe on its standard input and its standard
 * output written to the answers file. It tells how many commands have been answered by counting
 * the newline-ended lines in that file.
 */
#include "testing/song_player_process.h"

#include <algorithm>

#include "testing/poll_until.h"

namespace ombrel::test {

SongPlayerProcess::SongPlayerProcess(std::vector<std::string> argv, e2e::Environment environment,
                                     std::filesystem::path answers, std::filesystem::path errors)
    : answers_(std::move(answers)) {
  e2e::LaunchOptions options;
  options.argv = std::move(argv);
  options.environment = std::move(environment);
  options.stdoutFile = answers_;
  options.stderrFile = std::move(errors);
  if (options.stderrFile.empty()) {
    options.errors = e2e::ChildErrors::Inherited;
  }
  options.input = e2e::ChildInput::CommandPipe;
  process_ = std::make_unique<e2e::ChildProcess>(options);
}

SongPlayerProcess::Clock::time_point SongPlayerProcess::Send(const std::string& line) {
  const auto at = Clock::now();
  process_->Send(line);
  return at;
}

std::string SongPlayerProcess::Answers() const { return e2e::OutputOf(answers_); }

bool SongPlayerProcess::Answered(std::size_t count, std::chrono::milliseconds timeout) const {
  return PollUntil(
      [&] {
        const std::string text = Answers();
        // The whole file is read afresh on each 2 ms poll; a last line not yet ended by a newline
        // does not count.
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
      },
      timeout, std::chrono::milliseconds(2));
}

}  // namespace ombrel::test
