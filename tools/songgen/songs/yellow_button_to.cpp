// Yellow Button To...: quirky and playful. A ragtime turn in F with a
// swing, a staccato square-wave tune that slides, chip arpeggios and toms.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song YellowButtonTo() {
  Song song;
  song.title = "Yellow Button To...";
  song.fileName = "yellow.xm";
  song.tempo = 112;
  song.swing = 2;
  song.echoDelay = 3;
  song.echoVolume = 35;
  song.bassLow = 29;
  song.padCenter = 63;
  song.arpLow = 65;

  InstrumentSpec lead = Lead(Wave::Square, 20.0, 10.0);
  lead.oscillators = {{0.0, 1.0}};
  lead.panning = 100;
  lead.volumeEnvelope = PluckEnvelope(10);
  InstrumentSpec arp = Pluck(Wave::Pulse, 8.0, 0.3);
  arp.looped = true;
  arp.attackSeconds = 0.1;
  arp.loopSeconds = 0.2;
  arp.volumeEnvelope = PluckEnvelope(5);
  arp.panning = 176;
  InstrumentSpec counter = Pluck(Wave::Triangle, 3.0, 0.5);
  counter.panning = 80;
  InstrumentSpec bass = Bass(Wave::Square, 10.0, 3.0);
  bass.volumeEnvelope = PluckEnvelope(8);
  song.instruments = {Kick(0.3, 55.0), Snare(0.22, 220.0), Clap(), ClosedHat(0.035), OpenHat(), Crash(), Tom(),
                      bass, Pad(Wave::Triangle, 6.0, 10), arp, lead, EchoOf(lead), counter};
  song.mix = StandardMix();

  song.grooves = {
      {"x.......x.......", "....x.......x...", "..x...x...x...x.", ""},
      {"x.....x.x.......", "....x.......x.g.", "x.xxx.xxx.xxx.xo", "..............t."},
      {"x...........x...", "", "x...x...x...x...", "..h...t...h...l."},
  };
  song.fill = {"x.......x.......", "....x...x..xx.xx", "x.x.x.x.........", "......h.h.t.t.l."};
  song.bassFigures = {"R...5...R...5...", "R.-.5.-.O.-.5.N."};
  song.padRhythms = {"x.-...x.-.x.-..."};
  song.arpeggios = {"a...............", "0.1.2.1.3.2.1.0."};

  const char* chordsA = "F D7 Gm7 C7";
  const char* chordsB = "Bb Bdim F/C D7";
  const char* chordsB2 = "Gm7 C7 F C7";
  const std::string headA = "A5:2 r:1 A5:1 C6:2 r:2 A5:2 F5:2 r:2 C5:2 F#5:2 r:2 F#5:2 A5:2 D6:4^ C6:2 A5:2 "
                            "Bb5:2 r:2 G5:2 r:2 D5:2 F5:2 A5:2 Bb5:2 ";
  const std::string leadA = headA + "C6:4^ Bb5:2 G5:2 E5:4 C5:4";
  const std::string leadA2 = headA + "C6:2 r:2 Bb5:2 r:2 G5:2 E5:2 C5:4";
  const std::string leadB = "D6:2 r:2 Bb5:2 F5:2 D5:4 F5:4 D6:2 r:2 B5:2 F5:2 D5:4 B4:4 "
                            "C5:2 F5:2 A5:2 C6:2 F6:4 C6:4 F#5:4 A5:4 C6:2 A5:2 F#5:4";
  const std::string leadB2 = "G5:2 Bb5:2 D6:4 F6:4 D6:4 E6:4 C6:2 Bb5:2 G5:4 E5:4 "
                             "F5:2 r:2 A5:2 r:2 C6:4 A5:4 G5:2 A5:2 Bb5:2 C6:2 E5:8";
  const std::string hops = "F4:4 A4:4 C5:4 r:4 D5:4 F#4:4 A4:4 r:4 G4:4 Bb4:4 D5:4 r:4 E5:4 C5:4 G4:4 r:4";

  song.sections = {
      {.chords = chordsA, .groove = 0, .bass = 0, .arp = 0},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadA},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadA2, .fill = true},
      {.chords = chordsB, .groove = 1, .bass = 0, .pad = 0, .arp = 0, .lead = leadB, .crash = true},
      {.chords = chordsB2, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB2, .fill = true},
      {.chords = chordsA, .groove = 2, .bass = 0, .arp = 0, .counter = hops},
      {.chords = chordsA, .groove = 2, .bass = 1, .pad = 0, .arp = 1, .counter = hops, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 0, .pad = 0, .arp = 1, .lead = leadB, .counter = hops},
      {.chords = chordsB2, .groove = 1, .bass = 1, .pad = 0, .arp = 1, .lead = leadB2, .fill = true},
  };
  song.loopSection = 1;
  return song;
}

}  // namespace songgen
