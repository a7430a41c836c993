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

constexpr int kRowsPerBar = 16;
constexpr int kRowsPerSection = 64;

// The channel of each part; the pad takes three neighbouring channels.
enum Channel : int { kKickCh, kSnareCh, kHatCh, kPercCh, kBassCh, kPadCh, kArpCh = kPadCh + 3, kLeadCh, kEchoCh, kCounterCh, kChannelCount };
constexpr std::array<std::uint8_t, 3> kPadPanning = {0x58, 0x80, 0xA8};

// Effect parameters of the melody marks.
constexpr std::uint8_t kSlideSpeed = 0x0C;
constexpr std::uint8_t kVibrato = 0x54;
constexpr std::uint8_t kFade = 0x01;
constexpr std::uint8_t kRoll = 0x92;  // Retrigger every second tick.

// Middle-C based note numbers (60 is C-4), as in the melody strings.
using Pitch = int;

struct Chord {
  int root = 0;  // Pitch class.
  int bass = 0;  // Pitch class of the bass note; the root unless written "C/E".
  std::vector<int> intervals;

  bool has(int interval) const { return std::find(intervals.begin(), intervals.end(), interval) != intervals.end(); }
};

struct Quality {
  std::string_view suffix;
  std::vector<int> intervals;
};

// Longest suffixes first, so "maj7" is not read as "m".
const std::vector<Quality>& Qualities() {
  static const std::vector<Quality> table = {
      {"maj7", {0, 4, 7, 11}}, {"add9", {0, 4, 7, 14}}, {"sus4", {0, 5, 7}}, {"sus2", {0, 2, 7}},
      {"dim", {0, 3, 6}},      {"aug", {0, 4, 8}},      {"m7", {0, 3, 7, 10}}, {"m9", {0, 3, 7, 10, 14}},
      {"m6", {0, 3, 7, 9}},    {"7", {0, 4, 7, 10}},    {"6", {0, 4, 7, 9}},  {"9", {0, 4, 7, 10, 14}},
      {"m", {0, 3, 7}},        {"", {0, 4, 7}},
  };
  return table;
}

[[noreturn]] void Fail(int section, const std::string& what) {
  throw std::invalid_argument("section " + std::to_string(section + 1) + ": " + what);
}

// Reads "C", "F#", "Bb" from the front of `text`; returns the pitch class.
std::optional<int> ReadPitchClass(std::string_view& text) {
  static constexpr std::array<int, 7> kLetters = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
  int pc = kLetters[static_cast<std::size_t>(text[0] - 'A')];
  text.remove_prefix(1);
  if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
    pc += text[0] == '#' ? 1 : -1;
    text.remove_prefix(1);
  }
  return (pc + 12) % 12;
}

Chord ParseChord(std::string_view token, int section) {
  std::string_view rest = token;
  const auto root = ReadPitchClass(rest);
  if (!root) Fail(section, "\"" + std::string(token) + "\" is not a chord");
  Chord chord;
  chord.root = *root;
  chord.bass = *root;
  const std::size_t slash = rest.find('/');
  std::string_view suffix = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    std::string_view bass = rest.substr(slash + 1);
    const auto bassPc = ReadPitchClass(bass);
    if (!bassPc || !bass.empty()) Fail(section, "\"" + std::string(token) + "\" has no valid bass note");
    chord.bass = *bassPc;
  }
  for (const Quality& q : Qualities()) {
    if (suffix == q.suffix) {
      chord.intervals = q.intervals;
      return chord;
    }
  }
  Fail(section, "\"" + std::string(token) + "\" is a chord of unknown kind");
}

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
std::vector<Chord> ParseChords(const char* text, int section) {
  const auto bars = Split(text, ' ');
  if (bars.size() != 4) Fail(section, "needs four bars of chords, has " + std::to_string(bars.size()));
  std::vector<Chord> rows;
  for (std::string_view bar : bars) {
    const auto chords = Split(bar, ',');
    if (kRowsPerBar % chords.size() != 0) Fail(section, "a bar splits into 1, 2, 4 or 8 chords");
    for (std::string_view token : chords) {
      const Chord chord = ParseChord(token, section);
      rows.insert(rows.end(), kRowsPerBar / chords.size(), chord);
    }
  }
  return rows;
}

