/*
 * Carries out the loop helpers: a threaded main loop started at construction and stopped before it
 * is freed, one-shot timers made on first use and then restarted in place, and an eventfd watch
 * through which any thread wakes the loop. Callbacks run through Guarded. EndOnEscapedFailure
 * writes the failure line and ends the process at once.
 */
#include "playback/pulse_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "shell/escaped_failure.h"

namespace ombrel {

void EndOnEscapedFailure() noexcept {
  try {
    WriteEscapedFailure(stderr, DescribeEscapedFailure(std::current_exception()));
  } catch (...) {
    // Not even the words could be had.
    std::fputs("ombrel99: out of memory\n", stderr);
  }
  // _Exit ends the process without running destructors or atexit handlers.
  std::_Exit(kExitAfterEscapedFailure);
}

ThreadedLoop::ThreadedLoop() : loop_(pa_threaded_mainloop_new()) {
  // A loop whose thread could not start is freed and left null. Started then reports false and Api
  // returns null.
  if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) != 0) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

ThreadedLoop::~ThreadedLoop() {
  if (loop_ != nullptr) {
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
}

pa_mainloop_api* ThreadedLoop::Api() const { return loop_ != nullptr ? pa_threaded_mainloop_get_api(loop_) : nullptr; }

LoopTimer::LoopTimer(const ThreadedLoop& loop, std::function<void()> fire) : api_(loop.Api()), fire_(std::move(fire)) {}

void LoopTimer::Arm(std::chrono::milliseconds after) {
  timeval when{};
  pa_gettimeofday(&when);
  // The delay is added to the current time in microseconds, so 250 ms adds 250000 µs.
  pa_timeval_add(&when, static_cast<pa_usec_t>(after.count()) * PA_USEC_PER_MSEC);
  // The first Arm makes the event and later ones move that same event, so at most one firing is
  // pending.
  if (event_ == nullptr) {
    event_ = api_->time_new(api_, &when, &LoopTimer::OnTime, this);
  } else {
    api_->time_restart(event_, &when);
  }
}

void LoopTimer::Cancel() {
  if (event_ != nullptr) {
    api_->time_free(event_);
    event_ = nullptr;
  }
}

void LoopTimer::OnTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
  // A timer event that fired stays off until it is armed again.
  Guarded(static_cast<LoopTimer*>(userdata)->fire_);
}

LoopWake::LoopWake(const ThreadedLoop& loop, std::function<void()> woken)
    : api_(loop.Api()), woken_(std::move(woken)), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // If eventfd failed, fd_ tests false and no watch is made, so Ready reports false.
  if (api_ != nullptr && fd_) {
    event_ = api_->io_new(api_, fd_.Get(), PA_IO_EVENT_INPUT, &LoopWake::OnReadable, this);
  }
}

LoopWake::~LoopWake() {
  if (event_ != nullptr) {
    api_->io_free(event_);
  }
}

void LoopWake::Wake() const {
  const std::uint64_t one = 1;
  // A full counter already wakes the loop; nothing is lost then.
  [[maybe_unused]] const auto written = ::write(fd_.Get(), &one, sizeof one);
}

void LoopWake::OnReadable(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
  auto& self = *static_cast<LoopWake*>(userdata);
  std::uint64_t count = 0;
  // Reading resets the eventfd counter to zero. Several Wakes before the loop runs therefore give
  // one call of woken, and the fd stops being readable until the next Wake.
  [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
  Guarded(self.woken_);
}

}  // namespace ombrel
