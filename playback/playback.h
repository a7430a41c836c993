// The one operation that restarts the module player with a song, and the
// fatal audio-error path. Everything here runs on the GUI thread, inside event
// handlers; the player then plays in the background on its own.
#pragma once

#include <string_view>

#include "playback/module_player.h"
#include "playback/song_table.h"
#include "shell/shell.h"

namespace ombrel {

// The text in front of the player's own text in the fatal audio message.
inline constexpr std::string_view kAudioErrorPrefix = "MIDAS error: ";

// The song start and the fatal audio-error path, with the two values the player
// leaves between songs.
class Playback {
 public:
  Playback(ModulePlayer& player, Shell& shell);

  // Start-up: the player is started with background play and the start-up song
  // loaded into SongModule, silent. Any failure ends in ReportAudioFailure.
  void StartModulePlayer();

  // Restarts the player with the song at `path`, playing from its beginning in
  // a loop. When no file (a folder does not count) is at `path` it returns at
  // once and whatever plays goes on. Any player failure ends in
  // ReportAudioFailure. While a failure is being reported (its message dialog
  // may run a nested event loop that delivers ticks and clicks) it does nothing,
  // because the program is about to end.
  void StartSong(std::string_view path);

  // Shows "MIDAS error: " followed by the player's text for its last error,
  // closes the player and ends the program. Never returns.
  [[noreturn]] void ReportAudioFailure();

  // The close handler closes the player through this.
  ModulePlayer& Player();

  ModuleHandle SongModule() const;
  PlayHandle SongPlayHandle() const;

 private:
  // The steps both starts share: the player started with background play and
  // the song at `path` loaded into SongModule, or ReportAudioFailure.
  void StartAndLoad(std::string_view path);

  ModulePlayer& player_;
  Shell& shell_;
  ModuleHandle songModule_ = 0;
  PlayHandle songPlayHandle_ = 0;
  bool reportingFailure_ = false;
};

}  // namespace ombrel
