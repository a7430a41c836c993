// A real X server whose display mode can switch: Xorg with the dummy video
// driver, on a free display number with a config file of its own, and what
// the tests ask of it through XRandR and Xlib. Xorg must run as root (as CI
// does); elsewhere the tests that need it are skipped.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/x11_server.h"
#include "ui/geometry.h"

namespace ombrel::fullscreen {

using e2e::milliseconds;

class XorgDummy {
 public:
  // Whether this machine can start one: root, and Xorg with the dummy driver.
  static std::optional<std::string> WhyNot();

  // Starts Xorg at 1024 x 768 x 24 with modes 1024x768, 800x600 and 640x480
  // to switch to. Throws e2e::HarnessError when it does not come up.
  XorgDummy();
  ~XorgDummy();
  XorgDummy(const XorgDummy&) = delete;
  XorgDummy& operator=(const XorgDummy&) = delete;

  const std::string& DisplayName() const { return displayName_; }

  // The size of the mode the first lit output shows now.
  ui::Size CurrentMode();
  // What a user does from a terminal: xrandr -s WIDTHxHEIGHT.
  void SetModeAsUser(ui::Size mode);
  // The frame of the viewable top-level window whose name is `name`.
  std::optional<ui::Rect> WindowFrame(const std::string& name);
  // How many pixels of `area` on the screen show the colour 0xRRGGBB.
  int CountPixels(ui::Rect area, std::uint32_t rgb);

  std::string Log() const;

 private:
  struct Connection;

  std::filesystem::path folder_;
  std::unique_ptr<e2e::ChildProcess> server_;
  std::string displayName_;
  std::unique_ptr<Connection> connection_;
};

// How many display guardians at `guardian` watch the display `displayName`,
// found by their command line.
int GuardiansOf(const std::string& guardian, const std::string& displayName);

// Xvfb at 1024 x 768 with the RandR extension switched off: an X server on
// which no program can switch the mode at all.
class XvfbWithoutRandr {
 public:
  XvfbWithoutRandr();
  ~XvfbWithoutRandr();
  XvfbWithoutRandr(const XvfbWithoutRandr&) = delete;
  XvfbWithoutRandr& operator=(const XvfbWithoutRandr&) = delete;

  const std::string& DisplayName() const { return displayName_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<e2e::ChildProcess> server_;
  std::string displayName_;
};

}  // namespace ombrel::fullscreen
