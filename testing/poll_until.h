// Waiting for something a test can observe (a window up, a file grown, a song
// heard) instead of sleeping for a time that guesses how long it takes.
#pragma once

#include <chrono>
#include <thread>

namespace ombrel::test {

// Polls `done` until it holds or the time is up; true when it held. The
// condition is tried once more at the deadline, so a slow machine that misses
// every poll still gets its answer.
template <typename Condition>
bool PollUntil(Condition done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(step);
  }
  return done();
}

}  // namespace ombrel::test
