// Alabaster: cool and clean. E minor with major sevenths, bells over a soft
// pad, a light groove that leaves room.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song Alabaster() {
  Song song;
  song.title = "Alabaster";
  song.fileName = "alabaste.xm";
  song.tempo = 96;
  song.globalVolume = 64;
  song.echoDelay = 3;
  song.echoVolume = 45;
  song.bassLow = 28;
  song.padCenter = 62;
  song.arpLow = 64;

  InstrumentSpec lead = Bell(2.4);
  lead.panning = 104;
  InstrumentSpec pad = Pad(Wave::Hollow, 3.0, 40);
  InstrumentSpec arp = Pluck(Wave::Triangle, 3.0, 0.6);
  arp.panning = 168;
  InstrumentSpec counter = Bell(1.6);
  counter.rootNote = 49;
  counter.panning = 150;
  song.instruments = {Kick(0.35, 50.0), Snare(0.22, 210.0), Clap(), ClosedHat(0.04), OpenHat(), Crash(), Tom(),
                      Bass(Wave::Triangle, 8.0, 3.0), pad, arp, lead, EchoOf(lead), counter};
  song.mix = StandardMix();
  song.mix[static_cast<std::size_t>(Role::Bass)] = 56;

  song.grooves = {
      {"x.........x.....", "....x.......x...", "..x...x...x...x.", ""},
      {"x.........x..x..", "....x.......x..g", "x.x.x.x.x.x.x.xo", ""},
      {"", "", "..x...x...x...x.", ""},
  };
  song.fill = {"x.........x.....", "....x.....x.x.xx", "x.x.x.x.........", "........h.h.t.l."};
  song.bassFigures = {"R.....R...5...O.", "R.....R.5.....3."};
  song.padRhythms = {kHeldPad};
  song.arpeggios = {"0.1.2.3.4.3.2.1.", "0...2...4...2..."};

  const char* chordsA = "Em9 Cmaj7 Am7 Bsus4,B7";
  const char* chordsB = "Cmaj7 D Bm7 Em7";
  const char* chordsC = "Am7 D Gmaj7 B7";
  const std::string openA = "B5:4 F#5:2 G5:2 B5:6 A5:2 ";
  const std::string leadA = openA + "G5:4 E5:2 B4:2 E5:8 C6:4 B5:2 A5:2 G5:4 E5:4 F#5:6 E5:2 D#5:8";
  const std::string leadA2 = openA + "G5:4 A5:2 B5:2 D6:8 C6:4 B5:2 A5:2 G5:2 F#5:2 E5:4 F#5:4 G5:4 F#5:8";
  const std::string leadB = "E5:6 G5:2 B5:8 A5:6 F#5:2 D5:8 D5:4 F#5:4 A5:4 B5:4 G5:12 r:4";
  const std::string leadC = "C6:6 B5:2 A5:8 F#5:6 A5:2 D6:8 B5:4 D6:4 F#6:4 D6:4 D#6:8 B5:8";
  const std::string sparse = "E6:8 r:8 D6:8 r:8 C6:8 B5:8 A5:8 B5:8";
  const std::string counterB = "r:8 B4:8 r:8 A4:8 r:8 F#4:8 r:8 G4:8";

  song.sections = {
      {.chords = chordsA, .groove = 2, .pad = 0, .arp = 1},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = leadA},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = leadA2, .fill = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadB, .counter = counterB, .crash = true},
      {.chords = chordsC, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadC, .counter = counterB, .fill = true},
      {.chords = chordsA, .groove = 2, .pad = 0, .arp = 1, .lead = sparse},
      {.chords = chordsB, .groove = 2, .bass = 0, .pad = 0, .arp = 0, .counter = leadB, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 0, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsC, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadC, .counter = counterB, .fill = true},
  };
  song.loopSection = 1;
  return song;
}

}  // namespace songgen
