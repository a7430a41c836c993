// Yeah Ombrel: the celebration. E major at 134, an anthem progression,
// claps with the snare, octave bass and a bright brass-like lead.
#include "tools/songgen/palette.h"
#include "tools/songgen/song_book.h"

namespace songgen {

Song YeahOmbrel() {
  Song song;
  song.title = "Yeah Ombrel";
  song.fileName = "yeah.xm";
  song.tempo = 134;
  song.echoDelay = 3;
  song.echoVolume = 35;
  song.bassLow = 28;
  song.padCenter = 64;
  song.arpLow = 64;

  InstrumentSpec lead = Lead(Wave::Saw, 24.0, 14.0);
  lead.brightSeconds = 0.08;
  lead.panning = 116;
  InstrumentSpec stab = Pluck(Wave::Saw, 6.0, 0.3);
  stab.panning = 170;
  InstrumentSpec counter = Pluck(Wave::Pulse, 6.0, 0.6);
  counter.panning = 80;
  song.instruments = {Kick(0.4, 50.0), Snare(0.28, 200.0), Clap(), ClosedHat(0.04), OpenHat(), Crash(), Tom(),
                      Bass(Wave::Saw, 18.0, 5.0), Pad(Wave::Saw, 5.0, 12), stab, lead, EchoOf(lead), counter};
  song.mix = StandardMix();

  song.grooves = {
      {"x...x...x...x...", "....x.......x...", "x.x.x.x.x.x.x.x.", ""},
      {"x...x...x...x.x.", "....c.......c...", "xxoxxxoxxxoxxxox", ""},
      {"", "....c.......c...", "..o...o...o...o.", ""},
  };
  song.fill = {"x...x...x...x...", "....x...xxxxrrXX", "xxoxxxox........", "..........h.t.l."};
  song.bassFigures = {"R.O.R.O.R.O.R.O.", "R.ROR.ROR.RO5.ON"};
  song.padRhythms = {kHeldPad, "x.-...x.-.x.-..."};
  song.arpeggios = {"..2...2...2...2.", "0.1.2.3.4.3.2.1."};

  const char* chordsA = "E B C#m A";
  const char* chordsB = "A B G#m C#m";
  const char* chordsB2 = "A B E E";
  const std::string headA = "G#5:4 B5:4 E6:6 D#6:2 D#6:4 C#6:2 B5:2 F#5:8 E5:2 G#5:2 C#6:4 B5:2 G#5:2 E5:4 ";
  const std::string leadA = headA + "A5:4 G#5:2 F#5:2 E5:4 F#5:4";
  const std::string leadA2 = headA + "A5:4 B5:4 C#6:4 D#6:4";
  const std::string headB = "C#6:4 C#6:2 B5:2 A5:4 E5:4 D#6:4 D#6:2 C#6:2 B5:4 F#5:4 ";
  const std::string leadB = headB + "B5:4 D#6:4 G#6:8~ E6:4 D#6:2 C#6:2 G#5:8";
  const std::string leadB2 = headB + "E6:6 D#6:2 B5:4 G#5:4 E6:12~! r:4";
  const std::string answer = "E5:8 D#5:8 C#5:8 E5:8 C#5:8 D#5:8 E5:16";

  song.sections = {
      {.chords = chordsA, .groove = 2, .bass = 0, .pad = 1, .arp = 0},
      {.chords = chordsA, .groove = 0, .bass = 0, .pad = 1, .arp = 0, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 0, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsA, .groove = 1, .bass = 1, .pad = 0, .arp = 0, .lead = leadA2},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB, .crash = true},
      {.chords = chordsB2, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB2, .fill = true},
      {.chords = chordsA, .groove = 2, .pad = 0, .arp = 1, .counter = answer},
      {.chords = chordsA, .groove = 2, .bass = 0, .pad = 0, .arp = 1, .counter = answer, .fill = true},
      {.chords = chordsA, .groove = 1, .bass = 0, .pad = 1, .arp = 0, .lead = leadA, .crash = true},
      {.chords = chordsB, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB, .counter = answer},
      {.chords = chordsB2, .groove = 1, .bass = 1, .pad = 1, .arp = 1, .lead = leadB2, .fill = true},
  };
  song.loopSection = 2;
  return song;
}

}  // namespace songgen
