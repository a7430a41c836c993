// Reading and applying the X screen's configuration through XRandR, for the
// guardian. Kept apart so that only the guardian sees Xlib's macros.
#pragma once

#include <optional>
#include <string>

#include "display/screen_setting.h"

namespace ombrel {

// An open connection to an X display, closed when it goes.
class X11Connection {
 public:
  // Nothing is opened when the display cannot be reached; Open() says so.
  explicit X11Connection(const std::string& displayName);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  bool Open() const { return display_ != nullptr; }
  bool HasExtension(const char* name);
  // The setting of the default screen; nothing without XRandR 1.2.
  std::optional<ScreenSetting> Read();
  // Puts `setting` back: the CRTCs that differ are switched off, the screen
  // gets its recorded size, and each recorded CRTC its mode, position,
  // rotation and outputs, all under one server grab. False when the server
  // refused a part of it.
  bool Apply(const ScreenSetting& setting);

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace ombrel
