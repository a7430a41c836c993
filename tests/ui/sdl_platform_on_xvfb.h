// The real SDL platform's tests on a private X server (Xvfb, 640 x 480), its
// display as the environment names it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/x11_server.h"

namespace ui {

class SdlPlatformOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DISPLAY", server_.DisplayName().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  void TearDown() override { unsetenv("DISPLAY"); }

  ombrel::e2e::XServer server_;
};

}  // namespace ui
