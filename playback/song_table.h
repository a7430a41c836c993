// The eight bundled songs: each one's title and the file that holds it.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ombrel {

struct SongFile {
  std::string_view title;
  std::string_view path;
};

// The songs in the alphabetical order of their file names, which is also the
// order in which the start-up looks for the files.
inline constexpr std::array<SongFile, 8> kSongTable = {{
    {"Alabaster", "MUSICDAT\\alabaste.xm"},
    {"Brain Storming", "MUSICDAT\\brain.xm"},
    {"Dancing Rainbow", "MUSICDAT\\drainbow.xm"},
    {"Fuzzy Beatles", "MUSICDAT\\fbeatles.xm"},
    {"Intro to Ombrel", "MUSICDAT\\intros.xm"},
    {"Sweet Harmony", "MUSICDAT\\sweet.xm"},
    {"Yeah Ombrel", "MUSICDAT\\yeah.xm"},
    {"Yellow Button To...", "MUSICDAT\\yellow.xm"},
}};

// The intro plays row 5's song; the start-up loads row 6's song without playing it.
inline constexpr std::size_t kIntroSongRow = 4;
inline constexpr std::size_t kStartupSongRow = 5;

constexpr bool IsSongTitle(std::string_view title) {
  for (const SongFile& song : kSongTable) {
    if (song.title == title) {
      return true;
    }
  }
  return false;
}

// The song with this title. Titles come from tables checked when the program
// is compiled, so an unknown title is a fault in the program itself.
constexpr const SongFile& SongTitled(std::string_view title) {
  for (const SongFile& song : kSongTable) {
    if (song.title == title) {
      return song;
    }
  }
  throw std::logic_error("The song table has no song titled \"" + std::string(title) + "\".");
}

}  // namespace ombrel
