// The eight songs of the disk, in the order of the menu's song table.
#pragma once

#include <vector>

#include "tools/songgen/composer.h"

namespace songgen {

Song Alabaster();
Song BrainStorming();
Song DancingRainbow();
Song FuzzyBeatles();
Song IntroToOmbrel();
Song SweetHarmony();
Song YeahOmbrel();
Song YellowButtonTo();

std::vector<Song> SongBook();

}  // namespace songgen
