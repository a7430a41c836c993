#include "playback/xm_check.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace ombrel {
namespace {

constexpr std::string_view kXmSignature = "Extended Module: ";
constexpr std::size_t kHeaderSizeOffset = 60;
constexpr std::size_t kPatternCountOffset = 70;
constexpr std::size_t kInstrumentCountOffset = 72;
constexpr std::size_t kVersionOffset = 58;
constexpr std::uint16_t kCheckedVersion = 0x0104;
// Sample data packed with ModPlug's ADPCM starts with a 16-byte table and then
// holds two samples per byte.
constexpr std::uint8_t kAdpcmMarker = 0xAD;
constexpr std::size_t kAdpcmTableBytes = 16;
// More than any tracker writes (FastTracker 2 stops at 128 instruments of 16
// samples). Declared sizes of zero make every header of a count sit at the
// same place, so without a bound a damaged header of 65535 instruments of
// 65535 samples would keep the walk busy for minutes; such a file is left
// to libopenmpt.
constexpr std::uint64_t kMaxInstruments = 255;
constexpr std::uint64_t kMaxSamplesPerInstrument = 255;

// Reads little-endian fields; past the end of the file it answers nothing.
class Fields {
 public:
  explicit Fields(std::span<const std::byte> file) : file_(file) {}

  std::optional<std::uint64_t> Read(std::uint64_t offset, std::size_t width) const {
    if (offset > file_.size() || file_.size() - offset < width) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
      value = (value << 8U) | std::to_integer<std::uint8_t>(file_[offset + i]);
    }
    return value;
  }

 private:
  std::span<const std::byte> file_;
};

}  // namespace

std::string DescribeTruncation(std::size_t actual, std::uint64_t needed) {
  return "it ends after " + std::to_string(actual) + " bytes, but its contents need at least " + std::to_string(needed);
}

std::optional<std::string> FindXmTruncation(std::span<const std::byte> file) {
  const Fields fields(file);
  const bool isXm = file.size() >= kXmSignature.size() &&
                    std::ranges::equal(file.first(kXmSignature.size()), kXmSignature,
                                       [](std::byte b, char c) { return std::to_integer<char>(b) == c; });
  if (!isXm) {
    return std::nullopt;
  }
  const auto version = fields.Read(kVersionOffset, 2);
  if (version && *version != kCheckedVersion) {
    return std::nullopt;
  }
  const auto headerSize = fields.Read(kHeaderSizeOffset, 4);
  const auto patterns = fields.Read(kPatternCountOffset, 2);
  const auto instruments = fields.Read(kInstrumentCountOffset, 2);
  if (!headerSize || !patterns || !instruments) {
    return DescribeTruncation(file.size(), kInstrumentCountOffset + 2);
  }
  if (*instruments > kMaxInstruments) {
    return std::nullopt;
  }

  // Each step needs the field it reads; a field past the end is a truncation
  // at that field's end.
  std::uint64_t position = kHeaderSizeOffset + *headerSize;
  for (std::uint64_t pattern = 0; pattern < *patterns; ++pattern) {
    const auto patternHeader = fields.Read(position, 4);
    const auto packedSize = fields.Read(position + 7, 2);
    if (!patternHeader || !packedSize) {
      return DescribeTruncation(file.size(), position + 9);
    }
    position += *patternHeader + *packedSize;
  }
  for (std::uint64_t instrument = 0; instrument < *instruments; ++instrument) {
    const auto instrumentHeader = fields.Read(position, 4);
    const auto samples = fields.Read(position + 27, 2);
    if (!instrumentHeader || !samples) {
      return DescribeTruncation(file.size(), position + 29);
    }
    if (*samples > kMaxSamplesPerInstrument) {
      return std::nullopt;
    }
    if (*samples == 0) {
      position += *instrumentHeader;
      continue;
    }
    const auto sampleHeader = fields.Read(position + 29, 4);
    if (!sampleHeader) {
      return DescribeTruncation(file.size(), position + 33);
    }
    position += *instrumentHeader;
    std::uint64_t sampleData = 0;
    for (std::uint64_t sample = 0; sample < *samples; ++sample) {
      const std::uint64_t at = position + sample * *sampleHeader;
      const auto length = fields.Read(at, 4);
      const auto packing = fields.Read(at + 17, 1);
      if (!length || !packing) {
        return DescribeTruncation(file.size(), at + 18);
      }
      sampleData += *packing == kAdpcmMarker ? kAdpcmTableBytes + (*length + 1) / 2 : *length;
    }
    position += *samples * *sampleHeader + sampleData;
  }
  if (position > file.size()) {
    return DescribeTruncation(file.size(), position);
  }
  return std::nullopt;
}

}  // namespace ombrel
