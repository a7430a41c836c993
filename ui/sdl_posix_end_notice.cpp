// The end notice on POSIX systems: SIGTERM (shut-down, log-off), SIGINT
// (Ctrl+C) and SIGHUP (the terminal closed), taken by a thread of its own.
#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "ui/end_notice.h"
#include "ui/sdl_platform.h"

namespace ui {
namespace {

sigset_t EndNoticeSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

// Blocks the end-notice signals in the calling thread, and so in every thread
// it starts later, for as long as the platform runs; the mask the thread had
// comes back afterwards.
struct EndNoticeHeld::Held {
  sigset_t previous;
};

EndNoticeHeld::EndNoticeHeld() : held_(std::make_unique<Held>()) {
  const sigset_t set = EndNoticeSignals();
  pthread_sigmask(SIG_BLOCK, &set, &held_->previous);
}

EndNoticeHeld::~EndNoticeHeld() {
  // A notice that comes while the program ends has nothing left to end; it
  // is taken here rather than left to kill the process when the mask goes.
  const sigset_t set = EndNoticeSignals();
  const timespec noWait{};
  while (sigtimedwait(&set, nullptr, &noWait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &held_->previous, nullptr);
}

// Waits for an end-notice signal on a thread of its own and turns it into an
// SDL event for the GUI thread. The signals are blocked everywhere else, so
// the notice arrives here and nowhere else. The thread sleeps in sigwaitinfo,
// which needs no descriptor and no memory and fails only when interrupted,
// so the watcher cannot be lost while the program runs: an end notice always
// ends the program in order.
struct EndNoticeWatcher::Watch {
  explicit Watch(Uint32 type) : eventType(type) {}

  void Run() {
    const sigset_t set = EndNoticeSignals();
    for (;;) {
      if (sigwaitinfo(&set, nullptr) < 0) continue;  // interrupted
      if (stopping.load()) return;
      SDL_Event event{};
      event.type = eventType;
      SDL_PushEvent(&event);
    }
  }

  Uint32 eventType;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

EndNoticeWatcher::EndNoticeWatcher(std::uint32_t eventType) : watch_(std::make_unique<Watch>(eventType)) {
  try {
    watch_->thread = std::thread([watch = watch_.get()] { watch->Run(); });
  } catch (const std::system_error& failure) {
    throw PlatformError(std::string("Cannot watch for the system's end notice: ") + failure.what() + ".");
  }
}

EndNoticeWatcher::~EndNoticeWatcher() {
  // One of its own signals, sent to the watcher's thread alone, wakes it;
  // the flag tells it that this one is the stop, not an end notice.
  watch_->stopping.store(true);
  pthread_kill(watch_->thread.native_handle(), SIGTERM);
  watch_->thread.join();
}

}  // namespace ui
