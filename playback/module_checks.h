// Checks that refuse a damaged song file although libopenmpt would load it.
// libopenmpt plays whatever part of a cut-off module survived, often silence,
// and says nothing; a song file damaged in copying should instead be reported
// with its reason. Two kinds of evidence count: the structure a file declares
// against its length (for the formats whose structure we walk), and the
// warnings and errors libopenmpt itself records while loading (every format).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ombrel {

// For a ProTracker-style module (31 samples and a channel tag such as "M.K."
// at offset 1080) that is shorter than its own header says, the reason in
// words. Nothing for a complete file and for files without a known tag, which
// the check leaves to libopenmpt.
std::optional<std::string> FindModTruncation(std::span<const std::byte> file);

// The first truncation that any of the structure checks finds (XM, MOD).
std::optional<std::string> FindTruncation(std::span<const std::byte> file);

// libopenmpt's load messages, one per line as "<level>: <text>" (what its
// "warnings" metadata and its log carry). The first message of level "error"
// or "warning" is the reason the module is damaged, as "libopenmpt: <text>";
// notes of lower levels ("info", "debug") are no reason to refuse a module.
std::optional<std::string> FindDamageInLoadMessages(std::string_view messages);

}  // namespace ombrel
