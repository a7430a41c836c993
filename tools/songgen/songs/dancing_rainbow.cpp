// Dancing Rainbow: bright eurodance at 128 beats in D minor. Off-beat
// octave bass, a detuned saw pad drifting across the stereo field, a house
// piano, a pulse-wave lead with its echo and a whistled counter line; verse,
// chorus, bridge and a last chorus that lifts.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Builds and returns the complete song by value. Instruments are filled by Role slot, and the
// sections further down refer to the groove, fill, bass, pad and arpeggio pools by position.
Song DancingRainbow() {
  Song song;
  song.title = "Dancing Rainbow";
  song.fileName = "drainbow.xm";
  song.tempo = 128;
  song.humanize = 6;
  // echoDelay and echoVolume go with the Echo slot that is filled from the lead below. In the mix,
  // echo gets the same 48 as the lead.
  song.echoDelay = 3;
  song.echoVolume = 45;
  song.leadVibrato = 0x64;
  song.bassLow = 38;
  song.padCenter = 65;
  song.padVoices = 3;
  song.padMotion = PadMotion::Drift;
  song.arpLow = 65;

  auto& in = song.instruments;
  InstrumentSpec kick = Kick(0.42, 47.0);
  kick.drive = 2.0;
  kick.sweep = 3.6;
  kick.click = 0.35;
  kick.seed = 0xD001u;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec snare = Snare(0.28, 185.0);
  snare.noiseHz = 1500.0;
  snare.click = 0.5;
  snare.seed = 0xD002u;
  in[static_cast<std::size_t>(Role::Snare)] = snare;
  InstrumentSpec clap = Clap();
  clap.noiseHz = 1450.0;
  clap.decaySeconds = 0.42;
  clap.seed = 0xD003u;
  in[static_cast<std::size_t>(Role::Clap)] = clap;
  InstrumentSpec hat = ClosedHat(0.055);
  hat.noiseHz = 9800.0;
  hat.seed = 0xD004u;
  in[static_cast<std::size_t>(Role::ClosedHat)] = hat;
  // The open hat comes straight from MetalHat, with no seed or name set here.
  in[static_cast<std::size_t>(Role::OpenHat)] = MetalHat(0.32, 285.0, 9400.0);
  InstrumentSpec crash = Crash();
  crash.decaySeconds = 2.0;
  crash.noiseHz = 3800.0;
  crash.seed = 0xD006u;
  in[static_cast<std::size_t>(Role::Crash)] = crash;
  InstrumentSpec tom = Tom();
  tom.decaySeconds = 0.45;
  tom.pitchHz = 125.0;
  tom.seed = 0xD007u;
  in[static_cast<std::size_t>(Role::Tom)] = tom;
  // Only the bass gets a custom volume envelope; its second values fall 64, 60, 44.
  InstrumentSpec bass = Bass(Wave::Square, 14.0, 6.0);
  bass.volumeEnvelope = {{{0, 64}, {3, 60}, {12, 44}}, 2};
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  InstrumentSpec pad = Pad(Wave::Saw, 9.0, 6);
  // The four detune offsets mirror each other around zero: -14 pairs with 14, and -5 pairs with 5.
  pad.oscillators = {{-14.0, 0.5}, {-5.0, 0.5}, {5.0, 0.5}, {14.0, 0.5}};
  in[static_cast<std::size_t>(Role::Pad)] = pad;
  InstrumentSpec piano = Pluck(Wave::Hollow, 7.0, 1.3);
  piano.oscillators = {{0.0, 0.8}, {1200.0, 0.3}, {1902.0, 0.12}};
  piano.panning = 150;
  in[static_cast<std::size_t>(Role::Arp)] = piano;
  InstrumentSpec lead = Lead(Wave::Pulse, 24.0, 12.0);
  lead.panning = 100;
  in[static_cast<std::size_t>(Role::Lead)] = lead;
  // EchoOf is called after lead's panning is set, so the echo is built from the finished lead.
  // Edits made to lead after this line would not reach it.
  in[static_cast<std::size_t>(Role::Echo)] = EchoOf(lead);
  InstrumentSpec whistle = Lead(Wave::Triangle, 4.0, 3.0);
  whistle.name = "Whistle";
  // This replaces whatever oscillator list Lead set with a single entry.
  whistle.oscillators = {{0.0, 1.0}};
  whistle.panning = 170;
  whistle.vibratoDepth = 6;
  whistle.vibratoRate = 14;
  in[static_cast<std::size_t>(Role::Counter)] = whistle;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {64, 46, 50, 32, 30, 34, 48, 0, 0, 56, 26, 36, 48, 48, 40};

  // Groove 3 has no kick. Only the first breakdown section uses it, at level 70.
  song.grooves = {
      {.kick = "x...x...x...x.x.", .hat = "..o...o...o...o."},
      {.kick = "x...x...x...x.x.", .snare = "....x.......x...", .hat = "x.o.x.o.x.o.x.oo"},
      {.kick = "x...x...x...x.x.", .snare = "....x..c....x..c", .hat = "xxoxxxoxxxoxxxoo"},
      {.snare = "............x...", .hat = "x..x..x.x..x..x."},
  };
  // Fill 1's hat string has eight steps against sixteen for its kick and snare.
  song.fills = {
      {.kick = "x...x...x...xx.x", .snare = "....x...x.x.xxxx", .perc = "..........h.t.l."},
      {.kick = "x.....x.x...x...", .snare = "....x.....xxXXXX", .hat = "xxxxxxxx"},
  };
  song.bassFigures = {"..O...O...O...O.", "R.O.R.O.R.O.5.O.", "R.....R...R.N..."};
  // There are three pad rhythms, so .pad in the sections runs from 0 to 2, and kHeldPad is entry
  // 0.
  song.padRhythms = {kHeldPad, "x.......-.......", "..x...x...x...x-"};
  song.arpeggios = {"..0.1...2.1.0...", "0.1.2.1.0.1.2.1.", "a.......2...1..."};

  // verse, chorus and bridge each have eight slots, and breakdown has four. In chorus, "Dm,C"
  // shares a single slot.
  const std::string verse = "Dm Bb F C Dm Bb F C";
  const std::string chorus = "Bb C Am Dm Bb C Dm,C Dm";
  const std::string bridge = "Gm Am Bb C Gm Am Bb A";
  const std::string breakdown = "Bb C Am Dm";

  // Each bar sums to sixteen, for example D5:4 F5:4 A5:6 G5:2 is 4 + 4 + 6 + 2. With eight bars,
  // leadV matches verse's eight slots.
  const std::string leadV =
      "D5:4 F5:4 A5:6 G5:2 | F5:4 D5:4 F5:8~ | C5:4 F5:4 A5:4 C6:4 | G5:8~ E5:8 | "
      "D5:4 F5:4 A5:6 C6:2 | D6:4 C6:4 Bb5:8~ | A5:4 C6:4 F5:4 A5:4 | G5:12~ r:4";
  const std::string leadC =
      "D6:4 F6:4 D6:4 C6:4 | C6:4 E6:4 G6:8~ | E6:4 C6:4 A5:8 | A5:4 F5:4 D5:8~ | "
      "D6:4 F6:4 D6:4 C6:4 | C6:4 E6:4 G6:4 E6:4 | F6:8 E6:8 | D6:16v";
  const std::string leadC2 =
      "D6:2 F6:2 F6:4 D6:4 C6:4 | C6:2 E6:2 E6:4 G6:8& | E6:4 C6:4 A5:4 E6:4 | F6:4 D6:4 A5:8~ | "
      "D6:2 F6:2 F6:4 D6:4 C6:4 | C6:4 E6:4 G6:4 C7:4 | A6:8 G6:8 | D6:16\\";
  // Most bars rest for eight steps and then hold a note for eight. The last two bars drop the
  // rest, so all eight bars still total sixteen.
  const std::string counterC = "r:8 F5:8 | r:8 G5:8 | r:8 E5:8 | r:8 F5:8 | r:8 F5:8 | r:8 G5:8 | A5:8 G5:8 | F5:16v";
  const std::string leadBridge =
      "G5:8 Bb5:8 | A5:8 C6:8 | D6:8 F6:8 | E6:8 G6:8~ | G6:4 F6:4 D6:4 Bb5:4 | C6:4 A5:4 E5:8 | "
      "F5:4 D5:4 Bb4:8 | C#5:8 E5:8v";
  // whistleBreak has four sixteen-step bars, matching breakdown's four slots.
  const std::string whistleBreak = "F5:16~ | G5:16~ | E5:16~ | D5:16v";

  // clang-format off
  song.sections = {
      {.chords = verse, .groove = 0, .bass = 0, .pad = 1, .arp = 0, .fill = 1},
      {.chords = verse, .groove = 1, .bass = 1, .pad = 2, .arp = 0, .lead = leadV, .fill = 0, .crash = true},
      {.chords = chorus, .groove = 2, .bass = 0, .pad = 0, .arp = 1, .lead = leadC, .fill = 0, .crash = true},
      {.chords = breakdown, .groove = 3, .pad = 0, .arp = 2, .counter = whistleBreak, .level = 70},
      {.chords = verse, .groove = 1, .bass = 2, .pad = 2, .arp = 0, .lead = leadV, .fill = 1, .crash = true},
      {.chords = chorus, .groove = 2, .bass = 0, .pad = 0, .arp = 1, .lead = leadC, .counter = counterC, .fill = 0, .crash = true},
      {.chords = bridge, .groove = 1, .bass = 1, .pad = 0, .arp = 2, .lead = leadBridge, .fill = 1},
      {.chords = chorus, .groove = 2, .bass = 0, .pad = 0, .arp = 1, .lead = leadC2, .counter = counterC, .fill = 0, .crash = true},
      {.chords = chorus, .groove = 2, .bass = 1, .pad = 2, .arp = 1, .lead = leadC, .counter = counterC, .fill = 1, .crash = true},
      {.chords = breakdown, .groove = 0, .bass = 0, .pad = 1, .arp = 2, .level = 80},
  };
  // clang-format on
  song.loopSection = 1;
  // Counted from zero, loopSection 1 is the first verse that carries leadV and a crash. All three
  // chorus sections use groove 2 and arp 1, and the second and later ones add counterC.
  return song;
}

}  // namespace songgen
