#include "tools/songgen/song_file.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/songgen/song_measure.h"

namespace songgen {

std::vector<std::uint8_t> MakeSongFile(Song song, int* globalVolume) {
  constexpr int kFullVolume = 64;
  song.globalVolume = kFullVolume;
  const double loudness = MeasureLoudness(WriteXm(Compose(song)));
  // The global volume scales every channel alike, so the loudness moves by
  // the same number of decibels. It is rounded to a whole step here, which
  // is what keeps the bytes the same wherever the measurement's last digits
  // come out a little differently.
  const double gain = std::pow(10.0, (kTargetLoudness - loudness) / 20.0);
  const int volume = static_cast<int>(std::lround(kFullVolume * gain));
  if (volume > kFullVolume) {
    throw std::invalid_argument(std::string(song.title) + " measures " + std::to_string(loudness) +
                                " LUFS at full volume, too quiet to reach the disk's level: raise its mix");
  }
  song.globalVolume = volume;
  if (globalVolume != nullptr) *globalVolume = volume;
  return WriteXm(Compose(song));
}

}  // namespace songgen
