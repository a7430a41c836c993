// Fuzzy Beatles: a sixties pop tune in G with a shuffle, a fuzz guitar on
// the tune, an organ behind it and a round, walking bass.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song FuzzyBeatles() {
  Song song;
  song.title = "Fuzzy Beatles";
  song.fileName = "fbeatles.xm";
  song.tempo = 120;
  song.swing = 2;
  song.echoDelay = 2;
  song.echoVolume = 30;
  song.bassLow = 31;
  song.padCenter = 62;
  song.arpLow = 59;

  InstrumentSpec lead = Lead(Wave::Square, 30.0, 20.0);
  lead.drive = 5.0;
  lead.oscillators = {{-4.0, 0.7}, {4.0, 0.7}};
  lead.panning = 96;
  InstrumentSpec guitar = Pluck(Wave::Saw, 8.0, 0.3);
  guitar.drive = 3.0;
  guitar.panning = 176;
  InstrumentSpec organ = Pad(Wave::Organ, 12.0, 4);
  organ.oscillators = {{0.0, 0.8}, {6.0, 0.4}};
  InstrumentSpec counter = Pluck(Wave::Triangle, 4.0, 0.8);
  song.instruments = {Kick(0.35, 55.0), Snare(0.3, 180.0), Clap(), ClosedHat(0.06), OpenHat(), Crash(), Tom(),
                      Bass(Wave::Hollow, 6.0, 3.0), organ, guitar, lead, EchoOf(lead), counter};
  song.mix = StandardMix();
  song.mix[static_cast<std::size_t>(Role::Pad)] = 20;

  song.grooves = {
      {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", ""},
      {"x.......x.x.....", "....x.......x..g", "x.xxx.xxx.xxx.xo", ""},
  };
  song.fill = {"x.......x.......", "....x...x.x.xxxx", "x.x.x.x.........", "........h.h.t.t."};
  song.bassFigures = {"R...5...O...5...", "R.3.5.O.R.3.5.N."};
  song.padRhythms = {kHeldPad};
  song.arpeggios = {"..1.2...1.2.....", "..1...2...1...2."};

  const char* chordsIntro = "G G C D";
  const char* chordsVerse = "G Em C D";
  const char* chordsChorus = "C D G Em";
  const char* chordsChorus2 = "C D7 G G";
  const char* chordsBridge = "Am D G Em";
  const char* chordsBridge2 = "Am C D D7";
  const std::string riff = "G4:2 G4:2 B4:2 D5:4 B4:2 C5:2 B4:2 G4:2 G4:2 B4:2 D5:4 B4:2 C5:2 B4:2 "
                           "E5:2 E5:2 C5:2 G4:4 E4:2 G4:2 C5:2 D5:2 D5:2 F#5:2 A5:4 F#5:2 E5:2 D5:2";
  const std::string verseHead = "B4:4 D5:4 G5:6 F#5:2 E5:4 D5:2 B4:2 G4:8 C5:4 E5:4 G5:4 E5:4 ";
  const std::string verse = verseHead + "F#5:6 E5:2 D5:8";
  const std::string verse2 = verseHead + "A5:4 B5:2 A5:2 F#5:8";
  const std::string chorusHead = "E5:2 G5:2 C6:6~ B5:2 A5:4 F#5:2 A5:2 D6:6~ C6:2 A5:4 ";
  const std::string chorus = chorusHead + "B5:4 A5:2 G5:2 D5:8 E5:4 G5:4 B5:6 A5:2";
  const std::string chorus2 = chorusHead + "B5:4 A5:2 G5:2 B5:4 D6:4 G5:12~ r:4";
  const std::string bridge = "A4:4 C5:4 E5:8 F#5:4 A5:4 D5:8 D5:4 B4:4 G4:8 E5:8 G5:8";
  const std::string bridge2 = "C5:4 E5:4 A5:8 G5:4 E5:4 C5:8 D5:4 F#5:4 A5:8 C6:8~ A5:4 F#5:4";

  song.sections = {
      {.chords = chordsIntro, .groove = 0, .bass = 0, .lead = riff},
      {.chords = chordsVerse, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = verse},
      {.chords = chordsVerse, .groove = 0, .bass = 1, .pad = 0, .arp = 0, .lead = verse2, .fill = true},
      {.chords = chordsChorus, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = chorus, .crash = true},
      {.chords = chordsChorus2, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = chorus2, .fill = true},
      {.chords = chordsBridge, .groove = 0, .bass = 0, .pad = 0, .lead = bridge, .counter = verse},
      {.chords = chordsBridge2, .groove = 0, .bass = 1, .pad = 0, .arp = 0, .lead = bridge2, .fill = true},
      {.chords = chordsVerse, .groove = 0, .bass = 1, .pad = 0, .arp = 0, .lead = verse2},
      {.chords = chordsChorus, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = chorus, .crash = true},
      {.chords = chordsChorus2, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = chorus2, .fill = true},
      {.chords = chordsIntro, .groove = 1, .bass = 0, .pad = 0, .arp = 0, .lead = riff, .fill = true},
  };
  song.loopSection = 1;
  return song;
}

}  // namespace songgen
