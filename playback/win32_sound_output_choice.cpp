#include "playback/sdl_audio_output.h"
#include "playback/sound_output_choice.h"

namespace ombrel {

// SDL's audio, on whatever device and driver SDL picks.
std::variant<std::unique_ptr<SoundOutput>, PlayerFailure> OpenSoundOutput(Mixer& mixer) {
  return OpenSdlAudioOutput(mixer);
}

}  // namespace ombrel
