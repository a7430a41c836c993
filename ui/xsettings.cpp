/*
 * Turns the bytes of an XSETTINGS property into a map from setting name to integer value. Reader
 * walks the bytes once, front to back, and every read checks the bytes left and gives nullopt or
 * false rather than reading past the end. ParseXSettingsIntegers reads the header and then each
 * setting, keeps the integers, and steps over strings and colours. It stops at the first short or
 * unknown entry and returns whatever it has read by then.
 */
#include "ui/xsettings.h"

#include <optional>

namespace ui {
namespace {

// Reads the property front to back in the byte order its first byte names.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  void SetBigEndian(bool big) { big_ = big; }

  // Builds the value from `size` bytes, taking the most significant byte first: for {0x01, 0x02}
  // with size 2 that gives 0x0102 big-endian and 0x0201 little-endian.
  std::optional<std::uint32_t> Card(std::size_t size) {
    if (bytes_.size() - at_ < size) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<std::uint32_t>(bytes_[at_ + (big_ ? i : size - 1 - i)]);
      value = (value << 8) | byte;
    }
    at_ += size;
    return value;
  }

  std::optional<std::string> Text(std::size_t length) {
    // Names and strings are padded to a multiple of four bytes: a length of 5 takes 8 bytes, of
    // which only the first 5 are kept.
    const std::size_t padded = (length + 3) / 4 * 4;
    if (bytes_.size() - at_ < padded) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += padded;
    return text;
  }

  bool Skip(std::size_t size) {
    if (bytes_.size() - at_ < size) return false;
    at_ += size;
    return true;
  }

 private:
  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
  bool big_ = false;
};

enum class SettingType : std::uint8_t { Integer = 0, String = 1, Colour = 2 };

}  // namespace

std::map<std::string, std::int32_t> ParseXSettingsIntegers(std::span<const std::byte> property) {
  std::map<std::string, std::int32_t> settings;
  Reader in(property);
  const auto order = in.Card(1);
  if (!order) return settings;
  // A first byte of 1 selects big-endian order; any other value reads as little-endian.
  in.SetBigEndian(*order == 1);
  if (!in.Skip(3) || !in.Card(4)) return settings;  // padding, the manager's serial
  const auto count = in.Card(4);
  if (!count) return settings;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto type = in.Card(1);
    if (!type || !in.Skip(1)) break;
    const auto nameLength = in.Card(2);
    if (!nameLength) break;
    const auto name = in.Text(*nameLength);
    if (!name || !in.Card(4)) break;  // the serial of the setting's last change
    switch (static_cast<SettingType>(*type)) {
      case SettingType::Integer: {
        const auto value = in.Card(4);
        if (!value) return settings;
        // The cast keeps the 32 bits, so 0xFFFFFFFF reads as -1; a name that appears twice keeps
        // its later value.
        settings[*name] = static_cast<std::int32_t>(*value);
        break;
      }
      case SettingType::String: {
        const auto length = in.Card(4);
        if (!length || !in.Text(*length)) return settings;
        break;
      }
      case SettingType::Colour:
        if (!in.Skip(8)) return settings;
        break;
      default: return settings;
    }
  }
  return settings;
}

}  // namespace ui
