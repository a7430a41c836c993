// Tiny XM modules for the player tests: one pattern in which every channel
// strikes one note of a looping sine sample on the first row and holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ombrel::test {

struct FixtureSong {
  int channels = 1;
  int rows = 8;
  int speed = 3;  // ticks per row
  int bpm = 125;
  std::uint8_t note = 49;    // C-4
  std::uint8_t volume = 32;  // sample volume, 0 to 64
};

// The song's length before it loops, in seconds.
double FixtureSeconds(const FixtureSong& song);

std::vector<std::byte> MakeFixtureXm(const FixtureSong& song);

void WriteBytes(const std::filesystem::path& path, std::span<const std::byte> bytes);

}  // namespace ombrel::test
