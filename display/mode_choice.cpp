/*
 * Picks the index of the first offered mode of exactly that size, replaced only once, by the first
 * one of that size in the desktop's format: for the formats A, desktop, desktop, all 640 x 480,
 * index 1.
 */
#include "display/mode_choice.h"

namespace ombrel {

std::optional<std::size_t> ChooseExactMode(std::span<const OfferedMode> offered, int width, int height,
                                           std::uint32_t desktopFormat) {
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const OfferedMode& mode = offered[i];
    if (mode.width != width || mode.height != height) {
      continue;
    }
    if (!chosen || (mode.pixelFormat == desktopFormat && offered[*chosen].pixelFormat != desktopFormat)) {
      chosen = i;
    }
  }
  return chosen;
}

}  // namespace ombrel
