#include <cstdlib>

#include "playback/pulse_output.h"
#include "playback/sdl_audio_output.h"
#include "playback/sound_output_choice.h"

namespace ombrel {

// Our own stream on a PulseAudio server when one answers (PulseAudio itself or
// PipeWire's), SDL's audio for everything else and whenever the user picks an
// SDL driver.
std::variant<std::unique_ptr<SoundOutput>, PlayerFailure> OpenSoundOutput(Mixer& mixer) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || *driver == '\0') {
    if (auto pulse = OpenPulseOutput(mixer)) {
      return pulse;
    }
  }
  return OpenSdlAudioOutput(mixer);
}

}  // namespace ombrel
