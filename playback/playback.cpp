/*
 * Drives the module player from the GUI thread. Both starts go through StartAndLoad, which starts
 * the player with background play and loads the song. StartSong also closes the player before that
 * and plays the loaded module afterwards. Any failed player call ends in ReportAudioFailure, and
 * the reportingFailure_ flag it sets makes later song starts return at once.
 */
#include "playback/playback.h"

#include <string>

#include "playback/song_files.h"

namespace ombrel {

Playback::Playback(ModulePlayer& player, Shell& shell) : player_(player), shell_(shell) {}

void Playback::StartModulePlayer() { StartAndLoad(kSongTable[kStartupSongRow].path); }

void Playback::StartSong(std::string_view path) {
  if (reportingFailure_ || !SongFilePresent(path)) {
    return;
  }
  // The previous song's player is closed before StartAndLoad starts it again from scratch.
  if (!player_.MIDASclose()) {
    ReportAudioFailure();
  }
  StartAndLoad(path);
  songPlayHandle_ = player_.MIDASplayModule(songModule_, 1);
  // A play handle of 0 counts as failure, as a module handle of 0 does in StartAndLoad.
  if (songPlayHandle_ == 0) {
    ReportAudioFailure();
  }
}

void Playback::StartAndLoad(std::string_view path) {
  player_.MIDASstartup();
  if (!player_.MIDASinit()) {
    ReportAudioFailure();
  }
  if (!player_.MIDASstartBackgroundPlay(0)) {
    ReportAudioFailure();
  }
  songModule_ = player_.MIDASloadModule(std::string(path).c_str());
  if (songModule_ == 0) {
    ReportAudioFailure();
  }
}

void Playback::ReportAudioFailure() {
  // This is set first, so a StartSong reached from the dialog's nested event loop returns at once
  // instead of touching a player that is going away.
  reportingFailure_ = true;
  // The text belongs to the player and may change with its next call, so it is
  // copied before the player is closed.
  const char* playerText = player_.MIDASgetErrorMessage(player_.MIDASgetLastError());
  std::string message(kAudioErrorPrefix);
  message += playerText != nullptr ? playerText : "";
  shell_.ShowMessageDialog(message);
  player_.MIDASclose();
  shell_.OrderlyStop();
}

ModulePlayer& Playback::Player() { return player_; }

ModuleHandle Playback::SongModule() const { return songModule_; }

PlayHandle Playback::SongPlayHandle() const { return songPlayHandle_; }

}  // namespace ombrel
