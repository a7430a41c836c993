// Records a sound server's sink monitor into memory, time-stamping every
// piece as it arrives, so that a frame of the recording can be put on the
// same clock as the benchmark's own actions.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ombrel::test {

using Clock = std::chrono::steady_clock;

class MonitorRecorder {
 public:
  // Connects to the server at `server` ("unix:/path") and records `source`,
  // 48 kHz stereo float, in pieces of `pieceFrames`. Small pieces time the
  // recording finely, but make the server's graph run as often: on a loaded
  // machine a server that misses one of its cycles leaves a hole in what it
  // plays. Throws std::runtime_error when the server does not answer.
  MonitorRecorder(const std::string& server, const std::string& source, std::size_t pieceFrames);
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;
  ~MonitorRecorder();

  // Frames recorded so far.
  std::size_t Frames() const;
  // A copy of the samples (interleaved stereo) recorded so far.
  std::vector<float> Samples() const;
  // When `frame` was recorded: the earliest moment, by the time stamps of
  // the pieces around it, at which the server could have delivered it.
  Clock::time_point TimeOf(std::size_t frame) const;
  // The first frame of the recording at or after `time`.
  std::size_t FrameAt(Clock::time_point time) const;
  // True once the server went away.
  bool Lost() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ombrel::test
