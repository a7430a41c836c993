/*
 * Returns every song in a fixed order, and main writes their files in that order.
 */
#include "tools/songgen/song_book.h"

namespace songgen {

std::vector<Song> SongBook() {
  return {Alabaster(),     BrainStorming(), DancingRainbow(), FuzzyBeatles(),
          IntroToOmbrel(), SweetHarmony(),  YeahOmbrel(),     YellowButtonTo()};
}

}  // namespace songgen
