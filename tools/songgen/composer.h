// Songs as data: chords, grooves, bass figures and melodies written as short
// strings, turned into XM patterns by Compose().
//
// A section is one pattern of as many bars as its chords name; a bar has the
// song's `rowsPerBar` rows. Strings:
// - chords: one token per bar, a comma splits a bar evenly ("Am F,G C/E G7").
// - drum lines, one character per row, repeating: '.' nothing, 'x' a hit,
//   'X' an accent, 'g' a ghost note, 'r' a three-hit roll within the row;
//   on the hat line 'o' is the open hat; on the snare line 'c' is a clap; on
//   the percussion line 'C' is a crash and 'h', 't', 'l' are high, middle and
//   low toms; on the extra line 'k' is the rim (or the song's knock, bell or
//   clave) and 's', 'S' the shaker, soft and loud.
// - bass figures, one character per row, repeating: 'R' root, 'O' its octave,
//   '5' fifth, '3' third, '7' seventh, 'N' a leading note into the next
//   chord, '-' release, '.' hold; 'r', 'o' and 'f' glide into the root, the
//   octave and the fifth from the note before, and 'p' plays the root with a
//   punch (the sample started past its attack).
// - pad rhythms: 'x' plays the chord, '-' releases it, '.' holds.
// - arpeggios: a digit picks a chord tone counted upwards from the arpeggio
//   register, 'a' plays the root with the tracker's arpeggio effect over the
//   chord, '-' releases, '.' holds.
// - melodies: blank-separated notes "E5:4" (pitch and length in rows, two
//   when left out), "r:2" releases, "_:2" holds. After the length: '~' adds
//   vibrato while the note holds, '^' slides into the note, '!' accents it,
//   ',' plays it softly, 'v' fades it out, '\' lets it fall at its end, '&'
//   trills it with its octave, '*' marks a note that is meant to rub against
//   its chord. A lone '|' is a bar line: the notes before it fill whole bars.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/songgen/synth.h"
#include "tools/songgen/xm_module.h"

namespace songgen {

// What each instrument slot of a song is for. A song gives a sound only for
// the roles it plays; instruments and channels are numbered in this order.
enum class Role {
  Kick,
  Snare,
  Clap,
  ClosedHat,
  OpenHat,
  Crash,
  Tom,
  Rim,
  Shaker,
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
  std::string kick{};
  std::string snare{};
  std::string hat{};
  std::string perc{};
  std::string extra{};
};

struct Section {
  std::string chords{};
  int groove = -1;        // Index into the song's grooves; -1 for no drums.
  int bass = -1;          // Index into the bass figures.
  int pad = -1;           // Index into the pad rhythms.
  int arp = -1;           // Index into the arpeggios.
  std::string lead{};     // Empty for none.
  std::string counter{};  // Empty for none.
  int fill = -1;          // The last bar plays this fill of the song.
  bool crash = false;     // A crash on the first beat.
  int level = 100;        // Every note's volume in percent, for quieter and louder sections.
};

// How the pad moves while it holds a chord.
enum class PadMotion {
  Hold,     // Still.
  Swell,    // Each chord starts soft and swells in with volume slides.
  Tremolo,  // A pulsing tremolo.
  Drift,    // The voices drift across the stereo field with panning slides.
};

struct Song {
  const char* title = "";
  const char* fileName = "";
  int tempo = 125;
  int speed = 6;
  int rowsPerBar = 16;
  int patternRows = 64;  // Longer sections are stored as several patterns of this length.
  // Ticks per row alternating between these two, the trackers' shuffle;
  // zero for an even beat.
  std::array<int, 2> shuffle{0, 0};
  int globalVolume = 64;                         // Set by the generator from a measurement.
  int swing = 0;                                 // Ticks by which off-beat notes come late.
  int swingEvery = 2;                            // Rows from one off-beat to the next.
  int humanize = 0;                              // How far drum velocities wander, in volume steps.
  std::array<std::uint8_t, 2> hatPanning{0, 0};  // Hats alternate between these; 0 leaves them.
  int echoDelay = 3;                             // Rows between the lead and its echo; 0 for no echo.
  int echoVolume = 40;                           // The echo's share of the lead's volume, in percent.
  std::uint8_t leadVibrato = 0x54;               // Speed and depth of the lead's vibrato.
  int bassLow = 36;                              // Lowest bass root (MIDI note; 60 is C-4).
  int padCenter = 64;                            // Pad voicings gather around this note.
  int padVoices = 3;                             // Channels the pad takes, 2 to 4.
  PadMotion padMotion = PadMotion::Hold;
  int arpLow = 67;                                     // Arpeggio tones start here.
  std::array<InstrumentSpec, kRoleCount> instruments;  // A blank name leaves the role out.
  std::array<int, kRoleCount> mix{};                   // Note volume per role, 0..64.
  std::vector<Groove> grooves;
  std::vector<Groove> fills;
  std::vector<std::string> bassFigures;
  std::vector<std::string> padRhythms;
  std::vector<std::string> arpeggios;
  std::vector<Section> sections;
  int loopSection = 0;  // The section the song returns to at its end.
};

// Builds the module; throws std::invalid_argument naming the section and the
// fault when a string does not parse, a melody does not fill its section, a
// melody note clashes with its chord for longer than a passing note, or the
// song needs a role it gives no sound.
Module Compose(const Song& song);

// The role each channel of the composed module plays, in channel order.
std::vector<Role> ChannelRoles(const Song& song);

bool IsDrum(Role role);

inline constexpr const char* kTrackerName = "Ombrel songgen";

}  // namespace songgen
