/*
 * Loads songs from the song table into libopenmpt modules and hands the current one to the audio
 * side through an atomic pointer, while a command loop on standard input answers each recognised
 * command with one line. Load publishes with release order and Render reads with acquire order, so
 * the audio side sees a fully built module. Every module ever loaded stays owned by `loaded_`, so
 * a pointer Render has just read is never freed under it. Unknown commands get no answer.
 */
#include "bench/sound/plain_player.h"

#include <unistd.h>

#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "playback/song_files.h"
#include "playback/song_table.h"

namespace ombrel::bench {

void SongSlot::Load(std::size_t row) {
  auto contents = ReadSongFile(MapSongPath(kSongTable.at(row).path));
  const auto& bytes = std::get<std::vector<std::byte>>(contents);
  // A stream with no buffer drops libopenmpt's log output.
  static std::ostream discard(nullptr);
  auto module = std::make_unique<openmpt::module>(bytes.data(), bytes.size(), discard,
                                                  std::map<std::string, std::string>{{"load.skip_subsongs_init", "1"}});
  module->set_repeat_count(-1);
  current_.store(module.get(), std::memory_order_release);
  loaded_.push_back(std::move(module));
}

void SongSlot::Clear() { current_.store(nullptr, std::memory_order_release); }

void SongSlot::Render(std::span<float> interleaved) {
  std::size_t rendered = 0;
  if (openmpt::module* module = current_.load(std::memory_order_acquire)) {
    // The call returns frames, so it is doubled to count interleaved samples.
    rendered = 2 * module->read_interleaved_stereo(48000, interleaved.size() / 2, interleaved.data());
  }
  // Whatever the song did not fill, or all of it with no song, is zeroed, so the whole buffer is
  // always written.
  std::fill(interleaved.begin() + static_cast<std::ptrdiff_t>(rendered), interleaved.end(), 0.0F);
}

int RunCommands(const char* folder, SongSlot& slot, const PlainPlayer& player) {
  if (::chdir(folder) != 0) {
    std::cerr << "cannot enter " << folder << "\n";
    return 2;
  }
  std::string command;
  while (std::cin >> command) {
    if (command == "startup") {
      std::cout << (player.open() ? "ready" : "message: no audio device") << std::endl;
    } else if (command == "start") {
      std::size_t row = 0;
      std::cin >> row;
      slot.Load(row);
      std::cout << "started" << std::endl;
    } else if (command == "close") {
      slot.Clear();
      std::cout << "closed" << std::endl;
    } else if (command == "quit") {
      break;
    }
  }
  player.close();
  return 0;
}

}  // namespace ombrel::bench
