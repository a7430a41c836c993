#include "testing/xm_fixture.h"

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string_view>

namespace ombrel::test {
namespace {

constexpr int kSampleFrames = 64;  // one period of the sine

class Writer {
 public:
  void U8(unsigned value) { bytes_.push_back(static_cast<std::byte>(value & 0xFFU)); }
  void U16(unsigned value) {
    U8(value);
    U8(value >> 8U);
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFFU);
    U16(value >> 16U);
  }
  void Text(std::string_view text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
      U8(i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
    }
  }
  void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, std::byte{0}); }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::byte> Take() { return std::move(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

void WriteHeader(Writer& out, const FixtureSong& song) {
  out.Text("Extended Module: ", 17);
  out.Text("player test", 20);
  out.U8(0x1A);
  out.Text("ombrel tests", 20);
  out.U16(0x0104);
  out.U32(276);  // header size, counted from this field
  out.U16(1);    // song length in orders
  out.U16(0);    // restart position
  out.U16(static_cast<unsigned>(song.channels));
  out.U16(1);  // patterns
  out.U16(1);  // instruments
  out.U16(1);  // linear frequency table
  out.U16(static_cast<unsigned>(song.speed));
  out.U16(static_cast<unsigned>(song.bpm));
  out.Zeros(256);  // order table: pattern 0 only
}

void WritePattern(Writer& out, const FixtureSong& song) {
  Writer data;
  for (int row = 0; row < song.rows; ++row) {
    for (int channel = 0; channel < song.channels; ++channel) {
      if (row == 0) {
        data.U8(0x80U | 0x01U | 0x02U);  // packed: note and instrument follow
        data.U8(song.note);
        data.U8(1);
      } else {
        data.U8(0x80);  // packed empty cell
      }
    }
  }
  const auto packed = data.Take();
  out.U32(9);  // pattern header size
  out.U8(0);   // packing type
  out.U16(static_cast<unsigned>(song.rows));
  out.U16(static_cast<unsigned>(packed.size()));
  for (const auto byte : packed) {
    out.U8(std::to_integer<unsigned>(byte));
  }
}

void WriteInstrument(Writer& out, const FixtureSong& song) {
  const std::size_t start = out.Size();
  out.U32(243);  // instrument header size
  out.Text("sine", 22);
  out.U8(0);
  out.U16(1);                    // samples
  out.U32(40);                   // sample header size
  out.Zeros(96);                 // every note plays sample 0
  out.Zeros(48 + 48);            // envelopes, unused
  out.Zeros(2 + 3 + 3 + 2 + 4);  // envelope counts, loops, types, vibrato
  out.U16(0);                    // fade-out
  out.U16(0);                    // reserved
  if (out.Size() - start != 243) {
    throw std::logic_error("the XM instrument header must be 243 bytes");
  }
  out.U32(kSampleFrames * 2);  // length in bytes
  out.U32(0);                  // loop start
  out.U32(kSampleFrames * 2);  // loop length
  out.U8(song.volume);
  out.U8(0);              // finetune
  out.U8(0x01U | 0x10U);  // forward loop, 16-bit
  out.U8(128);            // panning: centre
  out.U8(0);              // relative note
  out.U8(0);              // delta-coded
  out.Text("sine", 22);
  int previous = 0;
  for (int i = 0; i < kSampleFrames; ++i) {
    const int value = static_cast<int>(std::lround(32767.0 * std::sin(2.0 * std::numbers::pi * i / kSampleFrames)));
    out.U16(static_cast<unsigned>(value - previous) & 0xFFFFU);
    previous = value;
  }
}

}  // namespace

double FixtureSeconds(const FixtureSong& song) {
  // A tick lasts 2.5 / bpm seconds.
  return song.rows * song.speed * 2.5 / song.bpm;
}

std::vector<std::byte> MakeFixtureXm(const FixtureSong& song) {
  Writer out;
  WriteHeader(out, song);
  WritePattern(out, song);
  WriteInstrument(out, song);
  return out.Take();
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    throw std::runtime_error("could not write " + path.string());
  }
}

}  // namespace ombrel::test
