// What the two plain reference players share: the command loop of the song
// player driver (startup, start N, close, quit; each answered with one line)
// and a song loaded for them, rendered by libopenmpt as it is, with no fades.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <span>

namespace ombrel::bench {

// The song the audio thread plays, handed over through one atomic pointer.
// Songs that were replaced are kept until the program ends, so the audio
// thread never reads a freed one.
class SongSlot {
 public:
  // GUI side: loads the song of row `row` of the song table; null for none.
  void Load(std::size_t row);
  void Clear();
  // Audio side: renders the current song, or silence.
  void Render(std::span<float> interleaved);

 private:
  std::atomic<openmpt::module*> current_{nullptr};
  std::vector<std::unique_ptr<openmpt::module>> loaded_;
};

// What the command loop asks of a player.
struct PlainPlayer {
  // Opens the device; false when it cannot.
  std::function<bool()> open;
  // Closes it, without waiting for what is queued.
  std::function<void()> close;
};

// Runs the command loop in `folder` (which holds MUSICDAT) until "quit" or the
// end of the input; returns the exit code.
int RunCommands(const char* folder, SongSlot& slot, const PlainPlayer& player);

}  // namespace ombrel::bench
