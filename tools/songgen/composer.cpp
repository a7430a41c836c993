/*
 * Turns a Song description into a tracker Module: each section's chord text is expanded to one
 * chord per row, and drum grooves, bass figures, pad voicings, arpeggios and melody strings are
 * written into one Timeline grid that spans the whole song. PlanChannels fixes which roles get a
 * channel and in what order, and the Timeline maps each role to its channel and instrument number.
 * Compose writes section by section, then adds song-wide passes (echo, swing, shuffle, global
 * volume) that fill only effect columns left free. Finally the grid is cut into patterns, repeated
 * patterns are shared through the order list, and the named instruments are synthesised in role
 * order. Any invalid input throws std::invalid_argument.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "tools/songgen/composer.h"

namespace songgen {
namespace {

// Caps the rows of one section's chords and the song's pattern length, matching the XM limit of
// 256 rows per pattern.
constexpr int kMaxPatternRows = 256;

// Effect numbers of the XM effect column beyond the named ones.
constexpr std::uint8_t kSampleOffset = 0x9;
constexpr std::uint8_t kSetSpeed = 0xF;
constexpr std::uint8_t kTremolo = 0x7;
constexpr std::uint8_t kPanningSlide = 0x19;  // "P" in the tracker.

// Effect parameters of the marks.
constexpr std::uint8_t kSlideSpeed = 0x0C;
constexpr std::uint8_t kBassGlide = 0x28;
constexpr std::uint8_t kPunchOffset = 0x03;  // Starts the sample 768 frames in.
constexpr std::uint8_t kFade = 0x01;
constexpr std::uint8_t kFall = 0x0A;
constexpr std::uint8_t kOctaveTrill = 0xC0;
constexpr std::uint8_t kRoll = 0x92;  // Retrigger every second tick.
constexpr std::uint8_t kPadTremolo = 0x86;
constexpr std::uint8_t kSwellUp = 0x10;
constexpr std::uint8_t kFineUp = 0xA1;    // Extended: one volume step up.
constexpr std::uint8_t kFineDown = 0xB1;  // Extended: one volume step down.

// Middle-C based note numbers (60 is C-4), as in the melody strings.
using Pitch = int;

// Indexed by the numeric value of Role, so the order here must follow the Role enumeration
// exactly.
constexpr std::array<const char*, kRoleCount> kRoleNames = {
    "kick",   "snare", "clap", "closed hat", "open hat", "crash", "tom",           "rim",
    "shaker", "bass",  "pad",  "arpeggio",   "lead",     "echo",  "counter melody"};

const char* NameOf(Role role) { return kRoleNames[static_cast<std::size_t>(role)]; }

// One chord as parsed from text, with pitch classes 0 to 11 counted up from C.
struct Chord {
  int root = 0;  // Pitch class.
  int bass = 0;  // Pitch class of the bass note; the root unless written "C/E".
  // Semitones above the root, copied from the Qualities table; for "Am7" this is 0, 3, 7, 10.
  std::vector<int> intervals;

  bool has(int interval) const { return std::find(intervals.begin(), intervals.end(), interval) != intervals.end(); }
};

// One chord kind: the text written after the root letter and the intervals it stands for.
struct Quality {
  std::string_view suffix;
  std::vector<int> intervals;
};

// Longest suffixes first, so "maj7" is not read as "m".
const std::vector<Quality>& Qualities() {
  // The empty suffix at the end makes a bare letter such as "G" a major triad.
  static const std::vector<Quality> table = {
      {"maj7", {0, 4, 7, 11}}, {"add9", {0, 4, 7, 14}}, {"sus4", {0, 5, 7}},   {"sus2", {0, 2, 7}},
      {"dim", {0, 3, 6}},      {"aug", {0, 4, 8}},      {"m7", {0, 3, 7, 10}}, {"m9", {0, 3, 7, 10, 14}},
      {"m6", {0, 3, 7, 9}},    {"7", {0, 4, 7, 10}},    {"6", {0, 4, 7, 9}},   {"9", {0, 4, 7, 10, 14}},
      {"m", {0, 3, 7}},        {"", {0, 4, 7}},
  };
  return table;
}

// Section indices are zero-based inside the composer but reported one-based, so index 0 reads
// "section 1".
[[noreturn]] void Fail(int section, const std::string& what) {
  throw std::invalid_argument("section " + std::to_string(section + 1) + ": " + what);
}

// Reads "C", "F#", "Bb" from the front of `text`; returns the pitch class.
std::optional<int> ReadPitchClass(std::string_view& text) {
  static constexpr std::array<int, 7> kLetters = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
  // For "Bb" the letter gives 11 and the flat takes one off, so the result is 10.
  int pc = kLetters[static_cast<std::size_t>(text[0] - 'A')];
  text.remove_prefix(1);
  if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
    pc += text[0] == '#' ? 1 : -1;
    text.remove_prefix(1);
  }
  // Adding 12 before the modulo keeps "Cb" at 11 instead of -1, and "B#" wraps from 12 to 0.
  return (pc + 12) % 12;
}

// Parses "Am7" or "C/E": a root, an optional quality suffix and an optional slash bass, failing
// with the section number on any part it cannot read.
Chord ParseChord(std::string_view token, int section) {
  std::string_view rest = token;
  const auto root = ReadPitchClass(rest);
  if (!root) Fail(section, "\"" + std::string(token) + "\" is not a chord");
  Chord chord;
  chord.root = *root;
  chord.bass = *root;
  // The suffix is everything before the slash, or the whole rest when there is none.
  const std::size_t slash = rest.find('/');
  std::string_view suffix = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    std::string_view bass = rest.substr(slash + 1);
    const auto bassPc = ReadPitchClass(bass);
    // The bass must be a pitch class with nothing after it, so "C/Ex" is rejected.
    if (!bassPc || !bass.empty()) Fail(section, "\"" + std::string(token) + "\" has no valid bass note");
    chord.bass = *bassPc;
  }
  // The first table entry whose suffix equals the written one supplies the intervals.
  for (const Quality& q : Qualities()) {
    if (suffix == q.suffix) {
      chord.intervals = q.intervals;
      return chord;
    }
  }
  // Reached only when no quality matches; Fail never returns, so no chord escapes without
  // intervals.
  Fail(section, "\"" + std::string(token) + "\" is a chord of unknown kind");
}

// Empty pieces are dropped, so runs of separators or leading and trailing ones produce no empty
// tokens.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t at = text.find(separator);
    const std::string_view part = text.substr(0, at);
    if (!part.empty()) parts.push_back(part);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

// The chord sounding at each row of a section.
std::vector<Chord> ParseChords(const std::string& text, int rowsPerBar, int section) {
  // Bars are separated by spaces; the whole section may fill at most kMaxPatternRows rows.
  const auto bars = Split(text, ' ');
  if (bars.empty() || static_cast<int>(bars.size()) * rowsPerBar > kMaxPatternRows) {
    Fail(section, "needs 1 to " + std::to_string(kMaxPatternRows / rowsPerBar) + " bars of chords, has " +
                      std::to_string(bars.size()));
  }
  std::vector<Chord> rows;
  for (std::string_view bar : bars) {
    const auto chords = Split(bar, ',');
    // The chords of a bar share its rows equally; with 16 rows per bar, "C,G Am" gives 8 rows of
    // C, 8 of G, then 16 of Am.
    if (rowsPerBar % static_cast<int>(chords.size()) != 0) {
      Fail(section, "a bar of " + std::to_string(rowsPerBar) + " rows does not split into " +
                        std::to_string(chords.size()) + " chords");
    }
    for (std::string_view token : chords) {
      const Chord chord = ParseChord(token, section);
      rows.insert(rows.end(), static_cast<std::size_t>(rowsPerBar) / chords.size(), chord);
    }
  }
  return rows;
}

// Returns the lowest pitch at or above `low` with the given pitch class; class 2 above 40 gives
// 50, and the double modulo handles a negative difference.
int PlaceAbove(int pitchClass, Pitch low) { return low + ((pitchClass - low) % 12 + 12) % 12; }

// One token of a melody string: a note, a release ('r') or a hold ('_'), with its length in rows
// and its expression marks.
struct MelodyStep {
  enum class Kind { Note, Release, Hold } kind = Kind::Hold;
  Pitch pitch = 0;
  // A token without ":length" lasts two rows.
  int length = 2;
  bool vibrato = false, slide = false, accent = false, soft = false, fade = false, fall = false, trill = false,
       colour = false;
};

// Reads tokens such as "E4:3~", "r:2" or "_" separated by spaces; "|" checks that the notes so far
// fill whole bars, and the lengths together must equal the section's rows.
std::vector<MelodyStep> ParseMelody(const std::string& text, int sectionRows, int rowsPerBar, int section) {
  std::vector<MelodyStep> steps;
  int rows = 0;
  for (std::string_view token : Split(text, ' ')) {
    if (token == "|") {
      // A bar line: the notes before it must fill whole bars.
      if (rows % rowsPerBar != 0) Fail(section, "a bar line falls inside bar " + std::to_string(rows / rowsPerBar + 1));
      continue;
    }
    const std::string original(token);
    MelodyStep step;
    if (token[0] == 'r' || token[0] == '_') {
      step.kind = token[0] == 'r' ? MelodyStep::Kind::Release : MelodyStep::Kind::Hold;
      token.remove_prefix(1);
    } else {
      const auto pc = ReadPitchClass(token);
      if (!pc || token.empty() || token[0] < '0' || token[0] > '8') Fail(section, "\"" + original + "\" is not a note");
      step.kind = MelodyStep::Kind::Note;
      // The octave digit counts from C, so "C4" becomes 12 * 5 + 0 = 60 and "A4" becomes 69.
      step.pitch = 12 * (token[0] - '0' + 1) + *pc;
      // "B#" and "Cb" cross the octave; the letter's octave is meant.
      if (original.size() > 1 && original[0] == 'C' && original[1] == 'b') step.pitch += 12;
      if (original.size() > 1 && original[0] == 'B' && original[1] == '#') step.pitch -= 12;
      token.remove_prefix(1);
    }
    // The digits after ':' are read greedily; ":0" or a bare ':' fails.
    if (!token.empty() && token[0] == ':') {
      token.remove_prefix(1);
      int length = 0;
      while (!token.empty() && token[0] >= '0' && token[0] <= '9') {
        length = length * 10 + (token[0] - '0');
        token.remove_prefix(1);
      }
      if (length <= 0) Fail(section, "\"" + original + "\" has no length");
      step.length = length;
    }
    // Every character left after the length must be a known mark; several marks may be combined,
    // as in "G4:4~!".
    for (char mark : token) {
      switch (mark) {
        case '~': step.vibrato = true; break;
        case '^': step.slide = true; break;
        case '!': step.accent = true; break;
        case ',': step.soft = true; break;
        case 'v': step.fade = true; break;
        case '\\': step.fall = true; break;
        case '&': step.trill = true; break;
        case '*': step.colour = true; break;
        default: Fail(section, "\"" + original + "\" has an unknown mark");
      }
    }
    rows += step.length;
    steps.push_back(step);
  }
  // The total is compared with the section's rows, so a melody cannot run past or stop short of
  // its chords.
  if (rows != sectionRows) {
    Fail(section,
         "a melody must last " + std::to_string(sectionRows) + " rows, this one lasts " + std::to_string(rows));
  }
  return steps;
}

// Inverse of the melody note names for display in messages, using sharps only; 60 gives "C4" and
// 70 gives "A#4".
std::string PitchName(Pitch pitch) {
  static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};
  return std::string(kNames[static_cast<std::size_t>(pitch % 12)]) + std::to_string(pitch / 12 - 1);
}

// The channels a song needs, from the parts its sections play.
struct ChannelPlan {
  // The channel number of a role is its index here; a role not in the list has no channel.
  std::vector<Role> roles;  // One per channel.
  int of(Role role) const {
    const auto at = std::find(roles.begin(), roles.end(), role);
    return at == roles.end() ? -1 : static_cast<int>(at - roles.begin());
  }
};

// Channels are added in a fixed order (drums, bass, pad voices, arpeggio, lead, echo, counter
// melody), and a role gets one only when some groove, fill or section uses it.
ChannelPlan PlanChannels(const Song& song) {
  // `member` is a pointer to a Groove string member; the line counts as used when it is non-empty
  // in any groove or any fill.
  const auto anyLine = [&](auto member) {
    const auto has = [&](const Groove& g) { return !(g.*member).empty(); };
    return std::any_of(song.grooves.begin(), song.grooves.end(), has) ||
           std::any_of(song.fills.begin(), song.fills.end(), has);
  };
  const auto anySection = [&](auto test) { return std::any_of(song.sections.begin(), song.sections.end(), test); };
  ChannelPlan plan;
  if (anyLine(&Groove::kick)) plan.roles.push_back(Role::Kick);
  if (anyLine(&Groove::snare)) plan.roles.push_back(Role::Snare);
  if (anyLine(&Groove::hat)) plan.roles.push_back(Role::ClosedHat);
  // The crash channel also carries the toms from the perc line, and is added when any section asks
  // for a crash at its start even if no perc line exists.
  if (anyLine(&Groove::perc) || anySection([](const Section& s) { return s.crash; })) plan.roles.push_back(Role::Crash);
  if (anyLine(&Groove::extra)) plan.roles.push_back(Role::Rim);
  if (anySection([](const Section& s) { return s.bass >= 0; })) plan.roles.push_back(Role::Bass);
  if (anySection([](const Section& s) { return s.pad >= 0; }))
    plan.roles.insert(plan.roles.end(), static_cast<std::size_t>(song.padVoices), Role::Pad);
  if (anySection([](const Section& s) { return s.arp >= 0; })) plan.roles.push_back(Role::Arp);
  if (anySection([](const Section& s) { return !s.lead.empty(); })) {
    plan.roles.push_back(Role::Lead);
    // The echo gets a channel only alongside a lead and only when the delay is positive.
    if (song.echoDelay > 0) plan.roles.push_back(Role::Echo);
  }
  if (anySection([](const Section& s) { return !s.counter.empty(); })) plan.roles.push_back(Role::Counter);
  return plan;
}

// A small deterministic hash, so velocities wander the same way on every run.
int Wander(int row, int channel, int amount) {
  // The result lies between -amount and +amount and depends only on row and channel, so the same
  // song always gets the same offsets.
  if (amount <= 0) return 0;
  std::uint32_t h = static_cast<std::uint32_t>(row) * 2654435761u ^ static_cast<std::uint32_t>(channel + 1) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<int>(h % static_cast<std::uint32_t>(2 * amount + 1)) - amount;
}

// Holds the grid for the whole song and writes notes, releases and effects into it by row and
// channel.
class Timeline {
 public:
  Timeline(const Song& song, const ChannelPlan& plan, int rows)
      : song_(song), plan_(plan), grid_(rows, static_cast<int>(plan.roles.size())) {
    int number = 1;
    for (std::size_t r = 0; r < kRoleCount; ++r) {
      // Instrument numbers are handed out from 1 in role order to every role whose instrument has
      // a name; an unnamed one gets 0, meaning no sound. Compose appends the synthesised
      // instruments in that same order, which keeps these numbers valid.
      instrumentOf_[r] = song.instruments[r].name[0] != '\0' ? number++ : 0;
    }
  }

  Cell& at(int row, int channel) { return grid_.at(row, channel); }
  int rows() const { return grid_.rows; }
  int channels() const { return grid_.channels; }
  int channelOf(Role role) const { return plan_.of(role); }
  int instrumentOf(Role role) const { return instrumentOf_[static_cast<std::size_t>(role)]; }

  // Fails when the role has no instrument, so a groove or part that plays an unvoiced role stops
  // composition instead of writing a silent note.
  void play(int row, int channel, Role role, Pitch pitch, int velocity, int section) {
    const int instrument = instrumentOf_[static_cast<std::size_t>(role)];
    if (instrument == 0) Fail(section, std::string("the song plays the ") + NameOf(role) + " but gives it no sound");
    Cell& cell = at(row, channel);
    // XM notes count from 1 at C-0, so subtracting 11 turns pitch 60 into note 49, C-4; pitches
    // beyond the tracker's range are clamped.
    cell.note = static_cast<std::uint8_t>(std::clamp(pitch - 11, 1, 96));
    cell.instrument = static_cast<std::uint8_t>(instrument);
    setVolume(cell, role, velocity);
  }
  // The section being written plays its notes at this share of their volume.
  void setLevel(int percent) { level_ = percent; }
  void setVolume(Cell& cell, Role role, int velocity) const {
    // Velocity is scaled by the section level in percent and by the role's mix, with 64 as unity;
    // velocity 56 at level 100 and mix 64 gives (3584 + 32) / 64 = 56, and the result is kept
    // between 1 and 64.
    const int volume = (velocity * level_ / 100 * song_.mix[static_cast<std::size_t>(role)] + 32) / 64;
    cell.volume = static_cast<std::uint8_t>(kVolumeColumnSet + std::clamp(volume, 1, 64));
  }
  void release(int row, int channel) {
    Cell& cell = at(row, channel);
    // A note already in the cell wins, so a release never erases a note written at the same row.
    if (cell.note == 0) cell.note = kNoteOff;
  }
  void effect(int row, int channel, std::uint8_t e, std::uint8_t param) {
    Cell& cell = at(row, channel);
    cell.effect = e;
    cell.param = param;
  }
  void effect(int row, int channel, Effect e, std::uint8_t param) {
    effect(row, channel, static_cast<std::uint8_t>(e), param);
  }
  // A cell counts as free only when both the effect number and its parameter are zero.
  bool effectFree(int row, int channel) { return at(row, channel).effect == 0 && at(row, channel).param == 0; }
  // Puts an effect that acts on the whole song (speed, global volume) into a
  // free effect column of the row.
  void songEffect(int row, std::uint8_t e, std::uint8_t param, const char* what) {
    // The search runs from the last channel down, so song-wide effects land on the melodic
    // channels first and leave the drum columns alone where possible.
    for (int c = channels() - 1; c >= 0; --c) {
      if (effectFree(row, c)) {
        effect(row, c, e, param);
        return;
      }
    }
    throw std::invalid_argument(std::string("row ") + std::to_string(row) + " has no free effect column for the " +
                                what);
  }

  // Copies `count` rows starting at `first`; the caller keeps the range inside the grid.
  Pattern slice(int first, int count) const {
    Pattern pattern(count, grid_.channels);
    for (int r = 0; r < count; ++r) {
      for (int c = 0; c < grid_.channels; ++c) pattern.at(r, c) = grid_.at(first + r, c);
    }
    return pattern;
  }

 private:
  // Only references are kept, so the song and the channel plan must outlive the Timeline.
  const Song& song_;
  const ChannelPlan& plan_;
  Pattern grid_;
  std::array<int, kRoleCount> instrumentOf_{};
  int level_ = 100;
};

// Where a section lies in the song and what it plays over.
struct Span {
  int index = 0;
  int base = 0;  // First row in the whole song.
  int rows = 0;
  const Section* section = nullptr;
  std::vector<Chord> chords;  // One per row.
};

// 'X' and 'S' are loud hits, 'g' and 's' quiet ones, and every other character plays at a medium
// velocity.
int DrumVelocity(char c) {
  switch (c) {
    case 'X':
    case 'S': return 64;
    case 'g':
    case 's': return 28;
    default: return 54;
  }
}

// Lines repeat by row, so a 16-step line plays again from its start at row 16; an empty line never
// plays.
char Step(std::string_view line, int row) {
  return line.empty() ? '.' : line[static_cast<std::size_t>(row) % line.size()];
}

// A section with a negative groove index writes no drums; within the section each line of the
// groove is stepped by row.
void WriteDrums(Timeline& t, const Song& song, const Span& span) {
  const Section& section = *span.section;
  if (section.groove < 0) return;
  const int kickCh = t.channelOf(Role::Kick), snareCh = t.channelOf(Role::Snare), hatCh = t.channelOf(Role::ClosedHat);
  const int percCh = t.channelOf(Role::Crash), extraCh = t.channelOf(Role::Rim);
  const int lastBar = span.rows - song.rowsPerBar;
  int hatHits = 0;
  for (int r = 0; r < span.rows; ++r) {
    // With a fill set, the last bar of the section takes its lines from the fill, counted from
    // that bar's first row.
    const bool inFill = section.fill >= 0 && r >= lastBar;
    const Groove& groove = inFill ? song.fills.at(static_cast<std::size_t>(section.fill))
                                  : song.grooves.at(static_cast<std::size_t>(section.groove));
    const int local = inFill ? r - lastBar : r;
    const int row = span.base + r;
    const auto velocity = [&](char c, int channel) { return DrumVelocity(c) + Wander(row, channel, song.humanize); };
    if (const char c = Step(groove.kick, local); c != '.')
      t.play(row, kickCh, Role::Kick, 60, velocity(c, kickCh), span.index);
    if (const char c = Step(groove.snare, local); c != '.') {
      t.play(row, snareCh, c == 'c' ? Role::Clap : Role::Snare, 60, velocity(c, snareCh), span.index);
      if (c == 'r') t.effect(row, snareCh, Effect::Extended, kRoll);
    }
    if (const char c = Step(groove.hat, local); c != '.') {
      t.play(row, hatCh, c == 'o' ? Role::OpenHat : Role::ClosedHat, 60, velocity(c, hatCh), span.index);
      // Hat panning is on when its first value is non-zero; successive hat hits in the section
      // then alternate between the two pan positions.
      if (song.hatPanning[0] != 0)
        t.effect(row, hatCh, Effect::SetPanning, song.hatPanning[static_cast<std::size_t>(hatHits % 2)]);
      ++hatHits;
    }
    if (const char c = Step(groove.perc, local); c != '.') {
      if (c == 'C') t.play(row, percCh, Role::Crash, 60, 60, span.index);
      if (c == 'h' || c == 't' || c == 'l')
        t.play(row, percCh, Role::Tom, c == 'h' ? 65 : c == 't' ? 60 : 55, velocity('x', percCh), span.index);
    }
    if (const char c = Step(groove.extra, local); c != '.') {
      t.play(row, extraCh, c == 'k' ? Role::Rim : Role::Shaker, 60, velocity(c, extraCh), span.index);
    }
  }
  // The crash at a section's start is written only when the perc line left the first row empty.
  if (section.crash && t.at(span.base, percCh).note == 0) t.play(span.base, percCh, Role::Crash, 60, 60, span.index);
}

// Dim and augmented chords move the fifth; every other chord uses the perfect fifth.
int Fifth(const Chord& c) { return c.has(6) ? 6 : c.has(8) ? 8 : 7; }
// Minor, major and sus4 thirds come from the chord; a chord holding none of them falls back to the
// second, as in sus2.
int Third(const Chord& c) { return c.has(3) ? 3 : c.has(4) ? 4 : c.has(5) ? 5 : 2; }
int Seventh(const Chord& c) { return c.has(11) ? 11 : 10; }

// Steps the section's bass figure row by row and places each note relative to that row's chord
// bass at or above bassLow; `nextChord` is the first chord of the section that follows.
void WriteBass(Timeline& t, const Song& song, const Span& span, const Chord& nextChord) {
  const Section& section = *span.section;
  const int channel = t.channelOf(Role::Bass);
  // Without a bass figure the channel is only released at the section start, which stops a note
  // held over from the previous section.
  if (section.bass < 0) {
    if (channel >= 0) t.release(span.base, channel);
    return;
  }
  const std::string& figure = song.bassFigures.at(static_cast<std::size_t>(section.bass));
  // A beat is a quarter bar, at least one row; notes on a beat are played louder.
  const int beat = std::max(1, song.rowsPerBar / 4);
  for (int r = 0; r < span.rows; ++r) {
    const Chord& chord = span.chords[static_cast<std::size_t>(r)];
    const Pitch root = PlaceAbove(chord.bass, song.bassLow);
    const char c = Step(figure, r);
    const int row = span.base + r;
    const int velocity = (r % beat == 0 ? 63 : 54) + Wander(row, channel, song.humanize / 2);
    Pitch pitch = 0;
    switch (c) {
      case 'R':
      case 'r':
      case 'p': pitch = root; break;
      case 'O':
      case 'o': pitch = root + 12; break;
      case '5':
      case 'f': pitch = root + Fifth(chord); break;
      case '3': pitch = root + Third(chord); break;
      case '7': pitch = root + Seventh(chord); break;
      case 'N': {
        // The note a semitone below the next chord's bass, wherever the next bar starts.
        const int nextRow = (r / song.rowsPerBar + 1) * song.rowsPerBar;
        // The next bar's first row is found by rounding down to the bar and adding one bar; with
        // 16 rows per bar, row 5 looks at row 16, and past the section end the following section's
        // first chord is used.
        const Chord& next = nextRow < span.rows ? span.chords[static_cast<std::size_t>(nextRow)] : nextChord;
        pitch = PlaceAbove(next.bass, song.bassLow) - 1;
        break;
      }
      case '-': t.release(row, channel); continue;
      case '.': continue;
      default: Fail(span.index, std::string("bass figure has an unknown step '") + c + "'");
    }
    t.play(row, channel, Role::Bass, pitch, velocity, span.index);
    // Lower-case 'r', 'o' and 'f' glide to their pitch while the upper-case forms and '5' restart
    // the note.
    if (c == 'r' || c == 'o' || c == 'f') {
      // Without the instrument number the note glides instead of restarting.
      t.at(row, channel).instrument = 0;
      t.effect(row, channel, Effect::TonePorta, kBassGlide);
    } else if (c == 'p') {
      // 'p' plays the root but starts the sample part way in for a harder attack.
      t.effect(row, channel, kSampleOffset, kPunchOffset);
    }
  }
}

// Pad notes near the previous voicing (or near the centre at first), so
// chord changes move each voice as little as possible.
std::vector<Pitch> Voice(const Chord& chord, const std::vector<Pitch>& previous, int center, int voices) {
  // Collects the chord's pitch classes, trims or doubles them to the voice count, then tries
  // twelve successive lowest positions and keeps the voicing nearest the previous one.
  std::vector<int> classes;
  for (int interval : chord.intervals) classes.push_back((chord.root + interval) % 12);
  // The bass has the root; with fewer voices than tones the fifth goes next.
  if (static_cast<int>(classes.size()) > voices) classes.erase(classes.begin());
  if (static_cast<int>(classes.size()) > voices && classes.size() > 2) classes.erase(classes.begin() + 1);
  if (static_cast<int>(classes.size()) > voices) classes.resize(static_cast<std::size_t>(voices));
  // With more voices than tones the list repeats from its start, so a triad on four voices doubles
  // its first tone.
  for (std::size_t i = 0; static_cast<int>(classes.size()) < voices; ++i) classes.push_back(classes[i]);
  std::vector<Pitch> best;
  int bestScore = 1 << 30;
  // Twelve starting pitches cover every octave placement of the tones around the centre.
  for (Pitch low = center - 9; low <= center + 2; ++low) {
    std::vector<Pitch> voicing;
    for (int pc : classes) voicing.push_back(PlaceAbove(pc, low));
    std::sort(voicing.begin(), voicing.end());
    // Doubled tones an octave apart rather than in unison.
    for (std::size_t i = 1; i < voicing.size(); ++i) {
      // After sorting, a voice that is not above the one below is lifted an octave over it.
      if (voicing[i] <= voicing[i - 1]) voicing[i] = voicing[i - 1] + 12;
    }
    int score = 0;
    for (std::size_t i = 0; i < voicing.size(); ++i) {
      // Voices are compared by index with the previous voicing; with no previous voicing each is
      // scored by its distance from the centre.
      score += previous.empty() ? std::abs(voicing[i] - center) : std::abs(voicing[i] - previous[i]);
    }
    // The strict comparison keeps the first, lowest placement among equal scores.
    if (score < bestScore) {
      bestScore = score;
      best = voicing;
    }
  }
  return best;
}

// The bass note is not compared, so "C" and "C/E" count as the same chord and a pad does not
// restrike between them.
bool SameChord(const Chord& a, const Chord& b) { return a.root == b.root && a.intervals == b.intervals; }

// `voicing` carries the last pad voicing between calls, so chord changes across section borders
// are voiced smoothly too; 'x' strikes, '-' releases, and '.' holds.
void WritePad(Timeline& t, const Song& song, const Span& span, std::vector<Pitch>& voicing) {
  const Section& section = *span.section;
  const int first = t.channelOf(Role::Pad);
  if (section.pad < 0) {
    for (int v = 0; first >= 0 && v < song.padVoices; ++v) t.release(span.base, first + v);
    return;
  }
  const std::string& rhythm = song.padRhythms.at(static_cast<std::size_t>(section.pad));
  bool sounding = false;
  int sinceNote = 0;
  for (int r = 0; r < span.rows; ++r) {
    const int row = span.base + r;
    const char c = Step(rhythm, r);
    // A new chord under a held pad ('.') is voiced and struck as if written 'x'.
    const bool newChord =
        r > 0 && !SameChord(span.chords[static_cast<std::size_t>(r)], span.chords[static_cast<std::size_t>(r - 1)]);
    if (c == '-') {
      for (int v = 0; v < song.padVoices; ++v) t.release(row, first + v);
      sounding = false;
    } else if (c == 'x' || (c == '.' && sounding && newChord)) {
      const std::vector<Pitch> next =
          Voice(span.chords[static_cast<std::size_t>(r)], voicing, song.padCenter, song.padVoices);
      for (int v = 0; v < song.padVoices; ++v) {
        const std::size_t i = static_cast<std::size_t>(v);
        // A held voice that the new chord keeps goes on sounding.
        if (c == '.' && i < voicing.size() && next[i] == voicing[i]) continue;
        // Every new voice is panned as it is struck.
        const int channel = first + v;
        t.play(row, channel, Role::Pad, next[i], song.padMotion == PadMotion::Swell ? 26 : 56, span.index);
        // Voices spread evenly from left to right.
        const int pan = 0x50 + (song.padVoices > 1 ? v * 0x60 / (song.padVoices - 1) : 0x30);
        t.effect(row, channel, Effect::SetPanning, static_cast<std::uint8_t>(pan));
      }
      voicing = next;
      sounding = true;
      sinceNote = 0;
      continue;
    }
    // Counts the rows since the last strike, which drives the swell's timing.
    ++sinceNote;
    if (!sounding) continue;
    for (int v = 0; v < song.padVoices; ++v) {
      const int channel = first + v;
      // Motion effects go only into free effect columns, so a pan written at the strike is never
      // overwritten.
      if (!t.effectFree(row, channel)) continue;
      switch (song.padMotion) {
        case PadMotion::Hold: break;
        case PadMotion::Swell:
          // The chord swells in, then breathes: a unit up, a unit down, in
          // turns of four rows, each voice a beat behind the one below.
          if (sinceNote <= 6) {
            t.effect(row, channel, Effect::VolumeSlide, kSwellUp);
          } else {
            // The voice index shifts the phase by four rows, so neighbouring voices move in
            // opposite directions at the same time.
            const bool up = ((sinceNote + 4 * v) / 4) % 2 == 0;
            t.effect(row, channel, Effect::Extended, up ? kFineUp : kFineDown);
          }
          break;
        case PadMotion::Tremolo: t.effect(row, channel, kTremolo, kPadTremolo); break;
        case PadMotion::Drift: {
          // Each voice slides one way in one bar and back in the next, with neighbouring voices
          // opposed.
          const bool right = ((row / song.rowsPerBar) + v) % 2 == 0;
          t.effect(row, channel, kPanningSlide, right ? 0x10 : 0x01);
          break;
        }
      }
    }
  }
}

// Digits play single chord tones counted up from arpLow, 'a' plays the root with the tracker's
// arpeggio effect, '.' keeps that effect running, and '-' releases.
void WriteArp(Timeline& t, const Song& song, const Span& span) {
  const Section& section = *span.section;
  const int channel = t.channelOf(Role::Arp);
  if (section.arp < 0) {
    if (channel >= 0) t.release(span.base, channel);
    return;
  }
  const std::string& pattern = song.arpeggios.at(static_cast<std::size_t>(section.arp));
  bool effectHeld = false;
  for (int r = 0; r < span.rows; ++r) {
    const int row = span.base + r;
    const Chord& chord = span.chords[static_cast<std::size_t>(r)];
    const char c = Step(pattern, r);
    const bool newChord = r > 0 && !SameChord(chord, span.chords[static_cast<std::size_t>(r - 1)]);
    if (c >= '0' && c <= '9') {
      std::vector<Pitch> tones;
      // Walks up from arpLow collecting chord tones until the digit has an entry; over C major
      // from 48, digit 2 collects 48, 52 and 55 and plays 55.
      for (Pitch p = song.arpLow; tones.size() <= static_cast<std::size_t>(c - '0'); ++p) {
        for (int interval : chord.intervals) {
          if ((chord.root + interval) % 12 == ((p % 12) + 12) % 12) {
            tones.push_back(p);
            break;
          }
        }
      }
      t.play(row, channel, Role::Arp, tones.back(), (r % 2 == 0 ? 58 : 44) + Wander(row, channel, song.humanize / 2),
             span.index);
      effectHeld = false;
    } else if (c == 'a' || (c == '.' && effectHeld)) {
      // Under a held effect the root is restruck only when the chord changes, so its new tones are
      // heard.
      if (c == 'a' || newChord) t.play(row, channel, Role::Arp, PlaceAbove(chord.root, song.arpLow), 56, span.index);
      const int second = chord.intervals[1] % 12;
      const int third = chord.intervals[2] % 12;
      // The effect takes the chord's second and third intervals as two nibbles; C major gives
      // 0x47. Every quality in the table has at least three intervals.
      t.effect(row, channel, Effect::Arpeggio, static_cast<std::uint8_t>(second << 4 | third));
      effectHeld = true;
    } else if (c == '-') {
      t.release(row, channel);
      effectHeld = false;
    } else if (c != '.') {
      Fail(span.index, std::string("arpeggio has an unknown step '") + c + "'");
    }
  }
}

// A note rubs against a chord when it is no chord tone but lies a semitone
// above one (the "avoid notes": the fourth over a major chord, the minor
// ninth); held longer than a beat such a note sounds like a wrong note.
bool Rubs(Pitch pitch, const Chord& chord) {
  // The chord's bass counts as a chord tone, so a slash bass never makes a melody note rub.
  const auto tone = [&](int pc) {
    return pc == chord.bass || std::any_of(chord.intervals.begin(), chord.intervals.end(),
                                           [&](int i) { return (chord.root + i) % 12 == pc; });
  };
  const int pc = pitch % 12;
  // F over C major rubs, since F is no chord tone but E, a semitone below, is; G over C major does
  // not.
  return !tone(pc) && tone((pc + 11) % 12);
}

// Checks the rows a melody note sounds, from `from` up to `to`, against each row's chord.
void CheckHarmony(const Song& song, const Span& span, Role role, Pitch pitch, int from, int to) {
  const int beat = std::max(1, song.rowsPerBar / 4);
  int run = 0;
  for (int r = from; r < to && r < span.rows; ++r) {
    const Chord& chord = span.chords[static_cast<std::size_t>(r)];
    run = Rubs(pitch, chord) ? run + 1 : 0;
    // The run restarts on every row where the note fits, so only a clash longer than a beat
    // without a break fails; with 16 rows per bar the fifth rubbing row in a row fails.
    if (run > beat) {
      Fail(span.index, std::string("the ") + NameOf(role) + "'s " + PitchName(pitch) + " in bar " +
                           std::to_string(r / song.rowsPerBar + 1) +
                           " rubs against its chord for longer than a beat; "
                           "mark it '*' if the colour is meant");
    }
  }
}

// Writes one melody part into its role's channel; an empty text releases the channel at the
// section start instead.
void WriteMelody(Timeline& t, const Song& song, const Span& span, const std::string& text, Role role) {
  const int channel = t.channelOf(role);
  if (text.empty()) {
    if (channel >= 0) t.release(span.base, channel);
    return;
  }
  const std::vector<MelodyStep> steps = ParseMelody(text, span.rows, song.rowsPerBar, span.index);
  int r = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const MelodyStep& step = steps[i];
    const int row = span.base + r;
    if (step.kind == MelodyStep::Kind::Release) t.release(row, channel);
    if (step.kind == MelodyStep::Kind::Note) {
      // The note sounds on through the holds that follow it.
      int sounding = step.length;
      for (std::size_t j = i + 1; j < steps.size() && steps[j].kind == MelodyStep::Kind::Hold; ++j)
        sounding += steps[j].length;
      // The harmony check covers the note and the holds after it, so a note held into a clashing
      // chord is also caught.
      if (!step.colour) CheckHarmony(song, span, role, step.pitch, r, r + sounding);
      // Accent wins over soft when both marks are set.
      const int velocity = step.accent ? 64 : step.soft ? 38 : 56;
      t.play(row, channel, role, step.pitch, velocity, span.index);
      if (step.slide) {
        // Without the instrument number the note glides instead of restarting.
        t.at(row, channel).instrument = 0;
        t.effect(row, channel, Effect::TonePorta, kSlideSpeed);
        // On the row after the start the tone portamento continues with a zero parameter, which in
        // XM reuses the last slide speed.
        if (step.length > 1) t.effect(row + 1, channel, Effect::TonePorta, 0);
      }
      // The rows the note is held get at most one effect each, in this order of preference: trill
      // on every row, fall on the last two, vibrato or fade from the third row on.
      for (int k = 1; k < step.length; ++k) {
        if (!t.effectFree(row + k, channel)) continue;
        if (step.trill)
          t.effect(row + k, channel, Effect::Arpeggio, kOctaveTrill);
        else if (step.fall && k >= step.length - 2)
          t.effect(row + k, channel, Effect::PortaDown, kFall);
        else if (step.vibrato && k >= 2)
          t.effect(row + k, channel, Effect::Vibrato, song.leadVibrato);
        else if (step.fade && k >= 2)
          t.effect(row + k, channel, Effect::VolumeSlide, kFade);
      }
    }
    r += step.length;
  }
}

// The echo repeats the lead a few rows later, quieter, from the other side.
void WriteEcho(Timeline& t, const Song& song) {
  // Nothing happens unless the plan gave both the lead and the echo a channel.
  const int lead = t.channelOf(Role::Lead), echo = t.channelOf(Role::Echo);
  if (lead < 0 || echo < 0) return;
  if (t.instrumentOf(Role::Echo) == 0)
    throw std::invalid_argument("the song echoes its lead but gives the echo no sound");
  // Rows before the delay are left as they are; every later echo cell becomes a copy of the lead
  // cell `echoDelay` rows earlier, effects included.
  for (int row = t.rows() - 1; row >= song.echoDelay; --row) {
    const Cell& source = t.at(row - song.echoDelay, lead);
    Cell& cell = t.at(row, echo);
    cell = source;
    // The lead's instrument is swapped for the echo's own wherever the lead strikes a note.
    if (source.instrument != 0) cell.instrument = static_cast<std::uint8_t>(t.instrumentOf(Role::Echo));
    if (source.volume != 0) {
      // The echo volume is the lead volume scaled by echoVolume in percent, at least 1; volume 56
      // at 50 percent gives 28.
      cell.volume = static_cast<std::uint8_t>(kVolumeColumnSet +
                                              std::max(1, (source.volume - kVolumeColumnSet) * song.echoVolume / 100));
    }
  }
}

// Swing delays notes on the off rows: starting at half of swingEvery and then every swingEvery
// rows.
void ApplySwing(Timeline& t, const Song& song) {
  if (song.swing == 0) return;
  for (int row = song.swingEvery / 2; row < t.rows(); row += song.swingEvery) {
    for (int c = 0; c < t.channels(); ++c) {
      Cell& cell = t.at(row, c);
      if (cell.note != 0 && cell.note != kNoteOff && t.effectFree(row, c)) {
        // The extended command with D in its high nibble is the XM note delay, here by `swing`
        // ticks; a cell with a note-off or a used effect column is left alone.
        t.effect(row, c, Effect::Extended, static_cast<std::uint8_t>(0xD0 | song.swing));
      }
    }
  }
}

// Shuffle writes a speed change on every row, alternating between the two shuffle values with even
// rows first.
void ApplyShuffle(Timeline& t, const Song& song) {
  if (song.shuffle[0] == 0) return;
  for (int row = 0; row < t.rows(); ++row) {
    // Each row must still have a free effect column; otherwise songEffect throws.
    t.songEffect(row, kSetSpeed, static_cast<std::uint8_t>(song.shuffle[static_cast<std::size_t>(row % 2)]), "shuffle");
  }
}

}  // namespace

// Relies on all drum roles preceding Shaker's value in Role.
bool IsDrum(Role role) { return role <= Role::Shaker; }

// The same channel plan Compose uses, so callers see the channel order of the written module.
std::vector<Role> ChannelRoles(const Song& song) { return PlanChannels(song).roles; }

// Validates the song, lays out the sections end to end, writes every part into one timeline,
// applies the song-wide passes and then cuts the result into patterns.
Module Compose(const Song& song) {
  if (song.rowsPerBar < 4 || song.rowsPerBar > 32) throw std::invalid_argument("a bar holds 4 to 32 rows");
  if (song.padVoices < 1 || song.padVoices > 4) throw std::invalid_argument("the pad takes 1 to 4 channels");
  if (song.patternRows % song.rowsPerBar != 0 || song.patternRows > kMaxPatternRows) {
    throw std::invalid_argument("a pattern holds whole bars and at most 256 rows");
  }
  const ChannelPlan plan = PlanChannels(song);
  // The channel count of the plan goes straight into the module, so it must already be even.
  if (plan.roles.size() % 2 != 0) {
    throw std::invalid_argument("the song plays on " + std::to_string(plan.roles.size()) +
                                " channels; FastTracker 2 takes an even count");
  }
  std::vector<Span> spans;
  int rows = 0;
  // A section's length in rows comes from its chords, and each section starts where the previous
  // one ends.
  for (std::size_t s = 0; s < song.sections.size(); ++s) {
    Span span;
    span.index = static_cast<int>(s);
    span.base = rows;
    span.section = &song.sections[s];
    span.chords = ParseChords(song.sections[s].chords, song.rowsPerBar, span.index);
    span.rows = static_cast<int>(span.chords.size());
    rows += span.rows;
    spans.push_back(std::move(span));
  }
  if (spans.empty()) throw std::invalid_argument("the song has no sections");
  // The grid is allocated only after every section's chords parse, since its row count is their
  // total.
  Timeline timeline(song, plan, rows);
  // One voicing is shared by all sections so the pad voice-leads across section borders.
  std::vector<Pitch> voicing;
  for (std::size_t s = 0; s < spans.size(); ++s) {
    const Span& span = spans[s];
    // The last section's following chord is the first chord of the loop section, matching what
    // plays after the song restarts.
    const std::size_t next = s + 1 < spans.size() ? s + 1 : static_cast<std::size_t>(song.loopSection);
    timeline.setLevel(std::clamp(span.section->level, 10, 100));
    WriteDrums(timeline, song, span);
    WriteBass(timeline, song, span, spans[next].chords.front());
    WritePad(timeline, song, span, voicing);
    WriteArp(timeline, song, span);
    WriteMelody(timeline, song, span, span.section->lead, Role::Lead);
    WriteMelody(timeline, song, span, span.section->counter, Role::Counter);
  }
  // These passes run after every section is written: the echo needs the complete lead, and swing,
  // shuffle and global volume only use effect columns still left free.
  WriteEcho(timeline, song);
  ApplySwing(timeline, song);
  ApplyShuffle(timeline, song);
  // Shuffle already takes a column on every row, so row 0 needs one more free column for the
  // global volume.
  timeline.songEffect(0, static_cast<std::uint8_t>(Effect::SetGlobalVolume),
                      static_cast<std::uint8_t>(song.globalVolume), "global volume");

  Module module;
  module.name = song.title;
  module.trackerName = kTrackerName;
  module.channels = timeline.channels();
  // With shuffle on, the module starts at the first shuffle speed, which row 0 also sets.
  module.speed = song.shuffle[0] != 0 ? song.shuffle[0] : song.speed;
  module.tempo = song.tempo;
  // A section longer than the song's pattern length is written as several
  // patterns, as a tracker musician would; patterns that come out the same
  // are stored once.
  std::vector<std::pair<int, int>> pieces;  // First row and row count.
  // Each section is cut at multiples of patternRows; a 96-row section with 64-row patterns gives
  // pieces of 64 and 32 rows.
  for (const Span& span : spans) {
    for (int first = 0; first < span.rows; first += song.patternRows) {
      pieces.emplace_back(span.base + first, std::min(song.patternRows, span.rows - first));
    }
    // Subtracting the loop section's own piece count gives the position of its first piece; for a
    // section of two pieces that has just brought the total to five, the restart position is 3.
    if (span.index == song.loopSection)
      module.restartPosition = static_cast<int>(pieces.size()) - (span.rows + song.patternRows - 1) / song.patternRows;
  }
  // Pieces are compared on row count and every cell, and an identical earlier pattern is reused
  // through the order list.
  for (const auto& [first, count] : pieces) {
    Pattern pattern = timeline.slice(first, count);
    const auto same = std::find_if(module.patterns.begin(), module.patterns.end(), [&](const Pattern& p) {
      return p.rows == pattern.rows && p.cells == pattern.cells;
    });
    if (same == module.patterns.end()) {
      // Order entries are single bytes holding pattern indices.
      module.orders.push_back(static_cast<std::uint8_t>(module.patterns.size()));
      module.patterns.push_back(std::move(pattern));
    } else {
      module.orders.push_back(static_cast<std::uint8_t>(same - module.patterns.begin()));
    }
  }
  // Instruments are added in role order and only when named, giving the same numbering as the
  // Timeline constructor.
  for (const InstrumentSpec& design : song.instruments) {
    if (design.name[0] != '\0') module.instruments.push_back(Synthesise(design));
  }
  return module;
}

}  // namespace songgen
