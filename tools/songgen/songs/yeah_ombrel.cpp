// Yeah Ombrel: big beat at 112 beats in G minor. A broken beat with
// tambourine, a fuzz bass that glides, detuned hoover chords drifting in
// the stereo field, a gliding saw lead with a short slap echo, shouted
// vocal stabs and chip arpeggios; a breakdown and a snare-roll build.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Builds and returns the complete song by value. Instrument slots are filled by Role, and sections
// choose from the groove, fill, bass, pad and arpeggio pools by position.
Song YeahOmbrel() {
  Song song;
  song.title = "Yeah Ombrel";
  song.fileName = "yeah.xm";
  song.tempo = 112;
  song.humanize = 10;
  // 0x50 is 80 and 0xB0 is 176, so the hats sit 48 either side of the centre, 128.
  song.hatPanning = {0x50, 0xB0};
  song.echoDelay = 2;
  song.echoVolume = 55;
  song.leadVibrato = 0x38;
  song.bassLow = 31;
  song.padCenter = 62;
  song.padVoices = 2;
  song.padMotion = PadMotion::Drift;
  song.arpLow = 74;

  auto& in = song.instruments;
  InstrumentSpec kick = Kick(0.3, 56.0);
  kick.sweep = 2.8;
  kick.click = 0.6;
  kick.drive = 2.6;
  kick.noiseHz = 6000.0;
  kick.seed = 0x7001u;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec snare = Snare(0.35, 175.0);
  snare.noiseHz = 1400.0;
  snare.click = 0.75;
  snare.seed = 0x7002u;
  in[static_cast<std::size_t>(Role::Snare)] = snare;
  InstrumentSpec hat = ClosedHat(0.06);
  hat.noiseHz = 6500.0;
  hat.seed = 0x7004u;
  in[static_cast<std::size_t>(Role::ClosedHat)] = hat;
  in[static_cast<std::size_t>(Role::OpenHat)] = MetalHat(0.45, 250.0, 8000.0);
  InstrumentSpec crash = Crash();
  crash.decaySeconds = 1.8;
  crash.noiseHz = 4500.0;
  crash.seed = 0x7006u;
  in[static_cast<std::size_t>(Role::Crash)] = crash;
  InstrumentSpec tom = Tom();
  tom.decaySeconds = 0.38;
  tom.pitchHz = 105.0;
  tom.drive = 2.0;
  tom.seed = 0x7007u;
  in[static_cast<std::size_t>(Role::Tom)] = tom;
  // The tambourine fills the Shaker slot, so the mix gives it the shaker's 32.
  InstrumentSpec tambourine = Shaker(0.14, 8500.0);
  tambourine.name = "Tambourine";
  tambourine.seed = 0x7009u;
  in[static_cast<std::size_t>(Role::Shaker)] = tambourine;
  // No volume envelope is set here, so the bass keeps whatever Bass returns.
  InstrumentSpec bass = Bass(Wave::Square, 16.0, 7.0);
  bass.drive = 2.2;
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  InstrumentSpec hoover = Pad(Wave::Pulse, 16.0, 4);
  hoover.name = "Hoover";
  // The four detune offsets mirror each other around zero: -25 with 25, and -8 with 8.
  hoover.oscillators = {{-25.0, 0.5}, {-8.0, 0.5}, {8.0, 0.5}, {25.0, 0.5}};
  in[static_cast<std::size_t>(Role::Pad)] = hoover;
  InstrumentSpec chip = Pluck(Wave::Square, 10.0, 0.18);
  chip.name = "Chip";
  chip.panning = 200;
  in[static_cast<std::size_t>(Role::Arp)] = chip;
  InstrumentSpec lead = Lead(Wave::Saw, 20.0, 10.0);
  lead.oscillators = {{-20.0, 0.6}, {0.0, 0.5}, {20.0, 0.6}};
  lead.panning = 96;
  in[static_cast<std::size_t>(Role::Lead)] = lead;
  // EchoOf runs after lead's oscillators and panning are set, so the echo is built from the
  // finished lead.
  in[static_cast<std::size_t>(Role::Echo)] = EchoOf(lead);
  InstrumentSpec voice = Pluck(Wave::Fm, 14.0, 0.3);
  voice.name = "Yeah";
  voice.fmIndex = 3.0;
  voice.fmRatio = 3;
  voice.panning = 150;
  in[static_cast<std::size_t>(Role::Counter)] = voice;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {64, 58, 0, 34, 30, 36, 52, 0, 32, 60, 30, 34, 48, 44, 44};

  // Groove 3 has no kick or snare; only the down sections use it. Groove 2 adds an extra line of s
  // steps that ends on an S.
  song.grooves = {
      {.kick = "x.x.......xx....", .snare = "....x..x..x.x..x", .hat = "xxoxx.x.xxoxx.x."},
      {.kick = "x.........x.....", .snare = "....x....x..x.x.", .hat = "x...x.o.x...x.o."},
      {.kick = "x.x.......xx..x.", .snare = "....x..x..x.x..x", .hat = "xxoxx.x.xxoxx.x.", .extra = "..s.s.s...s.s.S."},
      {.hat = "o...............", .extra = "s.s.s.s.s.s.s.s."},
  };
  // Fill 0's snare ends on four empty steps. Fill 1 has no hat or perc line.
  song.fills = {
      {.kick = "x...............", .snare = "....x.x.xxxx....", .perc = "....h.h.t.t.l.l."},
      {.kick = "x.......x.......", .snare = "x.xx.xx.rrrrXXXX"},
  };
  song.bassFigures = {"R.R...O.r..5.f..", "R..R..R.O..R..5.", "R..............."};
  // There are two pad rhythms, so every .pad is 0 or 1.
  song.padRhythms = {kHeldPad, "x...-...x...-..."};
  song.arpeggios = {"0.1.2.3.2.1.0.1.", "a.a.a.a.a.a.a.a.", "3.2.1.0.3.2.1.0."};

  const std::string partA = "Gm Gm Eb F Gm Gm Eb F";
  const std::string partB = "Cm Cm Gm Gm Eb F Gm D";
  const std::string down = "Eb F Gm Gm";

  const std::string leadA =
      "G5:4 Bb5:4 D6:4^ C6:4 | Bb5:8~ G5:8 | G5:4 Bb5:4 Eb6:8 | F6:4 C6:4 A5:8 | "
      "G5:2 G5:2 Bb5:4 D6:4 F6:4 | G6:8~ F6:4 D6:4 | Eb6:4 Bb5:4 G5:8 | A5:4 C6:4 F5:8\\";
  const std::string leadB =
      "C6:4 Eb6:4 G6:8~ | F6:4 Eb6:4 C6:8 | D6:4 Bb5:4 G5:8~ | G5:8 r:8 | "
      "Bb5:4 Eb6:4 G6:8 | A6:4 F6:4 C6:8 | Bb5:4 D6:4 G6:8 | F#6:8 A6:8v";
  // Each bar is mostly rest and still totals sixteen, for example r:4 D6:2 r:10 is 4 + 2 + 10.
  const std::string shouts =
      "r:4 D6:2 r:10 | r:4 D6:2 r:2 D6:2 r:6 | r:4 Bb5:2 r:10 | r:4 C6:2 r:2 C6:2 r:6 | "
      "r:4 D6:2 r:10 | r:4 D6:2 r:2 D6:2 r:6 | r:4 Bb5:2 r:10 | r:4 C6:2 r:2 A5:2 r:6";
  // held has four bars, matching the four slots of down. It is used only in the quiet down section
  // at level 68.
  const std::string held = "G5:16~ | A5:16~ | Bb5:16~ | D6:16v";

  // clang-format off
  song.sections = {
      {.chords = down, .groove = 3, .pad = 0, .fill = 1, .level = 75},
      {.chords = partA, .groove = 0, .bass = 0, .lead = leadA, .fill = 0, .crash = true},
      {.chords = partA, .groove = 2, .bass = 1, .pad = 1, .arp = 0, .lead = leadA, .counter = shouts, .fill = 0},
      {.chords = partB, .groove = 2, .bass = 0, .pad = 0, .arp = 1, .lead = leadB, .fill = 1, .crash = true},
      {.chords = down, .groove = 3, .pad = 0, .lead = held, .level = 68},
      {.chords = down, .groove = 1, .bass = 2, .pad = 1, .arp = 2, .fill = 1, .level = 85},
      {.chords = partA, .groove = 2, .bass = 0, .pad = 0, .arp = 0, .lead = leadA, .counter = shouts, .fill = 0, .crash = true},
      {.chords = partB, .groove = 2, .bass = 1, .pad = 1, .arp = 1, .lead = leadB, .fill = 1},
      {.chords = partA, .groove = 0, .bass = 1, .pad = 0, .arp = 2, .counter = shouts, .fill = 0, .crash = true},
      {.chords = down, .groove = 1, .bass = 2, .pad = 0, .arp = 1, .fill = 1},
  };
  // clang-format on
  song.loopSection = 1;
  // Counted from zero, loopSection 1 is the first partA section, with groove 0, leadA and a crash.
  return song;
}

}  // namespace songgen
