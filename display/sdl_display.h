// The display-mode layer on SDL2: exclusive full screen through SDL's own
// full-screen windows, which switch the X server's mode with XRandR and give
// the desktop's mode back when the window leaves full screen.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "display/display_driver.h"

namespace ombrel {

class SdlDisplayLibrary final : public DisplayLibrary {
 public:
  // Looks at the desktop once, as the program starts; SDL's video must be
  // running. The guardian is started from `guardian` before each mode switch;
  // without one, full screen goes unguarded.
  explicit SdlDisplayLibrary(std::optional<std::filesystem::path> guardian);

  bool Linked() const override { return linked_; }
  ResultCode CreateDevice(std::unique_ptr<DisplayDevice>& device) override;

 private:
  std::optional<std::filesystem::path> guardian_;
  bool linked_ = false;
};

}  // namespace ombrel
