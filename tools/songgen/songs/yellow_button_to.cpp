// Yellow Button To...: a bouncy chip tune on eight channels at 150 beats in
// C major, swung the trackers' way with rows of seven and five ticks in
// turn. Square and pulse leads with octave trills and vibrato, chip chords
// from the arpeggio effect, a triangle bass and noise drums.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Builds this tune's Song in a single pass. It sets the global playback settings, fills the
// instrument slots from preset builders such as Kick and Lead, then adjusts a few fields on each
// preset. It then lays out the grooves, fills, bass figures, arpeggios, chord progressions and
// melody lines, which the sections list picks by name or index. The finished Song is returned by
// value.
Song YellowButtonTo() {
  Song song;
  song.title = "Yellow Button To...";
  song.fileName = "yellow.xm";
  song.tempo = 150;
  song.shuffle = {7, 5};
  song.humanize = 3;
  song.hatPanning = {0x40, 0xC0};
  song.echoDelay = 3;
  song.echoVolume = 38;
  song.leadVibrato = 0x83;
  song.bassLow = 36;
  song.arpLow = 67;

  // Slots are addressed by casting a Role to an index, so the Role order fixes each slot. The
  // roles left unset here (clap, crash, tom, rim and shaker, plus pad) are exactly those the mix
  // below sets to 0.
  auto& in = song.instruments;
  InstrumentSpec kick = Kick(0.16, 60.0);
  // RenderDrum sweeps the body's pitch as endHz*(1 + sweep*e^(-t/0.035)), so a sweep of 6 starts
  // the kick at seven times its settled pitch. The built-in 3.2 starts it at 4.2 times.
  kick.sweep = 6.0;
  // Only values below 0 take the built-in click share. A share of 0 is kept as given, so this kick
  // has no noise tick, and drive 4 below clips its tanh harder than the built-in 1.6.
  kick.click = 0.0;
  kick.drive = 4.0;
  kick.seed = 0xE001u;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec snare = Snare(0.13, 300.0);
  snare.noiseHz = 3000.0;
  snare.click = 0.3;
  snare.seed = 0xE002u;
  in[static_cast<std::size_t>(Role::Snare)] = snare;
  InstrumentSpec hat = ClosedHat(0.02);
  hat.noiseHz = 10000.0;
  hat.seed = 0xE004u;
  in[static_cast<std::size_t>(Role::ClosedHat)] = hat;
  InstrumentSpec open = OpenHat();
  open.decaySeconds = 0.12;
  open.noiseHz = 9000.0;
  open.seed = 0xE005u;
  in[static_cast<std::size_t>(Role::OpenHat)] = open;
  InstrumentSpec bass = Bass(Wave::Triangle, 20.0, 20.0);
  bass.volumeEnvelope = HoldEnvelope();
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  InstrumentSpec chords = Lead(Wave::Pulse, 40.0, 40.0);
  chords.name = "Chip chord";
  // Replaces the preset's oscillator list with one undetuned oscillator at full gain.
  chords.oscillators = {{0.0, 1.0}};
  chords.vibratoDepth = 0;
  // Points are (tick, value): the volume falls from 64 to 40 over 8 ticks and reaches 32 at tick
  // 30. Sustain index 2 holds it at 32 while the key is down.
  chords.volumeEnvelope = {{{0, 64}, {8, 40}, {30, 32}}, 2};
  chords.panning = 170;
  in[static_cast<std::size_t>(Role::Arp)] = chords;
  InstrumentSpec lead = Lead(Wave::Square, 40.0, 30.0);
  lead.oscillators = {{0.0, 1.0}};
  lead.vibratoDepth = 0;
  lead.panning = 90;
  in[static_cast<std::size_t>(Role::Lead)] = lead;
  // EchoOf is handed lead after the tweaks above, so moving this line earlier would give the echo
  // the untweaked preset.
  in[static_cast<std::size_t>(Role::Echo)] = EchoOf(lead);
  InstrumentSpec thin = Lead(Wave::Pulse12, 40.0, 40.0);
  thin.name = "Thin pulse";
  thin.oscillators = {{0.0, 1.0}};
  thin.vibratoDepth = 0;
  thin.panning = 150;
  in[static_cast<std::size_t>(Role::Counter)] = thin;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {64, 50, 0, 30, 28, 0, 0, 0, 0, 60, 0, 34, 44, 44, 34};

  // Designated initialisers leave unnamed drum parts empty, so the third groove has no snare.
  song.grooves = {
      {.kick = "x.....x..x......", .snare = "....x.....x.x...", .hat = "xxx.xxx.xxx.xxx."},
      {.kick = "x...x.x...x.x...", .snare = "....x.....x.x...", .hat = "x.o.x.o.x.o.x.o."},
      {.kick = "x.......x.......", .hat = "..x...x...x..xx."},
  };
  song.fills = {
      {.kick = "x.x.x.x.x.x.x.x.", .snare = "..x..x..xxxxrrrr"},
      {.kick = "x.......x.......", .snare = ".x.x.x.xrrrrrrrr", .hat = "xx.x.xx."},
  };
  // Each bass figure and arpeggio line is 16 characters, the same step count as the groove
  // strings.
  song.bassFigures = {"R.O.R.O.R.O.R.O.", "R.5.O.5.R.5.O.5.", "R...O...5...O..."};
  song.arpeggios = {"a...............", "a.......a...a...", "0123012301230123"};

  const std::string intro = "C Am F G";
  const std::string partA = "C Am F G C Am F G";
  const std::string partB = "F G Em Am F G C C";
  const std::string partC = "Am Em F G Am Em Dm,E Am";

  // Bars split on | and each bar's lengths sum to 16; for example, E5:2 G5:2 C6:4 G5:2 E5:2 C5:4
  // gives 2+2+4+2+2+4 = 16. Each line has eight bars, matching the eight chords of its part, where
  // Dm,E in partC fills a single slot.
  const std::string leadA =
      "E5:2 G5:2 C6:4 G5:2 E5:2 C5:4 | A5:4 C6:4 E6:6 D6:2 | C6:2 A5:2 F5:4 A5:4 C6:4 | B5:4 D6:4 G5:8~ | "
      "E6:2 D6:2 C6:4 G5:4 E5:4 | A5:2 B5:2 C6:4 E6:8& | F6:4 E6:2 D6:2 C6:4 A5:4 | G5:4 B5:4 D6:8v";
  const std::string counterA =
      "G4:8 C5:8 | E5:8 C5:8 | F4:8 A4:8 | G4:8 B4:8 | G4:8 C5:8 | E5:8 C5:8 | F4:8 A4:8 | G4:8 D5:8";
  const std::string leadB =
      "A5:4 C6:4 F6:8 | G6:4 D6:4 B5:8 | E6:4 G6:4 B6:8~ | A6:4 E6:4 C6:8 | C6:2 D6:2 F6:4 A6:8 | "
      "B6:4 G6:4 D6:8 | E6:4 G6:4 C7:8& | C7:8 G6:4 E6:4";
  const std::string counterB =
      "F5:8 A5:8 | G5:8 B5:8 | G5:8 E5:8 | E5:8 C5:8 | A5:8 C6:8 | B5:8 D6:8 | C6:8 E6:8 | G5:16v";
  const std::string leadC =
      "A5:6 C6:2 E6:8~ | B5:6 G5:2 E5:8 | F5:4 A5:4 C6:8 | D6:4 B5:4 G5:8 | A5:4 C6:4 E6:4 A6:4 | "
      "G6:4 E6:4 B5:8 | A5:4 F5:4 G#5:4 B5:4 | A5:16\\";

  // clang-format off
  song.sections = {
      {.chords = intro, .groove = 2, .bass = 2, .arp = 0, .fill = 1, .level = 80},
      {.chords = partA, .groove = 0, .bass = 0, .arp = 0, .lead = leadA, .fill = 0},
      {.chords = partA, .groove = 1, .bass = 1, .arp = 1, .lead = leadA, .counter = counterA, .fill = 1},
      {.chords = partB, .groove = 1, .bass = 0, .arp = 2, .lead = leadB, .fill = 0},
      {.chords = partC, .groove = 2, .bass = 2, .arp = 1, .lead = leadC, .fill = 1, .level = 85},
      {.chords = partA, .groove = 0, .bass = 1, .arp = 0, .lead = leadA, .counter = counterA, .fill = 0},
      {.chords = partB, .groove = 1, .bass = 0, .arp = 2, .lead = leadB, .counter = counterB, .fill = 1},
      {.chords = partC, .groove = 0, .bass = 1, .arp = 0, .lead = leadC, .fill = 0},
      {.chords = partB, .groove = 1, .bass = 1, .arp = 1, .counter = counterB, .fill = 1},
      {.chords = partA, .groove = 1, .bass = 0, .arp = 2, .lead = leadA, .counter = counterA, .fill = 0},
      {.chords = intro, .groove = 2, .bass = 2, .arp = 1, .fill = 1, .level = 80},
  };
  // clang-format on
  song.loopSection = 1;
  return song;
}

}  // namespace songgen
