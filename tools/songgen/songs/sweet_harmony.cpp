// Sweet Harmony: warm seventh chords in D major at an easy 88, a soft lead
// with vibrato and an electric-piano-like arpeggio.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song SweetHarmony() {
  Song song;
  song.title = "Sweet Harmony";
  song.fileName = "sweet.xm";
  song.tempo = 88;
  song.echoDelay = 4;
  song.echoVolume = 40;
  song.bassLow = 26;
  song.padCenter = 64;
  song.arpLow = 62;

  InstrumentSpec lead = Lead(Wave::Triangle, 12.0, 8.0);
  lead.panning = 112;
  lead.vibratoDepth = 4;
  InstrumentSpec arp = Pluck(Wave::Sine, 2.0, 1.2);
  arp.panning = 160;
  InstrumentSpec counter = Bell(1.8);
  counter.panning = 90;
  song.instruments = {Kick(0.4, 48.0), Snare(0.3, 185.0), Clap(), ClosedHat(0.05), OpenHat(), Crash(), Tom(),
                      Bass(Wave::Triangle, 6.0, 3.0), Pad(Wave::Saw, 2.5, 36), arp, lead, EchoOf(lead), counter};
  song.mix = StandardMix();
  song.mix[static_cast<std::size_t>(Role::Pad)] = 30;
  song.mix[static_cast<std::size_t>(Role::Bass)] = 58;

  song.grooves = {
      {"x.........x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", ""},
      {"x.....x...x.....", "....x.......x..g", "x.xgx.xgx.xgx.xo", ""},
  };
  song.fill = {"x.........x.....", "....x.....x.xgxx", "x.x.x.x.x.x.....", "..........h...l."};
  song.bassFigures = {"R.......5.....R.", "R.....R.5...3.N."};
  song.padRhythms = {kHeldPad};
  song.arpeggios = {"0.2.1.3.2.1.3.4.", "0...1...2...3..."};

  const char* chordsA = "Dmaj7 Bm7 Em7 A7";
  const char* chordsB = "Gmaj7 F#m7 Em7 A7";
  const std::string headA = "F#5:6 E5:2 C#5:4 A4:4 D5:4 F#5:4 B5:6 A5:2 G5:6 F#5:2 E5:4 B4:4 ";
  const std::string leadA = headA + "C#5:4 E5:4 A5:4 G5:4";
  const std::string leadA2 = headA + "E5:4 C#5:4 A4:8";
  const std::string headB = "B5:6 A5:2 F#5:8~ A5:4 F#5:4 C#5:8 G5:4 B5:4 E6:6 D6:2 ";
  const std::string leadB = headB + "C#6:8~ A5:4 G5:4";
  const std::string leadB2 = headB + "C#6:12~ r:4";
  const std::string bells = "r:8 A5:8 r:8 F#5:8 r:8 G5:8 r:8 E5:8";

  song.sections = {
      {.chords = chordsA, .pad = 0, .arp = 1, .counter = bells},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = leadA},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = leadA2, .fill = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadB, .counter = bells, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadB2, .fill = true},
      {.chords = chordsA, .bass = 0, .pad = 0, .arp = 1, .counter = bells},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadB2, .counter = bells, .fill = true},
  };
  song.loopSection = 1;
  return song;
}

}  // namespace songgen
