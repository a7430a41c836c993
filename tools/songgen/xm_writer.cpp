/*
 * Turns a Module into the bytes of an extended-module file. WriteXm checks the module's limits and
 * throws std::invalid_argument through RequireFits when one fails. It then writes the song header
 * with a 256-entry order table, every pattern in packed form, and every instrument with its single
 * 16-bit sample. ByteWriter gathers all output little-endian. Each pattern is first packed into a
 * ByteWriter of its own, so its byte length is known before the pattern header is written.
 */
#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "tools/songgen/xm_module.h"

namespace songgen {
namespace {

// Little-endian byte sink with the fixed-width text fields the format uses.
class ByteWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v & 0xFF));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // Text padded with zeros (FT2 pads with blanks; both load everywhere).
  void text(const std::string& s, std::size_t width) {
    // Longer text is cut at `width` bytes, so the field always takes exactly `width` bytes.
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
  }
  void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

constexpr std::uint16_t kVersion = 0x0104;
// 4 for the size field, 8 two-byte fields and the 256-byte order table: 4 + 16 + 256 = 276.
constexpr std::uint32_t kHeaderSize = 276;            // Counted from the size field itself.
constexpr std::uint32_t kInstrumentHeaderSize = 263;  // FT2's size, with its reserved tail.
constexpr std::uint32_t kSampleHeaderSize = 40;
constexpr std::uint8_t kSample16Bit = 0x10;
constexpr int kMaxEnvelopePoints = 12;

void RequireFits(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

// Packs one cell: a flag byte names the fields present unless all five are.
void WriteCell(ByteWriter& out, const Cell& cell) {
  const std::array<std::uint8_t, 5> fields = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
  // A zero field counts as absent. When all five are present, five raw bytes cost less than a flag
  // byte followed by five.
  const bool full = std::all_of(fields.begin(), fields.end(), [](std::uint8_t f) { return f != 0; });
  if (full) {
    for (std::uint8_t f : fields) out.u8(f);
    return;
  }
  // Bit 7 marks a packed cell, and bit i stands for fields[i]. For example, note 49 with
  // instrument 1 gives flags 0x83 and then the bytes 49 and 1. An empty cell becomes the single
  // byte 0x80.
  std::uint8_t flags = 0x80;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] != 0) flags = static_cast<std::uint8_t>(flags | (1u << i));
  }
  out.u8(flags);
  for (std::uint8_t f : fields) {
    if (f != 0) out.u8(f);
  }
}

void WritePattern(ByteWriter& out, const Pattern& pattern) {
  ByteWriter packed;
  for (const Cell& cell : pattern.cells) WriteCell(packed, cell);
  // The packed length is stored in a 16-bit field below, so anything longer could not be recorded.
  RequireFits(packed.size() <= 0xFFFF, "pattern data exceeds 64 KiB");
  // 9 = 4 (this length) + 1 (packing type) + 2 (rows) + 2 (packed size).
  out.u32(9);  // Header length.
  out.u8(0);   // Packing type.
  out.u16(static_cast<std::uint16_t>(pattern.rows));
  out.u16(static_cast<std::uint16_t>(packed.size()));
  for (std::uint8_t b : packed.take()) out.u8(b);
}

void WriteEnvelopePoints(ByteWriter& out, const Envelope& envelope) {
  RequireFits(envelope.points.size() <= kMaxEnvelopePoints, "an envelope has more than 12 points");
  // Unused slots are written as zeros, so each envelope always takes 12 × 4 = 48 bytes.
  for (int i = 0; i < kMaxEnvelopePoints; ++i) {
    const bool used = i < static_cast<int>(envelope.points.size());
    out.u16(used ? envelope.points[static_cast<std::size_t>(i)].tick : 0);
    out.u16(used ? envelope.points[static_cast<std::size_t>(i)].value : 0);
  }
}

std::uint8_t EnvelopeType(const Envelope& envelope) {
  if (envelope.points.empty()) return 0;
  // Bit 0 turns the envelope on and bit 1 adds sustain. A negative sustainPoint means no sustain.
  return static_cast<std::uint8_t>(envelope.sustainPoint >= 0 ? 0x3 : 0x1);  // On, with sustain.
}

