// Sweet Harmony: smooth jazz-funk at 96 beats in D flat, swung on the
// sixteenths. An FM electric piano comping in three voices that wander
// across the stereo field, a slap bass that punches and glides, rim shots,
// shaker, vibes, a soft lead with its echo and a muted horn answering it in
// the chorus.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Builds and returns the complete song by value. Instruments are placed by Role slot, and sections
// select grooves, fills, bass figures, pad rhythms and arpeggios by their position in each pool.
Song SweetHarmony() {
  Song song;
  song.title = "Sweet Harmony";
  song.fileName = "sweet.xm";
  song.tempo = 96;
  song.swing = 2;
  song.swingEvery = 2;
  song.humanize = 7;
  // 0x70 is 112 and 0x94 is 148, so the hats sit 16 left and 20 right of the centre, 128.
  song.hatPanning = {0x70, 0x94};
  song.echoDelay = 3;
  song.echoVolume = 40;
  song.leadVibrato = 0x55;
  song.bassLow = 30;
  song.padCenter = 63;
  song.padVoices = 3;
  song.padMotion = PadMotion::Drift;
  song.arpLow = 72;

  auto& in = song.instruments;
  InstrumentSpec kick = Kick(0.35, 58.0);
  kick.sweep = 2.2;
  kick.click = 0.2;
  kick.drive = 1.2;
  kick.seed = 0x5001u;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec snare = Snare(0.2, 260.0);
  snare.noiseHz = 2000.0;
  snare.click = 0.8;
  snare.seed = 0x5002u;
  in[static_cast<std::size_t>(Role::Snare)] = snare;
  InstrumentSpec hat = ClosedHat(0.045);
  hat.noiseHz = 7800.0;
  hat.seed = 0x5004u;
  in[static_cast<std::size_t>(Role::ClosedHat)] = hat;
  InstrumentSpec open = OpenHat();
  open.decaySeconds = 0.3;
  open.noiseHz = 6800.0;
  open.seed = 0x5005u;
  in[static_cast<std::size_t>(Role::OpenHat)] = open;
  // The rim comes straight from Rim with no seed set here. The shaker is given its own seed.
  in[static_cast<std::size_t>(Role::Rim)] = Rim(0.1, 1650.0);
  InstrumentSpec shaker = Shaker(0.08, 6000.0);
  shaker.seed = 0x5009u;
  in[static_cast<std::size_t>(Role::Shaker)] = shaker;
  InstrumentSpec bass = Bass(Wave::Saw, 30.0, 4.0);
  bass.name = "Slap";
  bass.brightSeconds = 0.05;
  bass.drive = 0.4;
  bass.volumeEnvelope = {{{0, 64}, {3, 50}, {16, 38}}, 2};
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  // The e-piano fills the Pad slot but takes PluckEnvelope(10) and a fadeout of 900.
  InstrumentSpec piano = Pad(Wave::Fm, 10.0, 1);
  piano.name = "E-piano";
  piano.fmIndex = 1.8;
  piano.oscillators = {{-3.0, 0.7}, {3.0, 0.7}};
  piano.volumeEnvelope = PluckEnvelope(10);
  piano.fadeout = 900;
  in[static_cast<std::size_t>(Role::Pad)] = piano;
  InstrumentSpec vibes = Pluck(Wave::Sine, 3.0, 1.4);
  vibes.name = "Vibes";
  vibes.oscillators = {{0.0, 1.0}, {2400.0, 0.15}};
  vibes.panning = 190;
  vibes.vibratoDepth = 3;
  vibes.vibratoRate = 6;
  in[static_cast<std::size_t>(Role::Arp)] = vibes;
  InstrumentSpec lead = Lead(Wave::Sine, 3.0, 2.0);
  lead.oscillators = {{0.0, 1.0}, {1200.0, 0.35}, {1902.0, 0.12}};
  lead.panning = 108;
  in[static_cast<std::size_t>(Role::Lead)] = lead;
  // EchoOf runs after lead's oscillators and panning are set, so the echo is built from the
  // finished lead.
  in[static_cast<std::size_t>(Role::Echo)] = EchoOf(lead);
  InstrumentSpec horn = Lead(Wave::Hollow, 10.0, 6.0);
  horn.name = "Muted horn";
  horn.panning = 160;
  in[static_cast<std::size_t>(Role::Counter)] = horn;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {64, 52, 0, 40, 34, 0, 0, 40, 36, 64, 40, 36, 54, 50, 40};

  // The extra column uses k and s, and this song fills both the Rim and Shaker slots. No crash or
  // tom is set, the mix gives both 0, and no section sets crash.
  song.grooves = {
      {.kick = "x......x..x.....", .snare = "....x..g....x...", .hat = "x.xgx.xgx.xgx.xo", .extra = "..s...s...s...s."},
      {.kick = "x......x..x..x..", .snare = "....x..g.g..x..g", .hat = "x.xxx.xxx.xxx.xo", .extra = "k.s...s.k.s...s."},
      {.kick = "x.........x.....", .hat = "x.xxx.x.x.xxx.x.", .extra = "....k.......k..."},
  };
  // The fill hat and extra strings have eight steps, half the sixteen of the kick and snare.
  song.fills = {
      {.kick = "x......x..x.....", .snare = "....x...x.gxgxXX", .hat = "xx.xx.x."},
      {.kick = "x.........x.....", .snare = "....x.....rr..rr", .extra = "k.k.k.k."},
  };
  song.bassFigures = {"p..R..O.p..5.rO.", "p.O.R..op.O.5..N", "R.......R...5..."};
  // kHeldPad is entry 2 here, so a section needs .pad = 2 to get the held pad. The intro and the
  // bridge use it.
  song.padRhythms = {"x.......x.......", "..x..x-...x..x-.", kHeldPad};
  // There are two arpeggios, so every .arp is 0 or 1.
  song.arpeggios = {"..0...1...2...1.", "0.2.4.2.0.2.4.2."};

  const std::string intro = "Dbmaj7 Bbm7 Ebm7 Ab7";
  const std::string verse = "Dbmaj7 Bbm7 Ebm7 Ab7 Dbmaj7 Bbm7 Ebm9 Ab7";
  // All four chord strings have slots in multiples of four. In chorus, the last slot "Ebm7,Ab7"
  // holds two chords.
  const std::string chorus = "Gbmaj7 Fm7 Ebm7 Ab7 Gbmaj7 Fm7 Bbm7 Ebm7,Ab7";
  const std::string bridge = "Bbm7 Fm7 Gbmaj7 Dbmaj7 Bbm7 Fm7 Gbmaj7 Ab7";

  // Each bar totals sixteen, for example F5:6 Ab5:2 C6:8~ is 6 + 2 + 8.
  const std::string leadV =
      "F5:6 Ab5:2 C6:8~ | Db6:4 Bb5:4 F5:8 | Gb5:4 Bb5:4 Db6:4 Eb6:4 | C6:8~ Ab5:8 | "
      "F5:6 Ab5:2 C6:6 Eb6:2 | Db6:4 F6:4 Ab5:8~ | Gb5:4 F5:4 Eb5:8 | Eb5:4 C5:4 Ab4:8v";
  const std::string leadC =
      "Bb5:4 Db6:4 F6:8~ | Eb6:4 C6:4 Ab5:8 | Gb5:4 Bb5:4 Db6:8~ | C6:4 Eb6:4 Gb6:8\\ | "
      "F6:6 Db6:2 Bb5:8 | Ab5:6 C6:2 Eb6:8~ | Db6:4 F6:4 Ab5:8 | Bb5:8 C6:8v";
  // Most bars rest for eight steps and then play two fours. The last bar is two eights.
  const std::string hornC =
      "r:8 Db5:4 F5:4 | r:8 C5:4 Eb5:4 | r:8 Bb4:4 Db5:4 | r:8 C5:4 Eb5:4 | r:8 Bb4:4 Db5:4 | r:8 Ab4:4 C5:4 | "
      "r:8 F4:4 Ab4:4 | Gb4:8 Gb4:8v";
  const std::string leadBridge =
      "Db6:8~ Bb5:8 | C6:8 Ab5:8 | Bb5:4 Db6:4 F6:8~ | F6:8 Ab5:8 | Db6:4 F6:4 Ab6:8 | Ab6:4 F6:4 C6:8 | "
      "Bb5:4 Db6:4 F6:8 | Eb6:4 C6:4 Ab5:8v";
  // The first bar also totals sixteen: Ab5:2 F5:2^ Ab5:4 C6:8~ is 2 + 2 + 4 + 8.
  const std::string leadV2 =
      "Ab5:2 F5:2^ Ab5:4 C6:8~ | Bb5:2 Db6:2 F6:4 Db6:8 | Eb6:4 Db6:2 Bb5:2 Gb5:8 | Ab5:4 C6:4 Eb6:8\\ | "
      "C6:4 Ab5:4 F5:8~ | F5:4 Ab5:4 Db6:8 | Bb5:4 Gb5:4 F5:8 | Ab5:16v";

  // clang-format off
  song.sections = {
      {.chords = intro, .groove = 2, .bass = 2, .pad = 2, .arp = 0, .level = 80},
      {.chords = verse, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .lead = leadV, .fill = 1},
      {.chords = chorus, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadC, .counter = hornC, .fill = 0},
      {.chords = verse, .groove = 0, .bass = 1, .pad = 0, .arp = 1, .lead = leadV2, .fill = 1},
      {.chords = chorus, .groove = 1, .bass = 1, .pad = 1, .arp = 0, .lead = leadC, .counter = hornC, .fill = 0},
      {.chords = bridge, .groove = 2, .bass = 2, .pad = 2, .arp = 1, .lead = leadBridge, .fill = 1, .level = 82},
      {.chords = chorus, .groove = 1, .bass = 0, .pad = 1, .arp = 1, .lead = leadC, .counter = hornC, .fill = 0},
      {.chords = intro, .groove = 0, .bass = 0, .pad = 0, .arp = 0, .fill = 1, .level = 85},
  };
  // clang-format on
  song.loopSection = 1;
  // Counted from zero, loopSection 1 is the first verse with leadV. Every chorus section pairs
  // leadC with hornC.
  return song;
}

}  // namespace songgen
