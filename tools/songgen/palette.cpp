/*
 * Builds ready-made instrument descriptions for the songs to adjust. Every drum and percussion
 * maker goes through one shared helper that sets an unlooped sample, a flat held envelope and a
 * fade-out of 2000. The tonal makers each set their own wave, brightness sweep, note range, sample
 * rate, loop and envelope. The envelope helpers return lists of (tick, volume) points for these
 * makers and for the songs.
 */
#include "tools/songgen/palette.h"

namespace songgen {

// Starts at full volume, dips to 56 by tick 2, reaches 30 at decayTicks and 12 at four times that;
// decayTicks 10 puts the points at 0, 2, 10 and 40. The ticks are narrowed to 16 bits, so
// decayTicks above 16383 wraps the last point.
Envelope PluckEnvelope(int decayTicks) {
  return {{{0, 64},
           {2, 56},
           {static_cast<std::uint16_t>(decayTicks), 30},
           {static_cast<std::uint16_t>(decayTicks * 4), 12}},
          3};
}
// Rises from silence to 56 over attackTicks, then settles to 44 at three times that; attackTicks
// 24 gives points at 0, 24 and 72. The product is computed in int before it is narrowed.
Envelope PadEnvelope(int attackTicks) {
  const auto a = static_cast<std::uint16_t>(attackTicks);
  return {{{0, 0}, {a, 56}, {static_cast<std::uint16_t>(a * 3), 44}}, 2};
}
Envelope LeadEnvelope() { return {{{0, 40}, {2, 64}, {12, 50}, {48, 44}}, 3}; }
// Two points at 64 give a flat envelope, so the sample's own decay shapes the sound.
Envelope HoldEnvelope() { return {{{0, 64}, {1, 64}}, 1}; }

namespace {

// Every drum maker below calls this; only MetalHat and Shaker change a field afterwards, and both
// of them set noiseHz.
InstrumentSpec Drum(const char* name, Sound sound, double decaySeconds, double pitchHz, int panning) {
  InstrumentSpec s;
  s.name = name;
  s.sound = sound;
  s.looped = false;
  s.decaySeconds = decaySeconds;
  s.pitchHz = pitchHz;
  s.panning = panning;
  s.volumeEnvelope = HoldEnvelope();
  s.fadeout = 2000;
  return s;
}

}  // namespace

InstrumentSpec Kick(double decaySeconds, double pitchHz) {
  return Drum("Kick", Sound::Kick, decaySeconds, pitchHz, 128);
}
InstrumentSpec Snare(double decaySeconds, double pitchHz) {
  return Drum("Snare", Sound::Snare, decaySeconds, pitchHz, 120);
}
InstrumentSpec Clap() { return Drum("Clap", Sound::Clap, 0.35, 0.0, 136); }
InstrumentSpec ClosedHat(double decaySeconds) { return Drum("Closed hat", Sound::ClosedHat, decaySeconds, 0.0, 150); }
InstrumentSpec OpenHat() { return Drum("Open hat", Sound::OpenHat, 0.35, 0.0, 150); }
InstrumentSpec Crash() { return Drum("Crash", Sound::Crash, 1.6, 0.0, 100); }
InstrumentSpec Tom() { return Drum("Tom", Sound::Tom, 0.5, 0.0, 110); }
// The name stays "Metal" for whichever hat role it fills; centreHz goes into noiseHz while pitchHz
// keeps its own field.
InstrumentSpec MetalHat(double decaySeconds, double pitchHz, double centreHz) {
  InstrumentSpec s = Drum("Metal", Sound::MetalHat, decaySeconds, pitchHz, 150);
  s.noiseHz = centreHz;
  return s;
}
InstrumentSpec Rim(double decaySeconds, double pitchHz) { return Drum("Rim", Sound::Rim, decaySeconds, pitchHz, 100); }
InstrumentSpec Shaker(double decaySeconds, double highPassHz) {
  InstrumentSpec s = Drum("Shaker", Sound::Shaker, decaySeconds, 0.0, 170);
  s.noiseHz = highPassHz;
  return s;
}

// A looped sample at 22050 Hz whose brightness moves from brightStart to brightEnd over 0.12 s.
InstrumentSpec Bass(Wave wave, double brightStart, double brightEnd) {
  InstrumentSpec s;
  s.name = "Bass";
  s.wave = wave;
  s.brightStart = brightStart;
  s.brightEnd = brightEnd;
  s.brightSeconds = 0.12;
  s.rootNote = 25;  // C-2.
  s.topNote = 49;
  s.sampleRate = 22050.0;
  s.attackSeconds = 0.3;
  s.loopSeconds = 0.2;
  s.volumeEnvelope = {{{0, 64}, {6, 54}, {40, 46}}, 2};
  s.fadeout = 3000;
  return s;
}

InstrumentSpec Pad(Wave wave, double bright, int attackTicks) {
  InstrumentSpec s;
  s.name = "Pad";
  s.wave = wave;
  s.brightStart = bright;
  s.brightEnd = bright;
  // Three oscillators at offsets -9, 0 and +8 around the centre, plus a quieter one at 1204.
  s.oscillators = {{-9.0, 0.6}, {0.0, 0.6}, {8.0, 0.6}, {1200.0 + 4.0, 0.2}};
  s.rootNote = 49;
  s.topNote = 73;
  s.sampleRate = 32000.0;
  s.attackSeconds = 0.05;
  s.loopSeconds = 1.2;
  s.volumeEnvelope = PadEnvelope(attackTicks);
  s.fadeout = 350;
  return s;
}

InstrumentSpec Lead(Wave wave, double brightStart, double brightEnd) {
  InstrumentSpec s;
  s.name = "Lead";
  s.wave = wave;
  s.brightStart = brightStart;
  s.brightEnd = brightEnd;
  s.brightSeconds = 0.2;
  s.oscillators = {{-5.0, 0.7}, {5.0, 0.7}};
  s.rootNote = 61;  // C-5.
  s.topNote = 80;
  s.sampleRate = 44100.0;
  s.attackSeconds = 0.3;
  s.loopSeconds = 0.5;
  s.volumeEnvelope = LeadEnvelope();
  s.fadeout = 1400;
  s.vibratoDepth = 3;
  s.vibratoRate = 10;
  s.vibratoSweep = 40;
  return s;
}

// Brightness starts at four times `bright` and falls to `bright` within 0.08 s; the sample is
// unlooped, so decaySeconds ends the note.
InstrumentSpec Pluck(Wave wave, double bright, double decaySeconds) {
  InstrumentSpec s;
  s.name = "Pluck";
  s.wave = wave;
  s.brightStart = bright * 4.0;
  s.brightEnd = bright;
  s.brightSeconds = 0.08;
  s.looped = false;
  s.decaySeconds = decaySeconds;
  s.rootNote = 61;
  s.topNote = 80;
  s.sampleRate = 32000.0;
  s.volumeEnvelope = HoldEnvelope();
  s.fadeout = 1500;
  return s;
}

// Uses Sound::Bell instead of a wave and sets no panning, so it keeps the InstrumentSpec default.
InstrumentSpec Bell(double decaySeconds) {
  InstrumentSpec s;
  s.name = "Bell";
  s.sound = Sound::Bell;
  s.looped = false;
  s.decaySeconds = decaySeconds;
  s.rootNote = 61;
  s.topNote = 80;
  s.sampleRate = 44100.0;
  s.volumeEnvelope = HoldEnvelope();
  s.fadeout = 600;
  return s;
}

// The lead is taken by value and only its name, panning and brightness change, so every other
// setting matches the lead. The panning is mirrored around the middle, so 96 becomes 159, and the
// brightness is scaled to 60 percent, so 6.0 becomes 3.6.
InstrumentSpec EchoOf(InstrumentSpec lead) {
  lead.name = "Echo";
  lead.panning = 255 - lead.panning;
  lead.brightStart *= 0.6;
  lead.brightEnd *= 0.6;
  return lead;
}

}  // namespace songgen
