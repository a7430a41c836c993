// Dancing Rainbow: bright and danceable. F major at 128, four to the floor,
// open hats on the off-beat, a wide detuned lead.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song DancingRainbow() {
  Song song;
  song.title = "Dancing Rainbow";
  song.fileName = "drainbow.xm";
  song.tempo = 128;
  song.echoDelay = 3;
  song.echoVolume = 40;
  song.bassLow = 29;
  song.padCenter = 65;
  song.arpLow = 65;

  InstrumentSpec lead = Lead(Wave::Saw, 40.0, 16.0);
  lead.oscillators = {{-12.0, 0.5}, {0.0, 0.5}, {11.0, 0.5}};
  lead.panning = 112;
  InstrumentSpec arp = Pluck(Wave::Saw, 5.0, 0.4);
  arp.panning = 176;
  InstrumentSpec counter = Pluck(Wave::Triangle, 4.0, 1.0);
  counter.panning = 84;
  song.instruments = {Kick(0.4, 50.0), Snare(0.25, 200.0), Clap(), ClosedHat(0.04), OpenHat(), Crash(), Tom(),
                      Bass(Wave::Square, 16.0, 5.0), Pad(Wave::Saw, 5.0, 16), arp, lead, EchoOf(lead), counter};
  song.mix = StandardMix();

  song.grooves = {
      {"x...x...x...x...", "", "x.o.x.o.x.o.x.o.", ""},
      {"x...x...x...x...", "....c.......c...", "xxoxxxoxxxoxxxox", ""},
      {"", "....c.......c...", "x.o.x.o.x.o.x.o.", ""},
  };
  song.fill = {"x...x...x...x.x.", "....c...xxxxrrXX", "xxoxxxox........", ""};
  song.bassFigures = {"R.O.R.O.R.O.R.O.", ".RO..RO..RO..RON"};
  song.padRhythms = {kHeldPad, "x..-..x..-..x.-."};
  song.arpeggios = {"0.2.1.3.2.4.3.5.", "0123012301230123"};

  const char* chordsA = "F C Dm Bb";
  const char* chordsB = "Bb C Am Dm";
  const char* chordsBridge = "Gm7 Am7 Bbmaj7 C";
  const std::string headA = "A5:2 C6:2 A5:2 G5:2 F5:4 G5:2 A5:2 G5:6 E5:2 C5:4 E5:2 G5:2 "
                            "F5:2 A5:2 D6:4 C6:2 A5:2 F5:2 A5:2 ";
  const std::string leadA = headA + "Bb5:6~ A5:2 G5:4 F5:2 G5:2";
  const std::string leadA2 = headA + "D6:4 C6:4 Bb5:4 G5:4";
  const std::string leadB = "D6:4 C6:2 Bb5:2 A5:4 F5:4 E5:4 G5:4 C6:6 Bb5:2 "
                            "A5:2 C6:2 E6:4 C6:2 A5:2 E5:4 F5:4 A5:4 D6:8~";
  const std::string slow = "Bb5:8 A5:8 G5:8 F5:8 D5:8 F5:8 G5:16~";

  song.sections = {
      {.chords = chordsA, .groove = 0, .bass = 1, .pad = 0},
      {.chords = chordsA, .groove = 0, .bass = 1, .pad = 0, .arp = 0, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 1, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 1, .arp = 0, .lead = leadA2},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB, .fill = true},
      {.chords = chordsBridge, .groove = 2, .pad = 0, .arp = 0, .counter = slow},
      {.chords = chordsBridge, .groove = 2, .bass = 1, .pad = 0, .arp = 1, .lead = slow, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 1, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 1, .arp = 1, .lead = leadA2},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB, .counter = slow},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB, .fill = true},
  };
  song.loopSection = 2;
  return song;
}

}  // namespace songgen
