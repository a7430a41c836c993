// Instruments synthesised in code. Tones come from band-limited wavetables
// whose loop holds a whole number of cycles of every oscillator, so a looped
// note neither buzzes with aliasing nor clicks at the loop point.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/songgen/xm_module.h"

namespace songgen {

enum class Sound {
  Tone,  // Wavetable oscillators, looped or decaying.
  Bell,  // Inharmonic partials, each fading at its own pace.
  Kick,
  Snare,
  Clap,
  ClosedHat,
  OpenHat,
  Crash,
  Tom,
  MetalHat,  // Six detuned square waves through a band pass: hats, bells, rides.
  Rim,       // A short knock: a rim shot, a clave or a wood block.
  Shaker,    // Noise that rises and falls like a shaken seed box.
};

enum class Wave { Saw, Square, Pulse, Triangle, Sine, Organ, Hollow, Pulse12, Fm };

// One oscillator of a tone: its pitch relative to the root and its share.
struct Oscillator {
  double cents = 0.0;  // Detune; octaves are multiples of 1200.
  double gain = 1.0;
};

struct InstrumentSpec {
  const char* name = "";
  Sound sound = Sound::Tone;
  // Tone colour, as a low-pass over the harmonics: the cutoff harmonic at the
  // note start, the cutoff it settles to, and how fast it gets there.
  Wave wave = Wave::Saw;
  double brightStart = 40.0;
  double brightEnd = 8.0;
  double brightSeconds = 0.15;
  double drive = 0.0;      // Overdrive before band-limiting; 0 is clean.
  double resonance = 0.0;  // A peak at the cutoff harmonic, as a resonant filter makes.
  double fmIndex = 2.0;    // Wave::Fm: how far the modulator swings the phase.
  int fmRatio = 1;         // Wave::Fm: the modulator's harmonic.
  std::vector<Oscillator> oscillators = {{}};
  // Length of the sample: a looped tone has `attackSeconds` before a loop of
  // about `loopSeconds`; a one-shot lasts `decaySeconds` (time to -60 dB).
  bool looped = true;
  double attackSeconds = 0.2;
  double loopSeconds = 0.25;
  double decaySeconds = 1.0;
  double pitchHz = 0.0;              // Drums: the body's pitch; 0 takes the built-in one.
  double noiseHz = 0.0;              // Drums: where the noise is centred or cut; 0 takes the built-in one.
  double click = -1.0;               // Kicks and toms: the attack click's share; below 0 takes the built-in one.
  double sweep = -1.0;               // Kicks and toms: how far the pitch falls; below 0 takes the built-in one.
  std::uint32_t seed = 0x9E3779B9u;  // Drums: the noise source's seed.
  int rootNote = 49;                 // The XM note at which the sample sounds at its own pitch.
  int topNote = 73;                  // Highest note the songs play; sets the band limit.
  double sampleRate = 44100.0;
  // Player side.
  Envelope volumeEnvelope;
  Envelope panningEnvelope;
  int fadeout = 0;
  int volume = 64;
  int panning = 128;
  int vibratoDepth = 0;
  int vibratoRate = 0;
  int vibratoSweep = 0;
};

Instrument Synthesise(const InstrumentSpec& design);

}  // namespace songgen
