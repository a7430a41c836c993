// Fuzzy Beatles: a sixties beat number on a triplet grid, so every beat
// shuffles. Twelve-bar verses in E with a fuzz guitar lead, a Leslie-pulsing
// organ, guitar chops on the off-beats, a walking bass and a ride cymbal;
// quiet verses, loud ones, a bridge in C sharp minor and a solo.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Builds and returns the complete song by value on a twelve-row bar. Every groove, fill, bass
// figure, arpeggio and bar of melody is therefore measured in twelve steps instead of sixteen.
Song FuzzyBeatles() {
  Song song;
  song.title = "Fuzzy Beatles";
  song.fileName = "fbeatles.xm";
  song.tempo = 90;  // Three rows to the beat: 120 beats a minute.
  // A 48-row pattern is four bars of twelve rows, so the twelve slots of blues span 12 / 4 = 3
  // patterns' worth of rows.
  song.rowsPerBar = 12;
  song.patternRows = 48;
  song.humanize = 9;
  // 0x90 is 144 and 0xB0 is 176, so both hat positions lie right of the pan centre, 128.
  song.hatPanning = {0x90, 0xB0};
  song.echoDelay = 0;
  song.leadVibrato = 0x46;
  song.bassLow = 28;
  song.padCenter = 62;
  song.padVoices = 2;
  song.padMotion = PadMotion::Tremolo;
  song.arpLow = 59;

  auto& in = song.instruments;
  InstrumentSpec kick = Kick(0.55, 62.0);
  kick.sweep = 1.2;
  kick.click = 0.15;
  kick.drive = 1.0;
  kick.seed = 0xF001u;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec snare = Snare(0.26, 225.0);
  snare.noiseHz = 900.0;
  snare.click = 1.0;
  snare.seed = 0xF002u;
  in[static_cast<std::size_t>(Role::Snare)] = snare;
  // The ride is stored in the ClosedHat slot, so it takes the closed hat's mix level of 34.
  InstrumentSpec ride = MetalHat(0.9, 410.0, 6200.0);
  ride.name = "Ride";
  in[static_cast<std::size_t>(Role::ClosedHat)] = ride;
  in[static_cast<std::size_t>(Role::OpenHat)] = MetalHat(0.38, 395.0, 7600.0);
  InstrumentSpec crash = Crash();
  crash.decaySeconds = 2.2;
  crash.noiseHz = 3000.0;
  crash.seed = 0xF006u;
  in[static_cast<std::size_t>(Role::Crash)] = crash;
  InstrumentSpec tom = Tom();
  tom.decaySeconds = 0.42;
  tom.pitchHz = 140.0;
  tom.sweep = 0.6;
  tom.seed = 0xF007u;
  in[static_cast<std::size_t>(Role::Tom)] = tom;
  InstrumentSpec bass = Bass(Wave::Hollow, 8.0, 2.5);
  bass.volumeEnvelope = {{{0, 64}, {6, 50}, {30, 30}}, 2};
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  // The organ fills the Pad slot, so the .pad field of each section decides where it plays.
  InstrumentSpec organ = Pad(Wave::Organ, 12.0, 1);
  organ.oscillators = {{0.0, 0.8}, {1200.0, 0.35}, {1902.0, 0.2}};
  in[static_cast<std::size_t>(Role::Pad)] = organ;
  InstrumentSpec guitar = Pluck(Wave::Saw, 6.0, 0.35);
  guitar.drive = 0.8;
  guitar.panning = 200;
  in[static_cast<std::size_t>(Role::Arp)] = guitar;
  InstrumentSpec fuzz = Lead(Wave::Square, 22.0, 11.0);
  fuzz.name = "Fuzz";
  fuzz.drive = 3.0;
  fuzz.panning = 80;
  fuzz.vibratoDepth = 0;
  in[static_cast<std::size_t>(Role::Lead)] = fuzz;
  InstrumentSpec voice = Lead(Wave::Fm, 5.0, 3.0);
  voice.name = "Ooh";
  voice.fmIndex = 0.5;
  voice.fmRatio = 2;
  voice.panning = 176;
  // The voice is built with Lead but takes PadEnvelope(10) as its volume envelope.
  voice.volumeEnvelope = PadEnvelope(10);
  in[static_cast<std::size_t>(Role::Counter)] = voice;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {64, 56, 0, 34, 32, 36, 50, 0, 0, 62, 30, 40, 50, 0, 36};

  // Groove strings have twelve steps to match rowsPerBar. No clap or echo instrument is set, and
  // the mix gives both 0.
  song.grooves = {
      {.kick = "x.....x.....", .snare = "...x.....x..", .hat = "x.xx.xx.xx.x"},
      {.kick = "x..x..x..x..", .snare = "...x..g..x.X", .hat = "o.xo.xo.xo.x"},
      {.kick = "x.....x.....", .hat = "x..x..x..x.."},
  };
  // Fill 1's hat string has six steps, half of the twelve-step bar.
  song.fills = {
      {.kick = "x.....x.....", .snare = "...x..x.xxxx", .perc = "......h.tl.l"},
      {.kick = "x.....x.....", .snare = "...x....rrrr", .hat = "x.xx.x"},
  };
  // The bass figures have twelve steps as well, and sections index them 0 to 2.
  song.bassFigures = {"R..3..5..O..", "R.RO.O5.53.N", "R.....5....."};
  song.padRhythms = {kHeldPad};
  // There are only two arpeggios, so every .arp in the sections is 0 or 1.
  song.arpeggios = {"...a.-...a.-", "a.-a.-a.-a.-"};

  const std::string intro = "E A E B7";
  // blues has twelve slots, intro four and bridge eight. leadVerse, leadVerse2, solo and
  // counterVerse each have twelve bars to cover blues.
  const std::string blues = "E7 E7 E7 E7 A7 A7 E7 E7 B7 A7 E7 B7";
  const std::string bridge = "C#m C#m F#m F#m A B7 E E";

  // Each bar totals twelve: E6:9~ r:3 is 9 + 3, and A5:3 C#6:3 E6:3 C#6:3 is four lengths of
  // three.
  const std::string leadVerse =
      "E5:3 G5:3 A5:3 B5:3 | D6:6~ B5:6 | E5:3 G5:3 B5:3 D6:3 | E6:9~ r:3 | A5:3 C#6:3 E6:3 C#6:3 | G5:6~ E5:6 | "
      "E5:3 G5:3 A5:3 G#5:3 | E5:9~ r:3 | F#5:3 A5:3 B5:3 D#6:3 | E6:3 C#6:3 A5:6~ | B5:3 G#5:3 E5:6 | F#5:6 D#5:6v";
  // Three adjacent literals join into one string. The middle literal, holding only "C6:6~ | ",
  // completes the bar G5:3 A5:3 C#6:6~, which is 3 + 3 + 6 = 12.
  const std::string leadVerse2 =
      "B5:3 B5:3 G5:3 E5:3 | G5:3 A5:3 B5:6~ | D6:3 B5:3 G5:3 E5:3 | B4:6 r:6 | E6:3 E6:3 C#6:3 A5:3 | G5:3 A5:3 "
      "C#6:6~ | "
      "B5:3 G#5:3 E5:6 | r:6 E5:3 G5:3 | F#5:6 B5:6 | A5:6 C#6:6 | B5:6 G#5:6 | F#5:3 A5:3 B5:6\\";
  // The doubled backslash is a C++ escape, so the fourth and last bars each end in a single
  // backslash character.
  const std::string solo =
      "E6:6& G6:6 | E6:3 D6:3 B5:6~ | E6:6& G6:6 | B6:12\\ | A6:6& G6:6 | E6:3 C#6:3 A5:6~ | "
      "E6:6& G6:6 | E6:3 D6:3 B5:6 | F#6:6& D#6:6 | E6:6 C#6:6 | B5:3 G#5:3 E5:6~ | B5:12\\";
  // counterVerse holds one twelve-step note per bar, one for each slot of blues.
  const std::string counterVerse =
      "G#4:12 | G#4:12 | G#4:12 | D5:12 | C#5:12 | C#5:12 | B4:12 | B4:12 | D#5:12 | C#5:12 | B4:12 | A4:12";
  // leadBridge and counterBridge each have eight bars, matching the eight slots of bridge.
  const std::string leadBridge =
      "G#5:6 E5:6 | C#5:12~ | A5:6 F#5:6 | C#6:12~ | C#6:6 E6:6 | D#6:6 F#6:6 | E6:12~ | E6:12v";
  const std::string counterBridge = "E4:12 | G#4:12 | F#4:12 | A4:12 | A4:12 | B4:12 | G#4:12 | B4:12";

  // clang-format off
  song.sections = {
      {.chords = intro, .groove = 2, .bass = 2, .arp = 0, .fill = 1, .level = 80},
      {.chords = blues, .groove = 0, .bass = 0, .arp = 0, .lead = leadVerse, .fill = 1, .level = 72},
      {.chords = blues, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadVerse2, .counter = counterVerse, .fill = 0, .crash = true},
      {.chords = bridge, .groove = 2, .bass = 2, .pad = 0, .lead = leadBridge, .counter = counterBridge, .fill = 1, .level = 68},
      {.chords = blues, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = leadVerse, .counter = counterVerse, .fill = 0, .crash = true, .level = 85},
      {.chords = blues, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = solo, .fill = 0, .crash = true},
      {.chords = bridge, .groove = 2, .bass = 0, .pad = 0, .arp = 0, .lead = leadBridge, .fill = 1, .level = 68},
      {.chords = blues, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadVerse2, .counter = counterVerse, .fill = 0, .crash = true},
      {.chords = intro, .groove = 0, .bass = 1, .pad = 0, .arp = 1, .fill = 1},
  };
  // clang-format on
  song.loopSection = 1;
  // Counted from zero, loopSection 1 is the quiet verse at level 72 that carries leadVerse.
  return song;
}

}  // namespace songgen
