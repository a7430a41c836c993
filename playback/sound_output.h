// Where the mixer's sound goes: the seam between the player and its outputs
// (our own PulseAudio stream, or SDL's audio for everything else). An output
// owns the thread that renders through the mixer and says, on the GUI
// thread, whether it plays.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/player_errors.h"

namespace ombrel {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // GUI thread: whether the output plays now, or why not. It never waits on
  // a sound server: an output that lost its server looks for a new one on
  // its own thread.
  virtual std::optional<PlayerFailure> Check() = 0;

  // GUI thread: background play; the mixer renders from now on.
  virtual void Run() = 0;

  // GUI thread: a cue was posted. An output that queues sound ahead rewrites
  // its queue now, so the change is heard at once. It does not wait.
  virtual void CuePosted() = 0;

  // GUI thread, the program's last close, after the closing cue (`sequence`)
  // was posted: returns once the fade-out it began has been played, so that
  // closing the output cuts nothing off. Bounded in time.
  virtual void PlayOut(std::uint64_t sequence) = 0;
};

}  // namespace ombrel
