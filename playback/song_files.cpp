#include "playback/song_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
               kApplicationTitle.data(), folder.c_str(), error.message().c_str());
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
    std::string candidate = it->path().filename().native();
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

}  // namespace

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
    mapped = match ? mapped / *match : std::move(exact);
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
  const std::string& name = path.native();
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO.
  const base::UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    const int number = errno;
    if (number == ENOENT || number == ENOTDIR) {
      return DescribeFailure(PlayerError::FileMissing, name);
    }
    return DescribeFailure(PlayerError::FileUnreadable, name, ErrnoText(number));
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    return DescribeFailure(PlayerError::FileUnreadable, name, ErrnoText(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    return DescribeFailure(PlayerError::FileIsFolder, name);
  }
  if (!S_ISREG(info.st_mode)) {
    return DescribeFailure(PlayerError::FileNotRegular, name);
  }
  if (info.st_size == 0) {
    return DescribeFailure(PlayerError::FileEmpty, name);
  }
  const auto size = static_cast<std::uintmax_t>(info.st_size);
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
