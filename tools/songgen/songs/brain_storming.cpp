// Brain Storming: acid techno at 136 beats. A resonant saw bass that glides
// and punches, a driven kick, claps, cowbell and hats that hop from side to
// side, a gated square pad and chip arpeggios; eight-bar blocks that strip
// down and build again with a snare roll into the drop.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Builds the whole song and returns it by value. It sets the song-wide values first, then one
// InstrumentSpec per Role slot, then the mix. After that come the pools of grooves, fills, bass
// figures, pad rhythms and arpeggios, and last the sections that pick from those pools by
// position.
Song BrainStorming() {
  Song song;
  song.title = "Brain Storming";
  song.fileName = "brain.xm";
  song.tempo = 136;
  song.humanize = 8;
  // The two hat pan positions sit 40 either side of 128, the centre of the XM pan range: 0x58 is
  // 88 and 0xA8 is 168.
  song.hatPanning = {0x58, 0xA8};
  song.echoDelay = 0;
  song.bassLow = 33;
  song.padCenter = 64;
  song.padVoices = 2;
  song.padMotion = PadMotion::Tremolo;
  song.arpLow = 69;

  // This is a reference, so every write below lands in song.instruments. Each slot is reached by
  // casting a Role to std::size_t, which makes the Role's value the slot's position.
  auto& in = song.instruments;
  // Each drum is built by a palette helper, adjusted, then copied into its slot. An edit made to
  // the local after that copy would not reach the song. Every drum set here gets its own seed.
  InstrumentSpec kick = Kick(0.34, 50.0);
  kick.drive = 3.2;
  kick.sweep = 4.5;
  kick.click = 0.7;
  kick.noiseHz = 5000.0;
  kick.seed = 0xB001u;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec snare = Snare(0.2, 205.0);
  snare.noiseHz = 1900.0;
  snare.click = 0.9;
  snare.seed = 0xB002u;
  in[static_cast<std::size_t>(Role::Snare)] = snare;
  InstrumentSpec clap = Clap();
  clap.noiseHz = 1100.0;
  clap.seed = 0xB003u;
  in[static_cast<std::size_t>(Role::Clap)] = clap;
  InstrumentSpec hat = ClosedHat(0.035);
  hat.noiseHz = 8500.0;
  hat.seed = 0xB004u;
  in[static_cast<std::size_t>(Role::ClosedHat)] = hat;
  InstrumentSpec open = OpenHat();
  open.decaySeconds = 0.22;
  open.noiseHz = 7500.0;
  open.seed = 0xB005u;
  in[static_cast<std::size_t>(Role::OpenHat)] = open;
  InstrumentSpec crash = Crash();
  crash.decaySeconds = 1.3;
  crash.noiseHz = 4200.0;
  crash.seed = 0xB006u;
  in[static_cast<std::size_t>(Role::Crash)] = crash;
  InstrumentSpec tom = Tom();
  tom.decaySeconds = 0.32;
  tom.pitchHz = 95.0;
  tom.drive = 2.4;
  tom.seed = 0xB007u;
  in[static_cast<std::size_t>(Role::Tom)] = tom;
  // The cowbell is stored in the Rim slot, so the mix gives it the rim level of 36.
  InstrumentSpec cowbell = MetalHat(0.3, 545.0, 820.0);
  cowbell.name = "Cowbell";
  in[static_cast<std::size_t>(Role::Rim)] = cowbell;
  InstrumentSpec bass = Bass(Wave::Saw, 26.0, 5.0);
  bass.resonance = 2.6;
  bass.brightSeconds = 0.16;
  bass.drive = 1.4;
  // The three envelope points have second values that fall 64, 56, 40.
  bass.volumeEnvelope = {{{0, 64}, {4, 56}, {24, 40}}, 2};
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  InstrumentSpec pad = Pad(Wave::Square, 10.0, 2);
  pad.oscillators = {{-12.0, 0.6}, {11.0, 0.6}};
  in[static_cast<std::size_t>(Role::Pad)] = pad;
  InstrumentSpec arp = Pluck(Wave::Pulse12, 12.0, 0.28);
  arp.panning = 190;
  in[static_cast<std::size_t>(Role::Arp)] = arp;
  InstrumentSpec lead = Lead(Wave::Saw, 34.0, 16.0);
  lead.oscillators = {{-12.0, 0.6}, {0.0, 0.5}, {12.0, 0.6}};
  lead.panning = 112;
  lead.vibratoDepth = 0;
  // No Echo or Counter instrument is set. The mix below gives echo and counter 0, as it does
  // shaker, and echoDelay above is 0.
  in[static_cast<std::size_t>(Role::Lead)] = lead;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {64, 56, 60, 40, 36, 40, 56, 36, 0, 64, 44, 48, 58, 0, 0};

  // Every groove string has sixteen steps. Sections choose a groove by position, so .groove must
  // stay in 0 to 4. Groove 4, with the snare roll, is used only by the rise4 section.
  song.grooves = {
      {.kick = "x...x...x...x...", .hat = "..x...xx..x...x."},
      {.kick = "x...x...x...x..x", .snare = "....c.......c...", .hat = "..x...x...x...xx"},
      {.kick = "x...x...x...x..x", .snare = "....c.......c..g", .hat = "xxoxxxoxxxoxxxoX", .extra = "..k..k....k..k.."},
      {.hat = "x.x.x.x.x.x.x.x.", .extra = "k..k..k..k..k..."},
      {.kick = "x...x...x...x...", .snare = "x.x.x.x.xxxxrrrr", .hat = "x.x.x.x.x.x.x.x."},
  };
  // The fill hat and extra strings have eight steps, half the length of the sixteen-step kick and
  // snare strings.
  song.fills = {
      {.kick = "x...x...x.x.x...", .snare = "....c...c.c.cccc", .perc = "........h.t.l.l."},
      {.kick = "x.......x.......", .snare = "....c.....c.rrrr", .hat = "x.x.x.x.", .extra = "kkk.kkk."},
  };
  // Sections index the four bass figures 0 to 3. padRhythms holds a single entry, so every .pad is
  // 0, and .arp indexes the three arpeggios 0 to 2.
  song.bassFigures = {"R.O.R.o.R.R.f.r.", "RROrR5oRR.OrR5fr", "p..Rp..Ro.r.p..5", "R.......R......."};
  song.padRhythms = {kHeldPad};
  song.arpeggios = {"0.1.2.0.1.2.0.1.", "a...............", "0122012201220122"};

  // Chord strings are space-separated slots, and a comma puts two chords in one slot. main8 has
  // eight slots, with "F,G" as one of them, and the leads played over it have eight bars.
  const std::string am8 = "Am Am Am Am Am Am Am Am";
  const std::string main8 = "Am Am Dm Dm Am Am F,G E";
  const std::string break8 = "F G Am Am F G E E";
  const std::string rise4 = "F G Am E";

  // Bars are split by |, and every note or rest carries a length after the colon. Each bar adds up
  // to sixteen: A5:2 r:2 A5:2 C6:2 r:2 E6:2 r:2 D6:2 is eight lengths of two. Adjacent literals
  // join into one string.
  const std::string leadA =
      "A5:2 r:2 A5:2 C6:2 r:2 E6:2 r:2 D6:2 | C6:4~ B5:2 A5:2 r:4 E5:4 | "
      "D6:2 r:2 D6:2 F6:2 r:2 A6:2 r:2 G6:2 | F6:4~ E6:2 D6:2 r:4 A5:4 | "
      "A5:2 r:2 A5:2 C6:2 r:2 E6:2 r:2 D6:2 | E6:4 D6:2 C6:2 B5:4 A5:4 | "
      "A5:2 C6:2 F6:4 G6:2 D6:2 B5:4 | G#5:4 B5:4 E6:8v";
  // The doubled backslash at the end is a C++ escape, so the string ends in a single backslash
  // character after E5:8.
  const std::string leadB =
      "A5:2 E6:2^ r:2 C6:2 A5:2 E6:2^ D6:2 C6:2 | B5:4 C6:4 E6:8~ | "
      "F6:2 r:2 F6:2 A6:2^ r:2 F6:2 D6:2 A5:2 | D6:4 E6:4 F6:8~ | "
      "A5:2 E6:2^ r:2 C6:2 A5:2 E6:2^ D6:2 C6:2 | C6:4 D6:2 E6:2 A6:8& | "
      "C6:4 F6:4 D6:4 B5:4 | B5:4 G#5:4 E5:8\\";
  // breakLead has eight bars of sixteen steps, matching the eight slots of break8.
  const std::string breakLead = "A5:16~ | B5:16~ | C6:8 E6:8 | E6:16v | A5:16~ | B5:16~ | B5:8 G#5:8 | G#5:16v";

  // clang-format off
  song.sections = {
      {.chords = am8, .groove = 0, .fill = 1, .level = 92},
      {.chords = am8, .groove = 1, .bass = 0, .fill = 0},
      {.chords = main8, .groove = 2, .bass = 1, .arp = 0, .fill = 0, .crash = true},
      {.chords = main8, .groove = 2, .bass = 1, .arp = 2, .lead = leadA, .fill = 1},
      {.chords = break8, .groove = 3, .bass = 3, .pad = 0, .arp = 1, .lead = breakLead, .level = 80},
      {.chords = rise4, .groove = 4, .pad = 0, .arp = 2},
      {.chords = main8, .groove = 2, .bass = 2, .pad = 0, .arp = 0, .lead = leadB, .fill = 0, .crash = true},
      {.chords = main8, .groove = 2, .bass = 1, .arp = 2, .lead = leadA, .fill = 1},
      {.chords = am8, .groove = 1, .bass = 2, .arp = 1, .fill = 0},
      {.chords = main8, .groove = 2, .bass = 0, .pad = 0, .arp = 2, .lead = leadB, .fill = 1, .crash = true},
  };
  // clang-format on
  song.loopSection = 2;
  // In the list, the rise4 section with groove 4's snare roll sits just before a main8 section
  // that sets crash. Fields left out of a section entry keep the Section defaults. Counted from
  // zero, loopSection 2 is the first main8 section, the first one with a crash.
  return song;
}

}  // namespace songgen
