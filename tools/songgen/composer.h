// Songs as data: chords, grooves, bass figures and melodies written as short
// strings, turned into XM patterns by Compose().
//
// Every section is four bars of sixteen rows (one 64-row pattern). Strings:
// - chords: one token per bar, a comma splits a bar evenly ("Am F,G C/E G7").
// - drum lines, one character per row, repeating: '.' nothing, 'x' a hit,
//   'X' an accent, 'g' a ghost note, 'r' a three-hit roll within the row;
//   on the hat line 'o' is the open hat; on the snare line 'c' is a clap; on
//   the percussion line 'C' is a crash and 't' a tom.
// - bass figures, one character per row, repeating: 'R' root, 'O' its octave,
//   '5' fifth, '3' third, '7' seventh, 'N' a leading note into the next
//   chord, '-' release, '.' hold.
// - pad rhythms: 'x' plays the chord, '-' releases it, '.' holds.
// - arpeggios: a digit picks a chord tone counted upwards from the arpeggio
//   register, 'a' plays the root with the tracker's arpeggio effect over the
//   chord, '-' releases, '.' holds.
// - melodies: blank-separated notes "E5:4" (pitch and length in rows, two
//   when left out), "r:2" releases, "_:2" holds. After the length: '~' adds
//   vibrato while the note holds, '^' slides into the note, '!' accents it,
//   ',' plays it softly, 'v' fades it out.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/songgen/synth.h"
#include "tools/songgen/xm_module.h"

namespace songgen {

// What each instrument slot of a song is for; the order is the slot number.
enum class Role {
  Kick,
  Snare,
  Clap,
  ClosedHat,
  OpenHat,
  Crash,
  Tom,
  Bass,
  Pad,
  Arp,
  Lead,
  Echo,  // The lead again, panned to the other side for its echo.
  Counter,
  Count
};
inline constexpr std::size_t kRoleCount = static_cast<std::size_t>(Role::Count);

struct Groove {
  const char* kick = "";
  const char* snare = "";
  const char* hat = "";
  const char* perc = "";
};

struct Section {
  const char* chords = "";
  int groove = -1;  // Index into the song's grooves; -1 for no drums.
  int bass = -1;    // Index into the bass figures.
  int pad = -1;     // Index into the pad rhythms.
  int arp = -1;     // Index into the arpeggios.
  std::string lead{};     // Empty for none.
  std::string counter{};  // Empty for none.
  bool fill = false;   // The last bar plays the song's fill.
  bool crash = false;  // A crash on the first beat.
};

struct Song {
  const char* title = "";
  const char* fileName = "";
  int tempo = 125;
  int speed = 6;
  int globalVolume = 64;
  int swing = 0;          // Ticks by which every second row's notes come late.
  int echoDelay = 3;      // Rows between the lead and its echo.
  int echoVolume = 40;    // The echo's share of the lead's volume, in percent.
  int bassLow = 36;       // Lowest bass root (MIDI note; 60 is C-4).
  int padCenter = 64;     // Pad voicings gather around this note.
  int arpLow = 67;        // Arpeggio tones start here.
  std::array<InstrumentSpec, kRoleCount> instruments;
  std::array<int, kRoleCount> mix{};  // Note volume per role, 0..64.
  std::vector<Groove> grooves;
  Groove fill;
  std::vector<std::string> bassFigures;
  std::vector<std::string> padRhythms;
  std::vector<std::string> arpeggios;
  std::vector<Section> sections;
  int loopSection = 0;  // The section the song returns to at its end.
};

// Builds the module; throws std::invalid_argument naming the section and the
// fault when a string does not parse or a melody is not four bars long.
Module Compose(const Song& song);

inline constexpr const char* kTrackerName = "Ombrel songgen";

}  // namespace songgen
