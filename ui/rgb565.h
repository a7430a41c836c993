// The screen's pixel format: 16 bits per pixel, 5 bits red, 6 green, 5 blue.
// Every picture reaches the screen through these two functions, so the
// artwork previews and the program agree to the bit.
#pragma once

#include <cstdint>

namespace ui {

// Rounds each channel to the nearest level the format can show.
constexpr std::uint16_t ToRgb565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const unsigned r5 = (r * 31u + 127u) / 255u;
  const unsigned g6 = (g * 63u + 127u) / 255u;
  const unsigned b5 = (b * 31u + 127u) / 255u;
  return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

struct Rgb888 {
  std::uint8_t r, g, b;
  friend constexpr bool operator==(Rgb888, Rgb888) = default;
};

// Expands a screen pixel back to 8 bits per channel by bit replication, the
// way display hardware widens it. The SDL platform fills 32-bit windows with
// it, so a screenshot of the window matches this value exactly.
constexpr Rgb888 FromRgb565(std::uint16_t p) {
  const unsigned r5 = (p >> 11) & 0x1Fu, g6 = (p >> 5) & 0x3Fu, b5 = p & 0x1Fu;
  return {static_cast<std::uint8_t>((r5 << 3) | (r5 >> 2)), static_cast<std::uint8_t>((g6 << 2) | (g6 >> 4)),
          static_cast<std::uint8_t>((b5 << 3) | (b5 >> 2))};
}

}  // namespace ui