int PlaceAbove(int pitchClass, Pitch low) { return low + ((pitchClass - low) % 12 + 12) % 12; }

struct MelodyStep {
  enum class Kind { Note, Release, Hold } kind = Kind::Hold;
  Pitch pitch = 0;
  int length = 2;
  bool vibrato = false, slide = false, accent = false, soft = false, fade = false;
};

std::vector<MelodyStep> ParseMelody(const std::string& text, int section) {
  std::vector<MelodyStep> steps;
  int rows = 0;
  for (std::string_view token : Split(text, ' ')) {
    const std::string original(token);
    MelodyStep step;
    if (token[0] == 'r' || token[0] == '_') {
      step.kind = token[0] == 'r' ? MelodyStep::Kind::Release : MelodyStep::Kind::Hold;
      token.remove_prefix(1);
    } else {
      const auto pc = ReadPitchClass(token);
      if (!pc || token.empty() || token[0] < '0' || token[0] > '8') Fail(section, "\"" + original + "\" is not a note");
      step.kind = MelodyStep::Kind::Note;
      step.pitch = 12 * (token[0] - '0' + 1) + *pc;
      // "B#" and "Cb" cross the octave; the letter's octave is meant.
      if (original.size() > 1 && original[0] == 'C' && original[1] == 'b') step.pitch += 12;
      if (original.size() > 1 && original[0] == 'B' && original[1] == '#') step.pitch -= 12;
      token.remove_prefix(1);
    }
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
    for (char mark : token) {
      switch (mark) {
        case '~': step.vibrato = true; break;
        case '^': step.slide = true; break;
        case '!': step.accent = true; break;
        case ',': step.soft = true; break;
        case 'v': step.fade = true; break;
        default: Fail(section, "\"" + original + "\" has an unknown mark");
      }
    }
    rows += step.length;
    steps.push_back(step);
  }
  if (rows != kRowsPerSection) Fail(section, "a melody must last 64 rows, this one lasts " + std::to_string(rows));
  return steps;
}

class Timeline {
 public:
  Timeline(const Song& song, int sections) : song_(song), grid_(sections * kRowsPerSection, kChannelCount) {}

  Cell& at(int row, int channel) { return grid_.at(row, channel); }
  int rows() const { return grid_.rows; }

  void play(int row, int channel, Role role, Pitch pitch, int velocity) {
    Cell& cell = at(row, channel);
    cell.note = static_cast<std::uint8_t>(std::clamp(pitch - 11, 1, 96));
    cell.instrument = static_cast<std::uint8_t>(static_cast<int>(role) + 1);
    setVolume(cell, role, velocity);
  }
  void setVolume(Cell& cell, Role role, int velocity) const {
    const int volume = (velocity * song_.mix[static_cast<std::size_t>(role)] + 32) / 64;
    cell.volume = static_cast<std::uint8_t>(kVolumeColumnSet + std::clamp(volume, 0, 64));
  }
  void release(int row, int channel) {
    Cell& cell = at(row, channel);
    if (cell.note == 0) cell.note = kNoteOff;
  }
  void effect(int row, int channel, Effect e, std::uint8_t param) {
    Cell& cell = at(row, channel);
    cell.effect = static_cast<std::uint8_t>(e);
    cell.param = param;
  }

  Pattern slice(int section) const {
    Pattern pattern(kRowsPerSection, kChannelCount);
    for (int r = 0; r < kRowsPerSection; ++r) {
      for (int c = 0; c < kChannelCount; ++c) pattern.at(r, c) = grid_.at(section * kRowsPerSection + r, c);
    }
    return pattern;
  }

 private:
  const Song& song_;
  Pattern grid_;
};

int DrumVelocity(char c) {
  switch (c) {
    case 'X': return 64;
    case 'g': return 26;
    default: return 50;
  }
}

char Step(std::string_view line, int row) {
  return line.empty() ? '.' : line[static_cast<std::size_t>(row) % line.size()];
}

