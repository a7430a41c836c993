// Song files on disk. The song paths are written the Windows way, with '\'
// between folder and file, and Windows ignores case in file names, while a
// song folder copied from a Windows disk or a CD may well hold
// "MUSICDAT/BRAIN.XM". One mapping serves both the presence test and the
// loading, so the two always agree on which file is meant.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "playback/player_errors.h"

namespace ombrel {

// Maps a Windows path, relative to the current directory, onto this file
// system: every '\' becomes '/', and a component whose exact name does not
// exist is matched against its folder's entries without regard to ASCII case.
// A component that matches nothing is kept as written, so the result names the
// missing file the way the caller wrote it.
std::filesystem::path MapSongPath(std::string_view windowsPath);

// The folder in which the file at this Windows path is looked for, as an
// absolute path (relative only when the current directory cannot be told):
// the mapped path's folder, so a song folder named in another case is the
// one named here.
std::filesystem::path FolderLookedIn(std::string_view windowsPath);

// True when the mapped path names an existing entry that is not a folder. The
// file is neither opened nor read, so an empty or damaged file counts as present.
bool SongFilePresent(std::string_view windowsPath);

// A path as the program's texts show it, in UTF-8 on every system (a Windows
// path is UTF-16 inside), and back.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromText(std::string_view text);

// Song files larger than this are refused before they are read: the largest
// XM modules are a few megabytes, and reading a huge file would stall the GUI.
inline constexpr std::uintmax_t kMaxSongFileBytes = 64u << 20;

// Reads the whole file at an already mapped path. It never blocks on a FIFO or
// a device: anything that is not a regular file is refused before reading.
std::variant<std::vector<std::byte>, PlayerFailure> ReadSongFile(const std::filesystem::path& path);

}  // namespace ombrel
