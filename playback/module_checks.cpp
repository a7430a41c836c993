/*
 * Decides from a song file's own bytes, or from libopenmpt's load messages, whether the song is
 * damaged, and returns the reason as text. The MOD check reads the channel tag, adds up the bytes
 * the header declares for the played patterns and the 31 samples, and compares that with the
 * file's length. FindTruncation tries the XM check first and falls back to the MOD check.
 */
#include "playback/module_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "playback/xm_check.h"

namespace ombrel {
namespace {

constexpr std::size_t kModSampleCount = 31;
constexpr std::size_t kModSampleHeaderOffset = 20;
constexpr std::size_t kModSampleHeaderBytes = 30;
// For sample 0 the field sits at 20 + 22 = 42, read as bytes 42 and 43.
constexpr std::size_t kModSampleLengthField = 22;  // in 16-bit words, big-endian
constexpr std::size_t kModSongLengthOffset = 950;
constexpr std::size_t kModOrderOffset = 952;
constexpr std::size_t kModOrderCount = 128;
constexpr std::size_t kModTagOffset = 1080;
constexpr std::size_t kModHeaderBytes = 1084;
constexpr std::size_t kModRowsPerPattern = 64;
constexpr std::size_t kModBytesPerCell = 4;

struct ChannelTag {
  std::string_view tag;
  std::size_t channels;
};

// The tags with a fixed channel count; "nCHN" and "nnCH" spell theirs out.
constexpr std::array kChannelTags = {
    ChannelTag{"M.K.", 4}, ChannelTag{"M!K!", 4}, ChannelTag{"M&K!", 4}, ChannelTag{"N.T.", 4}, ChannelTag{"FLT4", 4},
    ChannelTag{"FLT8", 8}, ChannelTag{"CD81", 8}, ChannelTag{"OKTA", 8}, ChannelTag{"OCTA", 8}, ChannelTag{"CD61", 6},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Expects at least two characters; FindModTruncation always passes four. Returns 0 for any tag it
// does not know.
std::size_t ChannelsOf(std::string_view tag) {
  const auto known = std::ranges::find(kChannelTags, tag, &ChannelTag::tag);
  if (known != kChannelTags.end()) {
    return known->channels;
  }
  if (IsDigit(tag[0]) && tag.substr(1) == "CHN") {
    return static_cast<std::size_t>(tag[0] - '0');
  }
  if (IsDigit(tag[0]) && IsDigit(tag[1]) && tag.substr(2) == "CH") {
    // Example: "16CH" gives 1 * 10 + 6 = 16 channels.
    return static_cast<std::size_t>(tag[0] - '0') * 10 + static_cast<std::size_t>(tag[1] - '0');
  }
  return 0;
}

std::uint8_t ByteAt(std::span<const std::byte> file, std::size_t offset) {
  return std::to_integer<std::uint8_t>(file[offset]);
}

}  // namespace

std::optional<std::string> FindModTruncation(std::span<const std::byte> file) {
  // This also keeps every fixed offset below, up to byte 1083, inside the file.
  if (file.size() < kModHeaderBytes) {
    return std::nullopt;
  }
  std::string tag(4, ' ');
  std::ranges::transform(file.subspan(kModTagOffset, 4), tag.begin(),
                         [](std::byte b) { return std::to_integer<char>(b); });
  const std::size_t channels = ChannelsOf(tag);
  if (channels == 0) {
    return std::nullopt;
  }
  // Patterns are stored up to the highest one the song plays; trackers differ
  // on whether unplayed order entries count, so only the played ones do here,
  // which keeps the check a lower bound.
  const std::size_t songLength = std::min<std::size_t>(ByteAt(file, kModSongLengthOffset), kModOrderCount);
  std::size_t patterns = 0;
  for (std::size_t order = 0; order < songLength; ++order) {
    // Example: orders 0, 3, 1 give 4 patterns, since pattern 3 implies 0 to 2 are stored.
    patterns = std::max<std::size_t>(patterns, ByteAt(file, kModOrderOffset + order) + 1U);
  }
  // Example: 4 patterns of 4 channels need 1084 + 4 * 64 * 4 * 4 = 5180 bytes before any sample
  // data.
  std::uint64_t needed = kModHeaderBytes + std::uint64_t{patterns} * kModRowsPerPattern * channels * kModBytesPerCell;
  for (std::size_t sample = 0; sample < kModSampleCount; ++sample) {
    const std::size_t field = kModSampleHeaderOffset + sample * kModSampleHeaderBytes + kModSampleLengthField;
    // Example: bytes 0x01 0x00 give 256 words, adding 512 bytes.
    const std::uint64_t words = (std::uint64_t{ByteAt(file, field)} << 8U) | ByteAt(file, field + 1);
    needed += 2 * words;
  }
  if (needed > file.size()) {
    return DescribeTruncation(file.size(), needed);
  }
  return std::nullopt;
}

std::optional<std::string> FindTruncation(std::span<const std::byte> file) {
  if (auto xm = FindXmTruncation(file)) {
    return xm;
  }
  return FindModTruncation(file);
}

std::optional<std::string> FindDamageInLoadMessages(std::string_view messages) {
  constexpr std::array kDamageLevels = {std::string_view("error: "), std::string_view("warning: ")};
  while (!messages.empty()) {
    // A last line without '\n' makes find return npos, which the min turns into the remaining
    // length.
    const auto end = std::min(messages.find('\n'), messages.size());
    const auto line = messages.substr(0, end);
    messages.remove_prefix(std::min(end + 1, messages.size()));
    for (const auto level : kDamageLevels) {
      // A bare "error: " with no text after it is skipped rather than returned.
      if (line.starts_with(level) && line.size() > level.size()) {
        return "libopenmpt: " + std::string(line.substr(level.size()));
      }
    }
  }
  return std::nullopt;
}

}  // namespace ombrel
