// A song's file as the disk carries it: composed, then levelled so that every
// song plays at the disk's loudness.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/songgen/composer.h"

namespace songgen {

// The loudness every song of the disk is levelled to, in LUFS.
inline constexpr double kTargetLoudness = -18.0;

// Composes the song at full global volume, measures its loudness as the
// player renders it, and writes it again with the global volume that brings
// it to kTargetLoudness. Throws std::invalid_argument when the song is too
// quiet to get there.
// `globalVolume`, when given, receives the volume chosen.
std::vector<std::uint8_t> MakeSongFile(Song song, int* globalVolume = nullptr);

}  // namespace songgen
