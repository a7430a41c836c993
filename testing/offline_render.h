// The real player's own output for a song of the table, rendered offline
// from the song's beginning: what a sound server must receive sample for
// sample. Link ombrel_player_openmpt to use it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "playback/openmpt_player.h"
#include "playback/playback.h"

namespace ombrel::test {

// `seconds` of the song of `row`, interleaved stereo at the player's rate.
inline std::vector<float> OfflineRender(std::size_t row, double seconds) {
  OpenMptPlayer player(AudioOutput::Offline);
  EXPECT_TRUE(player.MIDASinit());
  EXPECT_TRUE(player.MIDASstartBackgroundPlay(0));
  const ModuleHandle module = player.MIDASloadModule(std::string(kSongTable.at(row).path).c_str());
  EXPECT_NE(player.MIDASplayModule(module, 1), 0U);
  std::vector<float> out(2 * static_cast<std::size_t>(seconds * OpenMptPlayer::kSampleRate));
  player.RenderOffline(out);
  return out;
}

}  // namespace ombrel::test
