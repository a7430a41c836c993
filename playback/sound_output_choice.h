// Which sound output the player plays through, chosen by the system: each
// system has a file of its own that picks (posix_sound_output_choice.cpp,
// win32_sound_output_choice.cpp).
#pragma once

#include <memory>
#include <variant>

#include "playback/mixer.h"
#include "playback/player_errors.h"
#include "playback/sound_output.h"

namespace ombrel {

// The system's output for the mixer, open and rendering through it once run,
// or why there is none.
std::variant<std::unique_ptr<SoundOutput>, PlayerFailure> OpenSoundOutput(Mixer& mixer);

}  // namespace ombrel
