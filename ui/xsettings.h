// The integer settings that a desktop publishes through XSETTINGS (the
// property a settings manager keeps on the owner of _XSETTINGS_S<screen>), for
// instance "Net/DoubleClickDistance". Reading the property is the X11 code's
// business; this only takes its bytes apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace ui {

// The integer settings in `property`, by name. Strings and colours are passed
// over; a property that ends early or names an unknown type yields what was
// read before the fault.
std::map<std::string, std::int32_t> ParseXSettingsIntegers(std::span<const std::byte> property);

}  // namespace ui