void WriteDrums(Timeline& t, const Song& song, const Section& section, int base) {
  if (section.groove < 0) return;
  for (int r = 0; r < kRowsPerSection; ++r) {
    const Groove& groove = section.fill && r >= 3 * kRowsPerBar ? song.fill : song.grooves[static_cast<std::size_t>(section.groove)];
    const int row = base + r;
    if (const char c = Step(groove.kick, r); c != '.') t.play(row, kKickCh, Role::Kick, 60, DrumVelocity(c));
    if (const char c = Step(groove.snare, r); c != '.') {
      t.play(row, kSnareCh, c == 'c' ? Role::Clap : Role::Snare, 60, DrumVelocity(c));
      if (c == 'r') t.effect(row, kSnareCh, Effect::Extended, kRoll);
    }
    if (const char c = Step(groove.hat, r); c != '.') {
      t.play(row, kHatCh, c == 'o' ? Role::OpenHat : Role::ClosedHat, 60, DrumVelocity(c));
    }
    if (const char c = Step(groove.perc, r); c != '.') {
      if (c == 'C') t.play(row, kPercCh, Role::Crash, 60, 56);
      if (c == 'h' || c == 't' || c == 'l') t.play(row, kPercCh, Role::Tom, c == 'h' ? 65 : c == 't' ? 60 : 55, 54);
    }
  }
  if (section.crash && t.at(base, kPercCh).note == 0) t.play(base, kPercCh, Role::Crash, 60, 56);
}

int Fifth(const Chord& c) { return c.has(6) ? 6 : c.has(8) ? 8 : 7; }
int Third(const Chord& c) { return c.has(3) ? 3 : c.has(4) ? 4 : c.has(5) ? 5 : 2; }
int Seventh(const Chord& c) { return c.has(11) ? 11 : 10; }

void WriteBass(Timeline& t, const Song& song, const Section& section, const std::vector<Chord>& chords,
               const Chord& nextChord, int base) {
  if (section.bass < 0) {
    t.release(base, kBassCh);
    return;
  }
  const std::string& figure = song.bassFigures[static_cast<std::size_t>(section.bass)];
  for (int r = 0; r < kRowsPerSection; ++r) {
    const Chord& chord = chords[static_cast<std::size_t>(r)];
    const Pitch root = PlaceAbove(chord.bass, song.bassLow);
    const char c = Step(figure, r);
    const int velocity = r % 4 == 0 ? 60 : 50;
    Pitch pitch = 0;
    switch (c) {
      case 'R': pitch = root; break;
      case 'O': pitch = root + 12; break;
      case '5': pitch = root + Fifth(chord); break;
      case '3': pitch = root + Third(chord); break;
      case '7': pitch = root + Seventh(chord); break;
      case 'N': {
        // The note a semitone below the next chord's bass, wherever the next bar starts.
        const int nextRow = (r / kRowsPerBar + 1) * kRowsPerBar;
        const Chord& next = nextRow < kRowsPerSection ? chords[static_cast<std::size_t>(nextRow)] : nextChord;
        pitch = PlaceAbove(next.bass, song.bassLow) - 1;
        break;
      }
      case '-': t.release(base + r, kBassCh); continue;
      case '.': continue;
      default: Fail(section.bass, std::string("bass figure has an unknown step '") + c + "'");
    }
    t.play(base + r, kBassCh, Role::Bass, pitch, velocity);
  }
}

// Three pad notes near the previous voicing (or near the centre at first),
// so chord changes move each voice as little as possible.
std::array<Pitch, 3> Voice(const Chord& chord, const std::array<Pitch, 3>& previous, int center) {
  std::vector<int> classes;
  for (int interval : chord.intervals) classes.push_back((chord.root + interval) % 12);
  if (classes.size() > 3) classes.erase(classes.begin());  // The bass has the root.
  if (classes.size() > 3) classes.resize(3);
  while (classes.size() < 3) classes.push_back(classes.front());
  std::array<Pitch, 3> best{};
  int bestScore = 1 << 30;
  for (Pitch low = center - 9; low <= center + 2; ++low) {
    std::array<Pitch, 3> voicing{};
    for (std::size_t i = 0; i < 3; ++i) voicing[i] = PlaceAbove(classes[i], low);
    std::sort(voicing.begin(), voicing.end());
    int score = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      score += previous[0] == 0 ? std::abs(voicing[i] - center) : std::abs(voicing[i] - previous[i]);
    }
    if (score < bestScore) {
      bestScore = score;
      best = voicing;
    }
  }
  return best;
}

