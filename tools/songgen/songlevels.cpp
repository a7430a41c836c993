// songlevels FILE...: prints each module's length, peak and loudness.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/songgen/song_measure.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      if (!std::filesystem::is_regular_file(argv[i])) throw std::runtime_error("not a file");
      std::ifstream in(argv[i], std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      const songgen::SongLevels l = songgen::MeasureSong(bytes);
      std::printf("%-28s %6.1f s  peak %6.2f dBFS  rms %6.2f dBFS\n", argv[i], l.seconds, 20.0 * std::log10(l.peak), l.rmsDb);
    } catch (const std::exception& fault) {
      std::printf("%s: cannot be loaded: %s\n", argv[i], fault.what());
      status = 1;
    }
  }
  return status;
}
