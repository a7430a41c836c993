// Ready-made instruments the songs start from and adjust: each returns a
// complete description, so a song's instrument list reads as one table.
#pragma once

#include <array>
#include <string>

#include "tools/songgen/synth.h"

namespace songgen {

// Envelope shapes, in ticks (a tick lasts 2.5 s / tempo).
Envelope PluckEnvelope(int decayTicks);
Envelope PadEnvelope(int attackTicks);
Envelope LeadEnvelope();
Envelope HoldEnvelope();

InstrumentSpec Kick(double decaySeconds = 0.45, double pitchHz = 46.0);
InstrumentSpec Snare(double decaySeconds = 0.3, double pitchHz = 190.0);
InstrumentSpec Clap();
InstrumentSpec ClosedHat(double decaySeconds = 0.05);
InstrumentSpec OpenHat();
InstrumentSpec Crash();
InstrumentSpec Tom();
InstrumentSpec MetalHat(double decaySeconds, double pitchHz, double centreHz);
InstrumentSpec Rim(double decaySeconds, double pitchHz);
InstrumentSpec Shaker(double decaySeconds, double highPassHz);
InstrumentSpec Bass(Wave wave, double brightStart, double brightEnd);
InstrumentSpec Pad(Wave wave, double bright, int attackTicks);
InstrumentSpec Lead(Wave wave, double brightStart, double brightEnd);
InstrumentSpec Pluck(Wave wave, double bright, double decaySeconds);
InstrumentSpec Bell(double decaySeconds);

// The lead's echo: the same sound on the other side, a little darker.
InstrumentSpec EchoOf(InstrumentSpec lead);

}  // namespace songgen

namespace songgen {

// A pad rhythm that plays the chord at the start of a section and holds it,
// changing only the voices that a new chord moves.
inline const std::string kHeldPad = "x" + std::string(255, '.');

}  // namespace songgen