void WriteInstrument(ByteWriter& out, const Instrument& instrument) {
  const std::size_t start = out.size();
  out.u32(kInstrumentHeaderSize);
  out.text(instrument.name, 22);
  out.u8(0);   // Type.
  out.u16(1);  // One sample.
  out.u32(kSampleHeaderSize);
  out.zeros(96);  // Every note plays sample 0.
  WriteEnvelopePoints(out, instrument.volumeEnvelope);
  WriteEnvelopePoints(out, instrument.panningEnvelope);
  out.u8(static_cast<std::uint8_t>(instrument.volumeEnvelope.points.size()));
  out.u8(static_cast<std::uint8_t>(instrument.panningEnvelope.points.size()));
  // A negative sustain point is written as 0. The type byte then lacks its sustain bit, so the
  // value goes unused.
  out.u8(static_cast<std::uint8_t>(std::max(instrument.volumeEnvelope.sustainPoint, 0)));
  out.u8(0);  // Volume loop start and end: the songs use sustain points only.
  out.u8(0);
  out.u8(static_cast<std::uint8_t>(std::max(instrument.panningEnvelope.sustainPoint, 0)));
  out.u8(0);
  out.u8(0);
  out.u8(EnvelopeType(instrument.volumeEnvelope));
  out.u8(EnvelopeType(instrument.panningEnvelope));
  out.u8(0);  // Vibrato waveform: sine.
  out.u8(instrument.vibratoSweep);
  out.u8(instrument.vibratoDepth);
  out.u8(instrument.vibratoRate);
  out.u16(instrument.fadeout);
  // The fields so far take 241 bytes, so 263 − 241 = 22 zero bytes fill out the declared header
  // size.
  out.zeros(start + kInstrumentHeaderSize - out.size());

  const Sample& sample = instrument.sample;
  RequireFits(!sample.data.empty(), "an instrument has an empty sample");
  RequireFits(sample.loop == SampleLoop::None || sample.loopStart + sample.loopLength <= sample.data.size(),
              "a sample loop ends after its sample");
  // sample.data holds 16-bit values, so 1000 values are written as 2000 bytes. The loop start and
  // length below are doubled in the same way.
  out.u32(static_cast<std::uint32_t>(sample.data.size() * 2));  // Lengths count bytes.
  out.u32(sample.loopStart * 2);
  out.u32(sample.loop == SampleLoop::None ? 0 : sample.loopLength * 2);
  out.u8(sample.volume);
  out.u8(static_cast<std::uint8_t>(sample.finetune));
  // The loop kind sits in the low bits, and 0x10 marks the data as 16-bit.
  out.u8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(sample.loop) | kSample16Bit));
  out.u8(sample.panning);
  out.u8(static_cast<std::uint8_t>(sample.relativeNote));
  out.u8(0);  // Reserved.
  out.text(sample.name, 22);

  // Sample data is stored as differences between neighbouring values.
  std::int16_t previous = 0;
  for (std::int16_t value : sample.data) {
    // The subtraction is done in unsigned 16-bit arithmetic and wraps modulo 65536. For example, a
    // previous value of 32767 followed by −32768 gives 0x8000 − 0x7FFF = 1.
    out.u16(static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) - static_cast<std::uint16_t>(previous)));
    previous = value;
  }
}

}  // namespace

std::vector<std::uint8_t> WriteXm(const Module& module) {
  RequireFits(module.channels >= 2 && module.channels <= 32 && module.channels % 2 == 0,
              "FT2 takes an even channel count from 2 to 32");
  RequireFits(!module.orders.empty() && module.orders.size() <= 256, "the order list holds 1 to 256 entries");
  RequireFits(module.patterns.size() <= 256 && module.instruments.size() <= 128, "too many patterns or instruments");
  RequireFits(module.restartPosition < static_cast<int>(module.orders.size()), "the restart position is past the end");
  // Each order entry is an index into module.patterns.
  for (std::uint8_t order : module.orders) RequireFits(order < module.patterns.size(), "an order names no pattern");

  ByteWriter out;
  out.text("Extended Module: ", 17);
  out.text(module.name, 20);
  // This byte must follow the 20-byte module name.
  out.u8(0x1A);
  out.text(module.trackerName, 20);
  out.u16(kVersion);
  out.u32(kHeaderSize);
  out.u16(static_cast<std::uint16_t>(module.orders.size()));
  out.u16(static_cast<std::uint16_t>(module.restartPosition));
  out.u16(static_cast<std::uint16_t>(module.channels));
  out.u16(static_cast<std::uint16_t>(module.patterns.size()));
  out.u16(static_cast<std::uint16_t>(module.instruments.size()));
  out.u16(1);  // Linear frequency table.
  out.u16(static_cast<std::uint16_t>(module.speed));
  out.u16(static_cast<std::uint16_t>(module.tempo));
  // The table is always 256 bytes; entries past the order count are zero.
  for (std::size_t i = 0; i < 256; ++i) out.u8(i < module.orders.size() ? module.orders[i] : 0);

  for (const Pattern& pattern : module.patterns) {
    assert(pattern.channels == module.channels && "every pattern has the module's channel count");
    WritePattern(out, pattern);
  }
  // Instruments come after every pattern, matching the counts written in the header.
  for (const Instrument& instrument : module.instruments) WriteInstrument(out, instrument);
  return out.take();
}

}  // namespace songgen
