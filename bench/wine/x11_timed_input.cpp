/*
 * Gives fake pointer and key events through XTEST on a display connection that the constructor
 * opens and the destructor closes; every action ends in XSync, so the time it returns is read only
 * after the server has handled its requests.
 */
#include "bench/wine/x11_timed_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace ombrel::bench {

struct TimedInput::Connection {
  Display* display = nullptr;
};

TimedInput::TimedInput(const std::string& displayName) : connection_(std::make_unique<Connection>()) {
  connection_->display = XOpenDisplay(displayName.c_str());
  if (connection_->display == nullptr) throw std::runtime_error("cannot connect to " + displayName);
  int event = 0, error = 0, major = 0, minor = 0;
  // The extension is checked before any event is faked; the display is closed here because a
  // constructor that throws never reaches the destructor.
  if (!XTestQueryExtension(connection_->display, &event, &error, &major, &minor)) {
    XCloseDisplay(connection_->display);
    throw std::runtime_error(displayName + " has no XTEST");
  }
}

TimedInput::~TimedInput() { XCloseDisplay(connection_->display); }

void TimedInput::MoveTo(ui::Point onScreen) {
  // Screen -1 moves the pointer on whichever screen it is on now.
  XTestFakeMotionEvent(connection_->display, -1, onScreen.x, onScreen.y, CurrentTime);
  XSync(connection_->display, False);
}

std::chrono::steady_clock::time_point TimedInput::Click() {
  XTestFakeButtonEvent(connection_->display, 1, True, CurrentTime);
  XTestFakeButtonEvent(connection_->display, 1, False, CurrentTime);
  XSync(connection_->display, False);
  return std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point TimedInput::Key(const std::string& keyName) {
  const KeyCode code = XKeysymToKeycode(connection_->display, XStringToKeysym(keyName.c_str()));
  XTestFakeKeyEvent(connection_->display, code, True, CurrentTime);
  XTestFakeKeyEvent(connection_->display, code, False, CurrentTime);
  XSync(connection_->display, False);
  return std::chrono::steady_clock::now();
}

}  // namespace ombrel::bench
