// songlevels FILE...: prints each module's length, loop, make-up and levels.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/songgen/song_measure.h"

// Returns 1 if any file fails, but every file is still tried; with no arguments only the header
// prints and the status is 0.
int main(int argc, char** argv) {
  int status = 0;
  std::printf("%-22s %7s %7s %3s %4s %6s %7s %7s %6s %7s\n", "file", "length", "loop", "ch", "pat", "fx/s", "LUFS",
              "dBTP", "LRA", ">5kHz");
  for (int i = 1; i < argc; ++i) {
    try {
      // Checked first so that a folder or a missing path gets this message instead of an empty
      // read.
      if (!std::filesystem::is_regular_file(argv[i])) throw std::runtime_error("not a file");
      std::ifstream in(argv[i], std::ios::binary);
      // Reads the whole file into memory through stream iterators.
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      const songgen::SongLevels l = songgen::MeasureSong(bytes);
      // Widths line up with the header above; loudness and peaks get two decimals, the rest one.
      std::printf("%-22s %6.1fs %6.1fs %3d %4d %6.1f %7.2f %7.2f %6.1f %6.1fdB\n", argv[i], l.seconds, l.loopSeconds,
                  l.channels, l.patterns, l.effectsPerSecond, l.loudness, l.truePeakDb, l.loudnessRange, l.highShareDb);
    } catch (const std::exception& fault) {
      std::printf("%s: cannot be loaded: %s\n", argv[i], fault.what());
      status = 1;
    }
  }
  return status;
}
