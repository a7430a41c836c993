// Intro to Ombrel: the disk's opening. A six-note motif in A minor rings on
// a bell over the pad, the arpeggio and bass join, then drums, then the full
// tune; the loop returns to the full band, not to the quiet start.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song IntroToOmbrel() {
  Song song;
  song.title = "Intro to Ombrel";
  song.fileName = "intros.xm";
  song.tempo = 110;
  song.echoDelay = 3;
  song.echoVolume = 40;
  song.bassLow = 33;
  song.padCenter = 62;
  song.arpLow = 64;

  InstrumentSpec lead = Lead(Wave::Hollow, 30.0, 10.0);
  lead.panning = 108;
  InstrumentSpec bell = Bell(2.0);
  bell.panning = 150;
  InstrumentSpec arp = Pluck(Wave::Saw, 4.0, 0.5);
  arp.panning = 90;
  song.instruments = {Kick(0.45, 45.0), Snare(0.3, 190.0), Clap(), ClosedHat(0.045), OpenHat(), Crash(), Tom(),
                      Bass(Wave::Saw, 14.0, 4.0), Pad(Wave::Saw, 3.5, 48), arp, lead, EchoOf(lead), bell};
  song.mix = StandardMix();
  song.mix[static_cast<std::size_t>(Role::Counter)] = 40;

  song.grooves = {
      {"x.......x.......", "", "..x...x...x...x.", ""},
      {"x.....x...x.....", "....x.......x...", "x.x.x.x.x.x.x.xo", ""},
      {"", "", "x.x.x.x.x.x.x.x.", ""},
  };
  song.fill = {"x.....x...x.....", "....x...x.xxrrXX", "x.x.x.x.........", "..........h.t.l."};
  song.bassFigures = {"R.......R.......", "R..R..O.R..R.5.N"};
  song.padRhythms = {kHeldPad};
  song.arpeggios = {"0.1.2.4.2.1.0.1.", "0.2.4.2.0.2.4.2."};

  const char* chordsA = "Am F C G";
  const char* chordsB = "F G Em Am";
  const char* chordsB2 = "Dm F G E7";
  const std::string motif = "A4:2 C5:2 E5:4 D5:2 C5:2 B4:2 C5:2 A4:8 F5:4 E5:4 "
                            "G4:2 C5:2 E5:4 D5:2 C5:2 D5:2 E5:2 D5:8 B4:4 G4:4";
  const std::string leadHead = "A5:2 C6:2 E6:4 D6:2 C6:2 B5:2 C6:2 A5:8~ F6:4 E6:4 G5:2 C6:2 E6:4 D6:2 C6:2 D6:2 E6:2 ";
  const std::string leadA = leadHead + "D6:8~ B5:4 G5:4";
  const std::string leadA2 = leadHead + "B5:4 C6:4 D6:4 B5:4";
  const std::string leadB = "A5:4 C6:4 F6:8~ D6:4 B5:4 G5:8~ E6:4 D6:2 B5:2 G5:4 B5:4 A5:12~ r:4";
  const std::string leadB2 = "F5:4 A5:4 D6:8 C6:4 A5:4 F5:8 G5:4 B5:4 D6:8 E6:4 D6:4 B5:4 G#5:4";

  song.sections = {
      {.chords = chordsA, .pad = 0, .counter = motif},
      {.chords = chordsA, .bass = 0, .pad = 0, .arp = 0, .counter = motif},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .counter = motif, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadA2},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB, .counter = motif},
      {.chords = chordsB2, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB2, .fill = true},
      {.chords = chordsA, .groove = 2, .pad = 0, .arp = 0, .counter = motif},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .counter = motif, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadA2, .crash = true},
      {.chords = chordsB2, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB2, .fill = true},
  };
  song.loopSection = 3;
  return song;
}

}  // namespace songgen
