// The module player as the rest of the program sees it: eight operations that
// start the player, load a song file, play it in a loop and close everything
// again. The real player (openmpt_player.h) renders with libopenmpt and plays
// through SDL audio; tests use a recording fake.
//
// Every operation is called from the GUI thread, one at a time. Once background
// play is started the player plays on by itself; nothing on the GUI thread
// polls it.
#pragma once

#include <cstdint>

namespace ombrel {

// Opaque handles handed out by the player; 0 means failure.
using ModuleHandle = std::uint32_t;
using PlayHandle = std::uint32_t;

// The player's error codes; 0 means no error. The codes of the real player are
// listed in player_errors.h.
using PlayerErrorNumber = std::uint32_t;

class ModulePlayer {
 public:
  // Prepares a start. Its result carries no meaning and is never consulted.
  virtual bool MIDASstartup() = 0;

  // Makes the player ready for background play and loading: the audio output
  // is available afterwards. False when it is not, with the reason in the
  // error text.
  virtual bool MIDASinit() = 0;

  // Starts background output. The argument is kept for the sake of the
  // callers, which always pass 0; it has no effect.
  virtual bool MIDASstartBackgroundPlay(std::uint32_t unused) = 0;

  // Loads the module at `path`, 8-bit characters relative to the current
  // directory, written with the Windows separator. 0 on failure.
  virtual ModuleHandle MIDASloadModule(const char* path) = 0;

  // Starts the module at once from its beginning; with a non-zero `loop` it
  // repeats without end. 0 on failure.
  virtual PlayHandle MIDASplayModule(ModuleHandle module, int loop) = 0;

  // Stops all sound and releases every module and play handle. Startup and
  // init may follow again any number of times.
  virtual bool MIDASclose() = 0;

  // The code of the last failure.
  virtual PlayerErrorNumber MIDASgetLastError() = 0;

  // A zero-terminated English sentence for `code`, owned by the player and
  // valid until the next operation. For the last error it names the file and
  // the reason. May be null, which callers treat as an empty text.
  virtual const char* MIDASgetErrorMessage(PlayerErrorNumber code) = 0;

 protected:
  ~ModulePlayer() = default;
};

}  // namespace ombrel
