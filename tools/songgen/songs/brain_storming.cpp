// Brain Storming: busy and driving. D minor at 140, pumping octave bass,
// chip arpeggios and sixteenth-note runs.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song BrainStorming() {
  Song song;
  song.title = "Brain Storming";
  song.fileName = "brain.xm";
  song.tempo = 140;
  song.echoDelay = 3;
  song.echoVolume = 35;
  song.bassLow = 26;
  song.padCenter = 60;
  song.arpLow = 62;

  InstrumentSpec lead = Lead(Wave::Saw, 30.0, 12.0);
  lead.panning = 110;
  InstrumentSpec arp = Pluck(Wave::Square, 6.0, 0.35);
  arp.looped = true;
  arp.attackSeconds = 0.1;
  arp.loopSeconds = 0.2;
  arp.volumeEnvelope = PluckEnvelope(6);
  arp.panning = 170;
  InstrumentSpec counter = Pluck(Wave::Pulse, 5.0, 0.5);
  counter.panning = 80;
  song.instruments = {Kick(0.4, 48.0), Snare(0.28, 200.0), Clap(), ClosedHat(0.035), OpenHat(), Crash(), Tom(),
                      Bass(Wave::Saw, 24.0, 6.0), Pad(Wave::Saw, 4.0, 20), arp, lead, EchoOf(lead), counter};
  song.mix = StandardMix();
  song.mix[static_cast<std::size_t>(Role::Pad)] = 18;

  song.grooves = {
      {"x.....x...x.....", "....x.......x...", "xxxXxxxXxxxXxxxo", ""},
      {"x.....x.x.x...x.", "....x..g....x.g.", "xxxXxxxXxxxXxxxo", ""},
      {"x...x...x...x...", "", "..x...x...x...x.", ""},
  };
  song.fill = {"x.....x...x.....", "....x..x.x.xrrXX", "xxxXxxxX........", "..........h.t.l."};
  song.bassFigures = {"R.RO.RO.R.RO.R5.", "RRO.RRO.RRO.R5ON"};
  song.padRhythms = {kHeldPad};
  song.arpeggios = {"a...............", "0123432101234321"};

  const char* chordsA = "Dm Bb C Am";
  const char* chordsB = "Gm Bb F A7";
  const char* chordsBreak = "Dm Dm Bb C";
  const std::string headA = "D5:3 F5:3 A5:2 G5:2 F5:2 E5:2 F5:2 D5:3 F5:3 Bb5:4 A5:2 G5:2 F5:2 ";
  const std::string leadA = headA + "E5:3 G5:3 C6:2 Bb5:2 A5:2 G5:2 E5:2 A5:6~ G5:2 E5:4 C5:2 E5:2";
  const std::string leadA2 = headA + "E5:3 G5:3 C6:4 D6:2 E6:2 C6:2 A5:12~ r:4";
  const std::string leadB = "G5:2 Bb5:2 D6:4 C6:2 Bb5:2 A5:4 Bb5:2 A5:2 F5:4 D5:2 F5:2 Bb5:4 "
                            "A5:2 C6:2 F6:6~ E6:2 C6:4 C#6:4 A5:4 E5:4 C#5:4";
  const std::string leadB2 = "G5:2 Bb5:2 D6:4 C6:2 Bb5:2 A5:4 Bb5:2 A5:2 F5:4 D5:2 F5:2 Bb5:4 "
                             "A5:2 C6:2 F6:4 G6:2 F6:2 E6:4 E6:8~ C#6:4 r:4";
  const std::string slow = "A4:16 F4:16 D5:16 E5:16";

  song.sections = {
      {.chords = chordsA, .groove = 2, .bass = 0, .arp = 0},
      {.chords = chordsA, .groove = 0, .bass = 0, .arp = 1, .counter = slow, .fill = true},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 0, .arp = 0, .lead = leadA2, .fill = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB2, .fill = true},
      {.chords = chordsBreak, .pad = 0, .arp = 1, .counter = slow},
      {.chords = chordsBreak, .groove = 2, .bass = 0, .pad = 0, .arp = 1, .counter = slow, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 0, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 0, .arp = 1, .lead = leadA2, .fill = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadB2, .fill = true},
  };
  song.loopSection = 2;
  return song;
}

}  // namespace songgen