void WritePad(Timeline& t, const Song& song, const Section& section, const std::vector<Chord>& chords, int base,
              std::array<Pitch, 3>& voicing) {
  if (section.pad < 0) {
    for (int v = 0; v < 3; ++v) t.release(base, kPadCh + v);
    return;
  }
  const std::string& rhythm = song.padRhythms[static_cast<std::size_t>(section.pad)];
  bool sounding = false;
  for (int r = 0; r < kRowsPerSection; ++r) {
    const char c = Step(rhythm, r);
    const bool changed = r > 0 && chords[static_cast<std::size_t>(r)].intervals != chords[static_cast<std::size_t>(r - 1)].intervals;
    const bool newChord = r > 0 && (changed || chords[static_cast<std::size_t>(r)].root != chords[static_cast<std::size_t>(r - 1)].root);
    if (c == '-') {
      for (int v = 0; v < 3; ++v) t.release(base + r, kPadCh + v);
      sounding = false;
    } else if (c == 'x' || (c == '.' && sounding && newChord)) {
      const std::array<Pitch, 3> next = Voice(chords[static_cast<std::size_t>(r)], voicing, song.padCenter);
      for (std::size_t v = 0; v < 3; ++v) {
        // A held voice that the new chord keeps goes on sounding.
        if (c == '.' && next[v] == voicing[v]) continue;
        const int channel = kPadCh + static_cast<int>(v);
        t.play(base + r, channel, Role::Pad, next[v], 48);
        t.effect(base + r, channel, Effect::SetPanning, kPadPanning[v]);
      }
      voicing = next;
      sounding = true;
    }
  }
}

void WriteArp(Timeline& t, const Song& song, const Section& section, const std::vector<Chord>& chords, int base) {
  if (section.arp < 0) {
    t.release(base, kArpCh);
    return;
  }
  const std::string& pattern = song.arpeggios[static_cast<std::size_t>(section.arp)];
  bool effectHeld = false;
  for (int r = 0; r < kRowsPerSection; ++r) {
    const Chord& chord = chords[static_cast<std::size_t>(r)];
    const char c = Step(pattern, r);
    const bool newChord = r > 0 && (chord.root != chords[static_cast<std::size_t>(r - 1)].root ||
                                     chord.intervals != chords[static_cast<std::size_t>(r - 1)].intervals);
    if (c >= '0' && c <= '9') {
      std::vector<Pitch> tones;
      for (Pitch p = song.arpLow; tones.size() <= static_cast<std::size_t>(c - '0'); ++p) {
        for (int interval : chord.intervals) {
          if ((chord.root + interval) % 12 == ((p % 12) + 12) % 12) {
            tones.push_back(p);
            break;
          }
        }
      }
      t.play(base + r, kArpCh, Role::Arp, tones.back(), r % 2 == 0 ? 50 : 40);
      effectHeld = false;
    } else if (c == 'a' || (c == '.' && effectHeld)) {
      if (c == 'a' || newChord) t.play(base + r, kArpCh, Role::Arp, PlaceAbove(chord.root, song.arpLow), 48);
      const int second = chord.intervals[1] % 12;
      const int third = chord.intervals[2] % 12;
      t.effect(base + r, kArpCh, Effect::Arpeggio, static_cast<std::uint8_t>(second << 4 | third));
      effectHeld = true;
    } else if (c == '-') {
      t.release(base + r, kArpCh);
      effectHeld = false;
    } else if (c != '.') {
      Fail(section.arp, std::string("arpeggio has an unknown step '") + c + "'");
    }
  }
}

void WriteMelody(Timeline& t, const std::string& text, int channel, Role role, int sectionIndex, int base) {
  if (text.empty()) {
    t.release(base, channel);
    return;
  }
  int row = base;
  for (const MelodyStep& step : ParseMelody(text, sectionIndex)) {
    if (step.kind == MelodyStep::Kind::Release) t.release(row, channel);
    if (step.kind == MelodyStep::Kind::Note) {
      const int velocity = step.accent ? 62 : step.soft ? 34 : 50;
      t.play(row, channel, role, step.pitch, velocity);
      if (step.slide) {
        // Without the instrument number the note glides instead of restarting.
        t.at(row, channel).instrument = 0;
        t.effect(row, channel, Effect::TonePorta, kSlideSpeed);
        if (step.length > 1) t.effect(row + 1, channel, Effect::TonePorta, 0);
      }
      for (int r = 2; r < step.length; ++r) {
        if (step.vibrato) t.effect(row + r, channel, Effect::Vibrato, kVibrato);
        if (step.fade) t.effect(row + r, channel, Effect::VolumeSlide, kFade);
      }
    }
    row += step.length;
  }
}

