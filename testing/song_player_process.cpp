#include "testing/song_player_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "testing/poll_until.h"

namespace ombrel::test {

SongPlayerProcess::SongPlayerProcess(std::vector<std::string> argv, e2e::Environment environment,
                                     std::filesystem::path answers, std::filesystem::path errors)
    : answers_(std::move(answers)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw e2e::HarnessError("no pipe for the player's commands");
  }
  input_ = ends[1];
  e2e::LaunchOptions options;
  options.argv = std::move(argv);
  options.environment = std::move(environment);
  options.stdoutFile = answers_;
  options.stderrFile = std::move(errors);
  options.passDescriptors = {{ends[0], STDIN_FILENO}};
  try {
    process_ = std::make_unique<e2e::ChildProcess>(options);
  } catch (...) {
    ::close(ends[0]);
    throw;
  }
  ::close(ends[0]);
}

SongPlayerProcess::~SongPlayerProcess() {
  if (input_ >= 0) {
    ::close(input_);
  }
}

SongPlayerProcess::Clock::time_point SongPlayerProcess::Send(const std::string& line) {
  const std::string text = line + "\n";
  const auto at = Clock::now();
  if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw e2e::HarnessError("the player takes no more commands");
  }
  return at;
}

std::string SongPlayerProcess::Answers() const {
  std::ifstream in(answers_);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool SongPlayerProcess::Answered(std::size_t count, std::chrono::milliseconds timeout) const {
  return PollUntil(
      [&] {
        const std::string text = Answers();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
      },
      timeout, std::chrono::milliseconds(2));
}

}  // namespace ombrel::test
