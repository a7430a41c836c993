// The sound output on SDL's audio: on Windows always (WASAPI, or DirectSound
// where WASAPI is missing), elsewhere for every system without a PulseAudio
// server (ALSA alone, say), for SDL's disk and dummy drivers that the tests
// and benchmarks use, and whenever the user picks a driver with
// SDL_AUDIODRIVER.
//
// SDL calls the mixer once per buffer on its audio thread and hands the
// buffer over whole, so a cue is taken at the start of the next buffer and
// nothing already handed over can be taken back. How long a buffer is
// depends on the system (kSdlBufferFrames). A watcher thread looks at the
// device four times a second and replaces a lost one; it never holds the
// lock the GUI thread takes while it opens or closes a device.
#pragma once

#include <memory>
#include <variant>

#include "playback/mixer.h"
#include "playback/player_errors.h"
#include "playback/sound_output.h"

namespace ombrel {

// The frames of one buffer. On Windows 1024 (21 ms at 48 kHz): SDL's WASAPI
// output keeps Windows' audio engine at most two of its periods (10 ms
// each) ahead and takes a buffer of this length from the mixer whenever
// what it holds runs out, so a click is heard within a few tens of
// milliseconds, as in any plain SDL program. A buffer of one engine period
// answers a little sooner, but leaves gaps whenever the audio thread is a
// period late (under Wine even on an idle machine). SDL runs the audio
// thread at Windows' "Pro Audio" multimedia priority. Elsewhere 10240
// frames (213 ms), so that a program that stalls for a moment on a system
// without a sound server keeps playing.
#ifdef _WIN32
inline constexpr int kSdlBufferFrames = 1024;
#else
inline constexpr int kSdlBufferFrames = 10240;
#endif

// SDL's audio started and a device open, rendering through `mixer`, or why
// not.
std::variant<std::unique_ptr<SoundOutput>, PlayerFailure> OpenSdlAudioOutput(Mixer& mixer);

}  // namespace ombrel
