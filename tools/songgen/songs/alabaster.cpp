// Alabaster: cool and still. E minor with major sevenths at 84 beats, FM
// bells over a four-voice pad that swells into each chord, brushed snare,
// clave and shaker; long phrases of eight bars and a half-time bridge.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

// Fills in a Song for Compose: the settings that differ from the defaults, one instrument per role
// it plays, the mix, and the strings that sections pick by index.
Song Alabaster() {
  Song song;
  song.title = "Alabaster";
  song.fileName = "alabaste.xm";
  song.tempo = 84;
  song.humanize = 5;
  song.hatPanning = {0x68, 0x98};
  song.echoDelay = 6;
  song.echoVolume = 50;
  song.leadVibrato = 0x33;
  // MIDI 28 puts the lowest bass root eight semitones under the default of 36.
  song.bassLow = 28;
  song.padCenter = 62;
  // Four voices is the most the field allows, and it matches the four-oscillator pad set up below.
  song.padVoices = 4;
  song.padMotion = PadMotion::Swell;
  song.arpLow = 64;

  // Clap and Tom get no instrument here; no snare line uses 'c' and no percussion line uses toms,
  // so no section needs them.
  auto& in = song.instruments;
  InstrumentSpec kick = Kick(0.5, 52.0);
  kick.sweep = 1.4;
  kick.click = 0.08;
  kick.drive = 1.1;
  in[static_cast<std::size_t>(Role::Kick)] = kick;
  InstrumentSpec brush = Snare(0.45, 240.0);
  brush.noiseHz = 2600.0;
  brush.click = 0.15;
  brush.seed = 0xA1A1u;
  in[static_cast<std::size_t>(Role::Snare)] = brush;
  // Both hats use the metallic sound at the same pitch and differ only in decay and noise centre.
  in[static_cast<std::size_t>(Role::ClosedHat)] = MetalHat(0.07, 330.0, 10500.0);
  in[static_cast<std::size_t>(Role::OpenHat)] = MetalHat(0.5, 330.0, 9000.0);
  InstrumentSpec crash = Crash();
  crash.decaySeconds = 2.6;
  crash.noiseHz = 5200.0;
  crash.seed = 0xA1A2u;
  in[static_cast<std::size_t>(Role::Crash)] = crash;
  in[static_cast<std::size_t>(Role::Rim)] = Rim(0.18, 2300.0);
  InstrumentSpec shaker = Shaker(0.11, 7200.0);
  shaker.seed = 0xA1A3u;
  in[static_cast<std::size_t>(Role::Shaker)] = shaker;
  InstrumentSpec bass = Bass(Wave::Sine, 2.0, 1.5);
  bass.drive = 0.6;
  in[static_cast<std::size_t>(Role::Bass)] = bass;
  InstrumentSpec pad = Pad(Wave::Triangle, 6.0, 24);
  pad.oscillators = {{-6.0, 0.6}, {0.0, 0.7}, {7.0, 0.6}, {1902.0, 0.12}};
  in[static_cast<std::size_t>(Role::Pad)] = pad;
  InstrumentSpec arp = Pluck(Wave::Fm, 5.0, 0.9);
  arp.fmIndex = 1.2;
  arp.fmRatio = 2;
  arp.panning = 176;
  in[static_cast<std::size_t>(Role::Arp)] = arp;
  InstrumentSpec lead = Bell(3.0);
  lead.panning = 96;
  in[static_cast<std::size_t>(Role::Lead)] = lead;
  // The echo is a second, shorter bell rather than EchoOf(lead), with its own decay and a panning
  // of 170 against the lead's 96.
  InstrumentSpec echo = Bell(2.2);
  echo.panning = 170;
  echo.name = "Echo";
  in[static_cast<std::size_t>(Role::Echo)] = echo;
  InstrumentSpec counter = Lead(Wave::Fm, 6.0, 3.0);
  counter.fmIndex = 0.7;
  counter.name = "Counter";
  counter.panning = 150;
  counter.vibratoDepth = 2;
  in[static_cast<std::size_t>(Role::Counter)] = counter;

  // Kick, snare, clap, closed hat, open hat, crash, tom, rim, shaker, bass, pad, arp, lead, echo, counter.
  song.mix = {64, 48, 0, 30, 24, 26, 0, 36, 28, 64, 36, 36, 60, 56, 42};

  // Every line is 16 characters, one bar at the default rowsPerBar; groove 3 has no kick or snare,
  // only hat and extra.
  song.grooves = {
      {.kick = "x.........x.....", .hat = "..x...x...x...x.", .extra = "....k.......k..s"},
      {.kick = "x.....x...x.....", .snare = "....x.......x..g", .hat = "x.x.x.xox.x.x.x.", .extra = "..s...s...s.k.s."},
      {.kick = "x...............", .snare = "........x.......", .hat = "x...x...x...o...", .extra = "..k..k....s...s."},
      {.hat = "......x.......x.", .extra = "s.......s......."},
  };
  // The first fill's hat line is eight rows long and repeats, so it covers the bar twice; the
  // second fill leaves perc empty.
  song.fills = {
      {.kick = "x.......x.x.....", .snare = "....x.....g.x.gX", .hat = "x.x.x.xx", .extra = "........ssssSSSS"},
      {.kick = "x...............", .snare = "........x.x.xxxx", .perc = "", .extra = "k..k..k........."},
  };
  // Figure 2 strikes the root once per bar; figure 3 jumps to the octave, then glides back to the
  // root with 'r'.
  song.bassFigures = {"R.......R...5...", "R.....R.5.....3.", "R...............", "R.....O.r.....5."};
  // kHeldPad is the only rhythm, so every section picks pad 0.
  song.padRhythms = {kHeldPad};
  // Digits reach 5, so the third pattern uses six chord tones counted up from arpLow 64.
  song.arpeggios = {"0.1.2.3.4.3.2.1.", "0...2...4...2...", "0.2.1.3.2.4.3.5."};

  // chordsA names four bars, with the last split in half by the comma; chordsA8 names eight.
  const std::string chordsA = "Em9 Cmaj7 Am7 Bsus4,B7";
  const std::string chordsA8 = "Em9 Cmaj7 Am7 Bsus4,B7 Em9 Cmaj7 Am9 D,B7";
  const std::string chordsB = "Cmaj7 D Bm7 Em7 Am7 D Gmaj7 B7";
  const std::string chordsC = "Am7 Bm7 Cmaj7 D Am7 Bm7 Csus2 Bsus4,B";

  // Each group between bars fills 16 rows: B5:6 F#5:2 G5:4 B5:4 is 6 + 2 + 4 + 4; the eight groups
  // match chordsA8's eight bars.
  const std::string leadA =
      "B5:6 F#5:2 G5:4 B5:4 | A5:6 G5:2 E5:8~ | C6:4 B5:4 A5:4 G5:4 | F#5:8 D#5:8~ | "
      "E5:4 G5:4 B5:4 D6:4 | E6:6 D6:2 C6:4 B5:4 | C6:4 B5:2 A5:2 E5:8~ | F#5:4 A5:4 D#5:8v";
  const std::string leadA2 =
      "E6:2 D6:2 B5:4 G5:4 B5:4 | A5:4 G5:2 E5:2 G5:8~ | C6:4 E6:4 D6:2 C6:2 B5:4 | A5:8 B5:8~ | "
      "G5:6 F#5:2 E5:4 B4:4 | E5:4 G5:4 B5:4 E6:4 | D6:4 C6:4 B5:4 A5:4 | F#5:8 D#5:4 B4:4v";
  const std::string leadB =
      "E5:6 G5:2 B5:8~ | A5:6 F#5:2 D5:8 | D5:4 F#5:4 A5:4 B5:4 | G5:12~ r:4 | "
      "C6:6 B5:2 A5:8 | F#5:6 A5:2 D6:8~ | B5:4 D6:4 F#6:4 D6:4 | D#6:8 B5:8v";
  // Every bar rests for 8 rows and then holds one note for 8 rows; the last note fades with 'v'.
  const std::string counterB =
      "r:8 B4:8~ | r:8 A4:8~ | r:8 F#4:8~ | r:8 G4:8~ | r:8 E4:8~ | r:8 F#4:8~ | r:8 D4:8~ | r:8 D#4:8v";
  const std::string leadC =
      "A5:4 C6:4 E6:8~ | D6:4 F#6:4 B5:8 | G5:4 B5:4 E6:8~ | F#6:8 A5:8 | "
      "C6:4 B5:4 A5:4 G5:4 | F#5:8 D5:8 | D5:4 G5:4 C6:8~ | B5:8 r:4 B5:4v";
  const std::string counterC =
      "r:8 C5:8~ | r:8 D5:8~ | r:8 E5:8~ | r:8 F#4:8~ | r:8 E4:8~ | r:8 F#4:8~ | r:8 G4:8~ | r:8 F#4:8v";
  const std::string counterA8 =
      "r:8 B4:8~ | r:8 G4:8~ | r:8 E4:8~ | r:8 D#4:8~ | r:8 B4:8~ | r:8 G4:8~ | r:8 E4:8~ | r:8 D#4:8v";
  // These two go with the four-bar chordsA; counterA opens with a whole bar of rest, r:16.
  const std::string sparse = "E6:8 r:8 | D6:8 r:8 | C6:8 B5:8 | A5:8 B5:8";
  const std::string counterA = "r:16 | E5:8~ G5:8 | A5:8 E5:8 | F#5:16v";

  // clang-format off
  song.sections = {
      {.chords = chordsA, .groove = 3, .pad = 0, .arp = 1, .level = 70},
      {.chords = chordsA8, .groove = 0, .bass = 0, .pad = 0, .arp = 1, .lead = leadA, .fill = 1},
      {.chords = chordsA8, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadA2, .fill = 0, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 3, .pad = 0, .arp = 2, .lead = leadB, .counter = counterB, .fill = 0, .crash = true},
      {.chords = chordsA, .groove = 3, .pad = 0, .lead = sparse, .counter = counterA, .level = 65},
      {.chords = chordsC, .groove = 2, .bass = 2, .pad = 0, .arp = 1, .lead = leadC, .fill = 1},
      {.chords = chordsC, .groove = 2, .bass = 0, .pad = 0, .arp = 0, .lead = leadC, .counter = counterC, .fill = 0},
      {.chords = chordsA8, .groove = 1, .bass = 3, .pad = 0, .arp = 2, .lead = leadA, .counter = counterA8, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadB, .fill = 1},
      {.chords = chordsA, .groove = 0, .bass = 2, .pad = 0, .arp = 1, .counter = counterA, .level = 75},
  };
  // clang-format on
  song.loopSection = 1;
  // loopSection 1 sends the song back to the first full section at its end, skipping the quiet
  // opening at level 70.
  return song;
}

}  // namespace songgen
