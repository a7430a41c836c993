// Taking a desktop's XSETTINGS property apart, as a settings manager writes it.
#include "ui/xsettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui::testing {
namespace {

// Builds a property the way a settings manager lays it out, in either byte order.
class Property {
 public:
  // The header is one byte-order byte (1 for most significant first), three pad bytes, a four-byte
  // serial, then a four-byte setting count. The count is written as zero and rewritten by Count,
  // so countAt_ is 8.
  explicit Property(bool bigEndian) : big_(bigEndian) {
    bytes_.push_back(std::byte{big_ ? std::uint8_t{1} : std::uint8_t{0}});
    Pad(3);
    Card(4, 7);  // the manager's serial
    countAt_ = bytes_.size();
    Card(4, 0);
  }
  Property& Integer(const std::string& name, std::int32_t value) {
    Head(0, name);
    Card(4, static_cast<std::uint32_t>(value));
    return Count();
  }
  Property& String(const std::string& name, const std::string& value) {
    Head(1, name);
    Card(4, static_cast<std::uint32_t>(value.size()));
    Text(value);
    return Count();
  }
  Property& Colour(const std::string& name) {
    Head(2, name);
    Card(4, 0xFFFF0000);
    Card(4, 0x0000FFFF);
    return Count();
  }
  std::vector<std::byte> Bytes() const { return bytes_; }

 private:
  // Writes the low `size` bytes of value in the property's order: Card(2, 0x0102) gives 01 02 most
  // significant first and 02 01 otherwise.
  void Card(int size, std::uint32_t value) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (big_ ? size - 1 - i : i);
      bytes_.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
  }
  void Pad(std::size_t n) { bytes_.insert(bytes_.end(), n, std::byte{0}); }
  void Text(const std::string& text) {
    for (char c : text) bytes_.push_back(static_cast<std::byte>(c));
    // Pads to a multiple of four: seven bytes, as in "Adwaita", get one pad byte, and eight get
    // none because the outer % 4 turns 4 into 0.
    Pad((4 - text.size() % 4) % 4);
  }
  // A setting starts with its type byte (0 integer, 1 string, 2 colour, as the builders pass), a
  // pad byte, a two-byte name length, the padded name and a four-byte serial.
  void Head(std::uint8_t type, const std::string& name) {
    bytes_.push_back(std::byte{type});
    Pad(1);
    Card(2, static_cast<std::uint32_t>(name.size()));
    Text(name);
    Card(4, 3);  // the serial of the last change
  }
  // Rewrites the count in place after each setting, so Bytes() taken at any point holds a count
  // that matches the settings added.
  Property& Count() {
    ++count_;
    for (int i = 0; i < 4; ++i) {
      const int shift = 8 * (big_ ? 3 - i : i);
      bytes_[countAt_ + static_cast<std::size_t>(i)] = static_cast<std::byte>((count_ >> shift) & 0xFF);
    }
    return *this;
  }

  bool big_;
  std::vector<std::byte> bytes_;
  std::size_t countAt_ = 0;
  std::uint32_t count_ = 0;
};

TEST(XSettings, ReadsTheIntegersInEitherByteOrderAndPassesOverTheRest) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "most significant byte first" : "least significant byte first");
    const auto bytes = Property(big)
                           .String("Net/ThemeName", "Adwaita")
                           .Integer("Net/DoubleClickDistance", 5)
                           .Colour("Gtk/Colour")
                           .Integer("Net/DoubleClickTime", 400)
                           .Bytes();
    const auto settings = ParseXSettingsIntegers(bytes);
    EXPECT_EQ(settings,
              (std::map<std::string, std::int32_t>{{"Net/DoubleClickDistance", 5}, {"Net/DoubleClickTime", 400}}));
  }
}

// The whole property is 80 bytes: a 12-byte header, 36 for the first setting and 32 for the
// second. No cut reaches 80, so the second setting is never whole. Cuts of 48 or more hold the
// first one whole.
TEST(XSettings, APropertyCutShortGivesWhatWasWholeBeforeTheCut) {
  const auto whole = Property(false).Integer("Net/DoubleClickDistance", 5).Integer("Net/DoubleClickTime", 400).Bytes();
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const auto settings = ParseXSettingsIntegers(std::span(whole).first(cut));
    EXPECT_LE(settings.size(), 1U) << "cut at " << cut;
    if (!settings.empty()) {
      EXPECT_EQ(settings.begin()->second, 5) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace ui::testing
