// Plays songs through the real module player on whatever sound server SDL
// finds, driven line by line from standard input, so that a test can stop it,
// stall it and take its sound server away from the outside:
//   startup   the program's start-up: the player started and a song loaded
//   start N   starts the song of row N of the song table (as a click would)
//   close     closes the player
//   quit      ends the program the way the program ends
// Each command is answered with one line once done. A message the player
// would show the user is printed as "message: <text>".
//
// Usage: pulse_song_player FOLDER   (FOLDER holds MUSICDAT)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "playback/openmpt_player.h"
#include "playback/playback.h"
#include "testing/recording_shell.h"

int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) {
    std::cerr << "usage: pulse_song_player FOLDER-WITH-MUSICDAT\n";
    return 2;
  }
  ombrel::OpenMptPlayer player;
  ombrel::test::RecordingShell shell;
  shell.duringDialog = [](std::string_view text) { std::cout << "message: " << text << std::endl; };
  // The stop ends the process, as the program's own does.
  shell.duringStop = [] {
    std::cout << "stopped" << std::endl;
    std::_Exit(3);
  };
  ombrel::Playback playback(player, shell);
  std::string command;
  while (std::cin >> command) {
    if (command == "startup") {
      playback.StartModulePlayer();
      std::cout << "ready" << std::endl;
    } else if (command == "start") {
      std::size_t row = 0;
      std::cin >> row;
      playback.StartSong(ombrel::kSongTable.at(row).path);
      std::cout << "started" << std::endl;
    } else if (command == "close") {
      player.MIDASclose();
      std::cout << "closed" << std::endl;
    } else if (command == "quit") {
      break;
    } else {
      std::cout << "unknown command: " << command << std::endl;
    }
  }
  return 0;
}
