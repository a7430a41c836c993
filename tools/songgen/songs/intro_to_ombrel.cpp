// Intro to Ombrel: a film-score opening at 100 beats in C minor. Strings in
// four voices swell into every chord over timpani and a marching snare; a
// brass lead that opens up as it holds, with its echo, and a flute that
// answers it; a quiet interlude and a climax before the theme comes round.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Builds and returns the complete song by value. Each section draws its groove, fill and bass
// figure from the pools by position, and the lead and counter melodies come from the strings
// defined below.
Song IntroToOmbrel() {
  Song song;
  song.title = "Intro to Ombrel";
  song.fileName = "intros.xm";
  song.tempo = 100;
  song.humanize = 4;
  song.echoDelay = 4;
  song.echoVolume = 35;
  song.leadVibrato = 0x43;
  song.bassLow = 31;
  song.padCenter = 60;
  song.padVoices = 4;
  // No arpLow, arp instrument or arpeggio pool is set, no section sets .arp, and the mix gives arp
  // 0.
  song.padMotion = PadMotion::Swell;

  auto& in = song.instruments;
  InstrumentSpec kick = Kick(0.8, 42.0);
  kick.sweep = 2.0;
  kick.click = 0.05;
  kick.drive = 1.3;
  kick.seed = 0x1001u;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec snare = Snare(0.5, 180.0);
  snare.noiseHz = 700.0;
  snare.click = 0.6;
  snare.seed = 0x1002u;
  in[static_cast<std::size_t>(Role::Snare)] = snare;
  InstrumentSpec hat = ClosedHat(0.03);
  hat.noiseHz = 11000.0;
  hat.seed = 0x1004u;
  in[static_cast<std::size_t>(Role::ClosedHat)] = hat;
  InstrumentSpec crash = Crash();
  crash.decaySeconds = 3.0;
  crash.noiseHz = 2800.0;
  crash.seed = 0x1006u;
  in[static_cast<std::size_t>(Role::Crash)] = crash;
  // The timpani fills the Tom slot, so the mix's tom level of 60 applies to it.
  InstrumentSpec timpani = Tom();
  timpani.name = "Timpani";
  timpani.decaySeconds = 1.3;
  timpani.pitchHz = 68.0;
  timpani.sweep = 0.3;
  timpani.click = 0.05;
  timpani.seed = 0x1007u;
  in[static_cast<std::size_t>(Role::Tom)] = timpani;
  InstrumentSpec bass = Bass(Wave::Saw, 5.0, 3.0);
  // The bass takes PadEnvelope(6) in place of the envelope Bass would give it.
  bass.volumeEnvelope = PadEnvelope(6);
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  InstrumentSpec strings = Pad(Wave::Saw, 7.0, 30);
  strings.name = "Strings";
  // The three string detune offsets are symmetric around zero: -7, 0, 7.
  strings.oscillators = {{-7.0, 0.6}, {0.0, 0.6}, {7.0, 0.6}};
  in[static_cast<std::size_t>(Role::Pad)] = strings;
  InstrumentSpec brass = Lead(Wave::Saw, 4.0, 13.0);
  brass.name = "Brass";
  brass.brightSeconds = 0.12;
  brass.oscillators = {{-6.0, 0.7}, {6.0, 0.7}};
  brass.panning = 110;
  brass.vibratoDepth = 2;
  in[static_cast<std::size_t>(Role::Lead)] = brass;
  // EchoOf runs after all of brass's fields are set, so the echo is built from the finished brass.
  // The mix gives echo and lead the same 54.
  in[static_cast<std::size_t>(Role::Echo)] = EchoOf(brass);
  InstrumentSpec flute = Lead(Wave::Triangle, 3.0, 2.0);
  flute.name = "Flute";
  flute.oscillators = {{0.0, 1.0}, {1200.0, 0.1}};
  flute.panning = 168;
  flute.vibratoDepth = 4;
  flute.vibratoRate = 12;
  in[static_cast<std::size_t>(Role::Counter)] = flute;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {60, 48, 0, 26, 0, 40, 60, 0, 0, 60, 40, 0, 54, 54, 44};

  // Groove 0 carries only a perc line, and groove 3 only hat and perc. No open hat instrument is
  // set, and the hat strings use x alone.
  song.grooves = {
      {.perc = "l...l...l.l.l.l."},
      {.kick = "x.......x.......", .snare = "....x..g....x.gg"},
      {.kick = "x.....x.x.......", .snare = "....x.......x.g.", .hat = "x...x...x...x...", .perc = "l..............."},
      {.hat = ".......x.......x", .perc = "l..............."},
  };
  // Fill 1 is percussion only, with no kick or snare column.
  song.fills = {
      {.snare = "x...x.x.xxxxrrrr", .perc = "l...t...h......."},
      {.perc = "l.l.t.t.h.h.lltt"},
  };
  // Figure 0 strikes the root once per bar, and the other two add later hits. Sections index them
  // 0 to 2.
  song.bassFigures = {"R...............", "R.......5.......", "R...R...O...5..."};
  song.padRhythms = {kHeldPad};

  // opening and interlude have four slots; themeA, themeB and climax have eight. In interlude and
  // climax, "Gsus4,G" shares one slot.
  const std::string opening = "Cm Cm Ab G";
  const std::string themeA = "Cm Ab Eb Bb Fm Cm G G";
  const std::string themeB = "Ab Bb Eb Cm Fm G Cm Cm";
  const std::string interlude = "Ab Bb Gsus4,G Cm";
  const std::string climax = "Ab Bb Gsus4,G Cm Ab Bb G Cm";

  // Each bar totals sixteen: C5:8 Eb5:4 G5:4 is 8 + 4 + 4, and Ab5:12~ G5:4 is 12 + 4.
  const std::string leadA =
      "C5:8 Eb5:4 G5:4 | Ab5:12~ G5:4 | G5:8 Bb5:4 Eb6:4 | D6:12~ Bb5:4 | C6:8 Ab5:4 F5:4 | G5:8 Eb5:8 | "
      "D5:4 G5:4 B5:8~ | B5:12 r:4";
  const std::string leadB =
      "Eb5:4 F5:4 Ab5:8 | F5:4 G5:4 Bb5:8 | G5:4 Bb5:4 Eb6:8~ | Eb6:4 D6:4 C6:8 | C6:4 Ab5:4 F5:8 | "
      "D5:4 F5:4 B5:8 | C6:16~ | C6:12 r:4";
  // fluteA has eight bars of sixteen steps, matching themeA, the only chords it is paired with.
  const std::string fluteA = "G5:16~ | Eb5:16~ | Bb5:16~ | F5:16~ | Ab5:16 | G5:16 | B5:16 | D6:16v";
  // fluteInterlude's four bars match the four slots of interlude.
  const std::string fluteInterlude = "C6:4 Eb6:4 Ab6:8~ | D6:4 F6:4 Bb6:8~ | G6:8 F6:4 D6:4 | Eb6:16v";
  const std::string leadClimax =
      "C6:8 Eb6:8 | D6:8 F6:8 | G6:8 F6:4 D6:4 | Eb6:16~ | C6:4 Eb6:4 Ab6:8 | Bb6:4 F6:4 D6:8 | B5:8 D6:8 | C6:16v";

  // clang-format off
  song.sections = {
      {.chords = opening, .groove = 0, .bass = 0, .pad = 0, .fill = 1, .level = 65},
      {.chords = themeA, .groove = 3, .bass = 0, .pad = 0, .lead = leadA, .fill = 1, .level = 80},
      {.chords = themeB, .groove = 1, .bass = 1, .pad = 0, .lead = leadB, .fill = 0, .crash = true},
      {.chords = interlude, .groove = 3, .pad = 0, .counter = fluteInterlude, .level = 60},
      {.chords = themeA, .groove = 1, .bass = 1, .pad = 0, .lead = leadA, .counter = fluteA, .fill = 1, .crash = true},
      {.chords = themeB, .groove = 2, .bass = 2, .pad = 0, .lead = leadB, .fill = 0},
      {.chords = climax, .groove = 2, .bass = 2, .pad = 0, .lead = leadClimax, .fill = 1, .crash = true},
      {.chords = interlude, .groove = 0, .bass = 0, .pad = 0, .counter = fluteInterlude, .fill = 1, .level = 62},
      {.chords = themeA, .groove = 2, .bass = 2, .pad = 0, .lead = leadA, .counter = fluteA, .fill = 0, .crash = true},
      {.chords = opening, .groove = 3, .bass = 0, .pad = 0, .fill = 1, .level = 70},
  };
  // clang-format on
  song.loopSection = 1;
  // Counted from zero, loopSection 1 is the first themeA section, at level 80 with leadA.
  return song;
}

}  // namespace songgen