// The echo repeats the lead a few rows later, quieter, from the other side.
void WriteEcho(Timeline& t, const Song& song) {
  for (int row = t.rows() - 1; row >= song.echoDelay; --row) {
    const Cell& lead = t.at(row - song.echoDelay, kLeadCh);
    Cell& echo = t.at(row, kEchoCh);
    echo = lead;
    if (lead.instrument != 0) echo.instrument = static_cast<std::uint8_t>(static_cast<int>(Role::Echo) + 1);
    if (lead.volume != 0) {
      echo.volume = static_cast<std::uint8_t>(kVolumeColumnSet + (lead.volume - kVolumeColumnSet) * song.echoVolume / 100);
    }
  }
}

void ApplySwing(Timeline& t, const Song& song) {
  if (song.swing == 0) return;
  for (int row = 1; row < t.rows(); row += 2) {
    for (int c = 0; c < kChannelCount; ++c) {
      Cell& cell = t.at(row, c);
      if (cell.note != 0 && cell.note != kNoteOff && cell.effect == 0 && cell.param == 0) {
        cell.effect = static_cast<std::uint8_t>(Effect::Extended);
        cell.param = static_cast<std::uint8_t>(0xD0 | song.swing);
      }
    }
  }
}

}  // namespace

Module Compose(const Song& song) {
  const int sectionCount = static_cast<int>(song.sections.size());
  Timeline timeline(song, sectionCount);
  std::vector<std::vector<Chord>> chords;
  for (int s = 0; s < sectionCount; ++s) chords.push_back(ParseChords(song.sections[static_cast<std::size_t>(s)].chords, s));

  std::array<Pitch, 3> voicing{};
  for (int s = 0; s < sectionCount; ++s) {
    const Section& section = song.sections[static_cast<std::size_t>(s)];
    const int base = s * kRowsPerSection;
    const int next = s + 1 < sectionCount ? s + 1 : song.loopSection;
    WriteDrums(timeline, song, section, base);
    WriteBass(timeline, song, section, chords[static_cast<std::size_t>(s)], chords[static_cast<std::size_t>(next)].front(), base);
    WritePad(timeline, song, section, chords[static_cast<std::size_t>(s)], base, voicing);
    WriteArp(timeline, song, section, chords[static_cast<std::size_t>(s)], base);
    WriteMelody(timeline, section.lead, kLeadCh, Role::Lead, s, base);
    WriteMelody(timeline, section.counter, kCounterCh, Role::Counter, s, base);
  }
  WriteEcho(timeline, song);
  ApplySwing(timeline, song);
  timeline.effect(0, kPercCh, Effect::SetGlobalVolume, static_cast<std::uint8_t>(song.globalVolume));

  Module module;
  module.name = song.title;
  module.trackerName = kTrackerName;
  module.channels = kChannelCount;
  module.speed = song.speed;
  module.tempo = song.tempo;
  module.restartPosition = song.loopSection;
  // Sections that come out the same share one pattern.
  for (int s = 0; s < sectionCount; ++s) {
    Pattern pattern = timeline.slice(s);
    const auto same = std::find_if(module.patterns.begin(), module.patterns.end(),
                                   [&](const Pattern& p) { return p.cells == pattern.cells; });
    if (same == module.patterns.end()) {
      module.orders.push_back(static_cast<std::uint8_t>(module.patterns.size()));
      module.patterns.push_back(std::move(pattern));
    } else {
      module.orders.push_back(static_cast<std::uint8_t>(same - module.patterns.begin()));
    }
  }
  for (const InstrumentSpec& design : song.instruments) module.instruments.push_back(Synthesise(design));
  return module;
}

}  // namespace songgen
