// The system's end notice, which ends the program in order wherever it is:
// one implementation per system, sdl_posix_end_notice.cpp (SIGTERM, SIGINT and
// SIGHUP) and win32_end_notice.cpp (Ctrl+C, Ctrl+Break and the closing of
// the console the program was started from). Internal to the SDL platform.
#pragma once

#include <cstdint>
#include <memory>

namespace ui {

// Takes the end notice from the system's default handling, which would end
// the process at once, for as long as the object lives. Made first, before
// SDL starts or any thread is started; a notice that comes before the
// watcher runs waits for it.
class EndNoticeHeld {
 public:
  EndNoticeHeld();
  ~EndNoticeHeld();
  EndNoticeHeld(const EndNoticeHeld&) = delete;
  EndNoticeHeld& operator=(const EndNoticeHeld&) = delete;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// Turns each end notice into an SDL event of type `eventType` for the GUI
// thread, for as long as the object lives. Throws PlatformError when it
// cannot watch.
class EndNoticeWatcher {
 public:
  explicit EndNoticeWatcher(std::uint32_t eventType);
  ~EndNoticeWatcher();
  EndNoticeWatcher(const EndNoticeWatcher&) = delete;
  EndNoticeWatcher& operator=(const EndNoticeWatcher&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace ui
