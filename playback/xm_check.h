// A length check for FastTracker 2 modules. libopenmpt loads a cut-off XM file
// without complaint and plays whatever survived, often silence; a song file
// damaged in copying should instead be reported. The check walks the sizes the
// file declares (header, patterns, instruments, samples) and compares their
// sum with the file's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ombrel {

// For an XM file of version 0x0104 that is shorter than its own structure
// says, the reason in words ("it ends after 383 bytes, ..."). Nothing for a
// complete file, and nothing for other formats and versions and for counts
// beyond what trackers write, which the check leaves to libopenmpt.
std::optional<std::string> FindXmTruncation(std::span<const std::byte> file);

// The reason given for a file of `actual` bytes whose structure needs at
// least `needed`; every length check words it the same way.
std::string DescribeTruncation(std::size_t actual, std::uint64_t needed);

}  // namespace ombrel
