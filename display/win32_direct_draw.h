// The display-mode layer on Windows: the real DirectDraw of ddraw.dll, loaded
// when the program starts. Each operation is DirectDraw's own, bound to the
// main window's handle, and its result code passes through as it is, so the
// error box shows DirectDraw's own code.
//
// There is no guardian on Windows: the display mode belongs to the
// DirectDraw object that set it in exclusive mode, and Windows gives the
// desktop its mode back when that object goes, also when the process ends
// without releasing it (killed, or crashed), since the system releases what
// a process held as the process ends. (Wine does not: under Wine a process
// ended from outside leaves the mode as it set it.) At the end of the
// session the layer restores the mode itself, inside the main window's
// answer to WM_ENDSESSION, after which Windows may end the process.
#pragma once

#include <memory>
#include <string>

#include "display/display_driver.h"

namespace ombrel {

// The library the program loads, from the system's own folder only: a
// ddraw.dll beside the program or in the current folder (the user's song
// folder) is never picked up instead.
inline constexpr const char* kDirectDrawLibrary = "ddraw.dll";

class Win32DirectDrawLibrary final : public DisplayLibrary {
 public:
  // Loads `library` from the system folder and looks up DirectDrawCreate,
  // DirectDrawEnumerateA and DirectDrawCreateClipper. A library or an entry
  // point that is missing is no failure here: Linked() is then false, and the
  // set-up fails at its first step.
  explicit Win32DirectDrawLibrary(const std::string& library = kDirectDrawLibrary);
  // Unloads the library. Every device made from it must be gone by then.
  ~Win32DirectDrawLibrary() override;
  Win32DirectDrawLibrary(const Win32DirectDrawLibrary&) = delete;
  Win32DirectDrawLibrary& operator=(const Win32DirectDrawLibrary&) = delete;

  bool Linked() const override;
  // A DirectDraw object on the default display driver.
  ResultCode CreateDevice(std::unique_ptr<DisplayDevice>& device) override;

 private:
  struct Loaded;
  std::unique_ptr<Loaded> loaded_;
};

}  // namespace ombrel
