// The sound output on SDL's audio, for every system without a PulseAudio
// server (ALSA alone, say), for SDL's disk and dummy drivers that the tests
// and benchmarks use, and whenever the user picks a driver with
// SDL_AUDIODRIVER.
//
// Buffers of 10240 frames (213 ms): SDL calls the mixer once per buffer on
// its audio thread and hands the buffer over whole, so a cue is taken at the
// start of the next buffer and nothing already handed over can be taken back.
// A watcher thread looks at the device four times a second and replaces a
// lost one; it never holds the lock the GUI thread takes while it opens or
// closes a device.
#pragma once

#include <memory>
#include <variant>

#include "playback/mixer.h"
#include "playback/player_errors.h"
#include "playback/sound_output.h"

namespace ombrel {

inline constexpr int kSdlBufferFrames = 10240;

// SDL's audio started and a device open, rendering through `mixer`, or why
// not.
std::variant<std::unique_ptr<SoundOutput>, PlayerFailure> OpenSdlAudioOutput(Mixer& mixer);

}  // namespace ombrel
