// An in-memory FastTracker 2 module and its writer. The model holds exactly
// what the XM file stores, so writing it is a plain serialisation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace songgen {

// The effect numbers of the XM effect column that the songs use.
enum class Effect : std::uint8_t {
  Arpeggio = 0x0,
  PortaUp = 0x1,
  PortaDown = 0x2,
  TonePorta = 0x3,
  Vibrato = 0x4,
  VolumeSlide = 0xA,
  SetPanning = 0x8,
  Extended = 0xE,
  SetGlobalVolume = 0x10,  // "G" in the tracker.
  KeyOff = 0x14,           // "K" in the tracker.
};

// One cell of a pattern. Zero in a field means "empty", as in the file.
struct Cell {
  std::uint8_t note = 0;        // 1..96 (C-0..B-7), 97 releases the note.
  std::uint8_t instrument = 0;  // 1-based.
  std::uint8_t volume = 0;      // Volume column byte: 0x10 + 0..64 sets the volume.
  std::uint8_t effect = 0;
  std::uint8_t param = 0;

  bool operator==(const Cell&) const = default;
};

inline constexpr std::uint8_t kNoteOff = 97;
inline constexpr std::uint8_t kVolumeColumnSet = 0x10;
inline constexpr std::uint8_t kVolumeColumnPanning = 0xC0;

struct Pattern {
  int rows = 64;
  int channels = 0;
  std::vector<Cell> cells;  // Row-major: rows * channels.

  Pattern(int rowCount, int channelCount)
      : rows(rowCount), channels(channelCount), cells(static_cast<std::size_t>(rowCount * channelCount)) {}
  Cell& at(int row, int channel) { return cells[static_cast<std::size_t>(row * channels + channel)]; }
  const Cell& at(int row, int channel) const { return cells[static_cast<std::size_t>(row * channels + channel)]; }
};

// An envelope point: x in ticks from the note's start, y from 0 to 64.
struct EnvelopePoint {
  std::uint16_t tick = 0;
  std::uint16_t value = 0;
};

struct Envelope {
  std::vector<EnvelopePoint> points;  // At most 12; empty means "off".
  int sustainPoint = -1;              // Index of the point held while the key is down, or -1.
};

enum class SampleLoop : std::uint8_t { None = 0, Forward = 1 };

struct Sample {
  std::string name;
  std::vector<std::int16_t> data;
  std::uint32_t loopStart = 0;   // In sample frames.
  std::uint32_t loopLength = 0;  // In sample frames; 0 with SampleLoop::None.
  SampleLoop loop = SampleLoop::None;
  std::uint8_t volume = 64;
  std::int8_t finetune = 0;      // 1/128 of a semitone.
  std::int8_t relativeNote = 0;  // Semitones added to every note.
  std::uint8_t panning = 128;
};

struct Instrument {
  std::string name;
  Sample sample;
  Envelope volumeEnvelope;
  Envelope panningEnvelope;
  std::uint16_t fadeout = 0;
  std::uint8_t vibratoDepth = 0;  // The instrument's own vibrato, for leads.
  std::uint8_t vibratoRate = 0;
  std::uint8_t vibratoSweep = 0;
};

struct Module {
  std::string name;
  std::string trackerName;
  int channels = 0;
  int speed = 6;    // Ticks per row.
  int tempo = 125;  // Beats per minute with four rows to the beat at speed 6.
  int restartPosition = 0;
  std::vector<std::uint8_t> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

// Serialises the module as an XM file of version 0x0104 with linear frequencies.
std::vector<std::uint8_t> WriteXm(const Module& module);

}  // namespace songgen
