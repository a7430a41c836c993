#include "playback/song_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "base/unique_fd.h"
#include "shell/shell.h"

namespace ombrel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Says on stderr why a folder could not be listed, so that a song folder the
// user may not read is not simply reported as missing songs.
void ReportUnreadableFolder(const std::filesystem::path& folder, const std::error_code& error) {
  std::fprintf(stderr, "%.*s: the folder %s cannot be read: %s\n", static_cast<int>(kApplicationTitle.size()),
               kApplicationTitle.data(), PathText(folder).c_str(), error.message().c_str());
}

// The entry of `folder` whose name equals `name` without regard to case and
// that `wanted` accepts. When several do (possible on a case-sensitive file
// system), the first in byte order wins, so the choice does not depend on the
// order of the folder listing.
template <typename Accept>
std::optional<std::string> FindIgnoringCase(const std::filesystem::path& folder, std::string_view name, Accept wanted) {
  std::optional<std::string> best;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
    ReportUnreadableFolder(folder, error);
  }
  for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
    std::string candidate = PathText(it->path().filename());
    if (EqualIgnoringAsciiCase(candidate, name) && (!best || candidate < *best) && wanted(it->path())) {
      best = std::move(candidate);
    }
  }
  return best;
}

bool EntryExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool IsNonFolderEntry(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string ErrnoText(int number) { return std::generic_category().message(number); }

// Opens the file for reading its bytes as they are, without handing the
// descriptor to child processes. On POSIX systems the open never waits for a
// writer (the name may be a FIFO) and never takes a terminal; on Windows the
// file is opened in binary mode, where the C runtime's text mode would turn
// CR LF into LF and stop at the first Ctrl-Z.
int OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
#endif
}

// What an open file is, as fstat tells it.
struct OpenFileFacts {
  bool folder = false;
  bool regular = false;
  std::uintmax_t size = 0;
};

// False, with errno set, when fstat fails. The Windows C runtime's plain
// fstat gives sizes in 32 bits; its 64-bit variant is asked instead.
bool DescribeOpenFile(int fd, OpenFileFacts& facts) {
#ifdef _WIN32
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0) {
    return false;
  }
#else
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return false;
  }
#endif
  facts = {S_ISDIR(info.st_mode), S_ISREG(info.st_mode), static_cast<std::uintmax_t>(info.st_size)};
  return true;
}

}  // namespace

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::filesystem::path PathFromText(std::string_view text) { return std::u8string(text.begin(), text.end()); }

std::filesystem::path MapSongPath(std::string_view windowsPath) {
  std::filesystem::path mapped;
  if (!windowsPath.empty() && IsSeparator(windowsPath.front())) {
    mapped = "/";
  }
  std::size_t begin = 0;
  while (begin < windowsPath.size()) {
    const auto end = std::min(windowsPath.find_first_of("\\/", begin), windowsPath.size());
    const auto component = windowsPath.substr(begin, end - begin);
    begin = end + 1;
    if (component.empty()) {
      continue;
    }
    // A folder is wanted before the last separator and a file after it. An
    // entry of the other kind is passed over where another spelling of the
    // name has the right one, so a folder "brain.xm" does not hide a file
    // "BRAIN.XM"; where none has, the entry that is there is named, so that
    // a message can say what stands in the song's place.
    const bool last = begin >= windowsPath.size();
    const auto wanted = [last](const std::filesystem::path& p) { return last ? IsNonFolderEntry(p) : IsFolder(p); };
    const std::filesystem::path folder = mapped.empty() ? "." : mapped;
    auto exact = mapped / std::string(component);
    if (wanted(exact)) {
      mapped = std::move(exact);
      continue;
    }
    auto match = FindIgnoringCase(folder, component, wanted);
    if (!match && !EntryExists(exact)) {
      match = FindIgnoringCase(folder, component, [](const std::filesystem::path&) { return true; });
    }
    mapped = match ? mapped / PathFromText(*match) : std::move(exact);
  }
  return mapped;
}

std::filesystem::path FolderLookedIn(std::string_view windowsPath) {
  const std::filesystem::path folder = MapSongPath(windowsPath).parent_path();
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  return error ? folder : absolute.lexically_normal();
}

bool SongFilePresent(std::string_view windowsPath) { return IsNonFolderEntry(MapSongPath(windowsPath)); }

std::variant<std::vector<std::byte>, PlayerFailure> ReadSongFile(const std::filesystem::path& path) {
  const std::string name = PathText(path);
  const base::UniqueFd fd(OpenForReading(path));
  if (fd.Get() < 0) {
    const int number = errno;
    if (number == ENOENT || number == ENOTDIR) {
      return DescribeFailure(PlayerError::FileMissing, name);
    }
    // Windows refuses to open a folder as a file at all.
    if (IsFolder(path)) {
      return DescribeFailure(PlayerError::FileIsFolder, name);
    }
    return DescribeFailure(PlayerError::FileUnreadable, name, ErrnoText(number));
  }
  OpenFileFacts facts;
  if (!DescribeOpenFile(fd.Get(), facts)) {
    return DescribeFailure(PlayerError::FileUnreadable, name, ErrnoText(errno));
  }
  if (facts.folder) {
    return DescribeFailure(PlayerError::FileIsFolder, name);
  }
  if (!facts.regular) {
    return DescribeFailure(PlayerError::FileNotRegular, name);
  }
  if (facts.size == 0) {
    return DescribeFailure(PlayerError::FileEmpty, name);
  }
  const std::uintmax_t size = facts.size;
  if (size > kMaxSongFileBytes) {
    return DescribeFailure(
        PlayerError::FileTooLarge, name,
        std::to_string(size) + " bytes, at most " + std::to_string(kMaxSongFileBytes) + " are accepted");
  }

  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto got = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return DescribeFailure(PlayerError::FileUnreadable, name, ErrnoText(errno));
    }
    if (got == 0) {
      break;  // The file shrank while it was read; what is there is loaded.
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  if (bytes.empty()) {
    return DescribeFailure(PlayerError::FileEmpty, name);
  }
  return bytes;
}

}  // namespace ombrel
