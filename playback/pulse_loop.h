// libpulse's threaded main loop as the PulseAudio output uses it: the loop
// and its thread, the lock another thread takes to call into it, its timers,
// and the wake-up the GUI thread sends it without waiting.
//
// Every callback of ours that libpulse runs goes through Guarded: a failure
// that escaped one (out of memory, say) would unwind into libpulse's C code
// and abort the program without a word; instead it ends the program with
// its one line on stderr and exit code 1, as every failure that nothing in
// the program answers does. The loop's thread has no way back to the GUI
// thread to end in order; the display's guardian gives the desktop's mode
// back as the process ends.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>

#include "base/unique_fd.h"

namespace ombrel {

// Ends the program with the line for the failure being handled (called in a
// catch block), exit code 1.
[[noreturn]] void EndOnEscapedFailure() noexcept;

// Runs `callback` as libpulse's loop runs ours: a failure that escapes it
// ends the program (EndOnEscapedFailure).
template <typename Callback>
void Guarded(Callback&& callback) noexcept {
  try {
    callback();
  } catch (...) {
    EndOnEscapedFailure();
  }
}

// The loop; its thread runs from construction until the object goes.
class ThreadedLoop {
 public:
  ThreadedLoop();
  ThreadedLoop(const ThreadedLoop&) = delete;
  ThreadedLoop& operator=(const ThreadedLoop&) = delete;
  ~ThreadedLoop();

  bool Started() const { return loop_ != nullptr; }
  pa_threaded_mainloop* Get() const { return loop_; }
  pa_mainloop_api* Api() const;

  // Under the lock, on another thread: waits until the loop's thread
  // signals (releasing the lock meanwhile).
  void Wait() const { pa_threaded_mainloop_wait(loop_); }
  // On the loop's thread: wakes a thread that waits.
  void Signal() const { pa_threaded_mainloop_signal(loop_, 0); }

 private:
  pa_threaded_mainloop* loop_;
};

// The loop's lock, held by a thread other than the loop's own.
class LoopLock {
 public:
  explicit LoopLock(const ThreadedLoop& loop) : loop_(loop.Get()) { pa_threaded_mainloop_lock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }

 private:
  pa_threaded_mainloop* loop_;
};

// A timer of the loop that runs `fire` once each time it is armed; armed
// again, it runs at the new time only. Armed, cancelled and freed on the
// loop's thread or under its lock.
class LoopTimer {
 public:
  LoopTimer(const ThreadedLoop& loop, std::function<void()> fire);
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;
  ~LoopTimer() { Cancel(); }

  void Arm(std::chrono::milliseconds after);
  void Cancel();

 private:
  static void OnTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata);

  pa_mainloop_api* api_;
  std::function<void()> fire_;
  pa_time_event* event_ = nullptr;
};

// An eventfd the loop watches: any thread wakes it without waiting, and the
// loop's thread then runs `woken`. Made and freed under the loop's lock.
class LoopWake {
 public:
  LoopWake(const ThreadedLoop& loop, std::function<void()> woken);
  LoopWake(const LoopWake&) = delete;
  LoopWake& operator=(const LoopWake&) = delete;
  ~LoopWake();

  // False when no eventfd or watch could be had.
  bool Ready() const { return event_ != nullptr; }
  // Any thread.
  void Wake() const;

 private:
  static void OnReadable(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata);

  pa_mainloop_api* api_;
  std::function<void()> woken_;
  base::UniqueFd fd_;
  pa_io_event* event_ = nullptr;
};

}  // namespace ombrel
