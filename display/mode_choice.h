// Choosing the display mode for full screen from what the display offers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ombrel {

struct OfferedMode {
  int width = 0, height = 0;
  std::uint32_t pixelFormat = 0;
  int refreshRate = 0;
};

// The offered mode of exactly width x height, preferring the desktop's own
// pixel format; nothing when no mode has that size. A nearest larger mode
// does not count: the picture would then sit in a corner of a bigger screen.
// The colour depth is not part of the choice: an X server's depth is fixed
// while it runs, so a mode of this size at the server's depth is the one that
// serves, and the program's 16-bit look comes from its own 16-bit framebuffer.
std::optional<std::size_t> ChooseExactMode(std::span<const OfferedMode> offered, int width, int height,
                                           std::uint32_t desktopFormat);

}  // namespace ombrel
