// The mapping of Windows song paths onto this file system, the presence test
// and the reading of a song file.
#include "playback/song_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "testing/scratch_dir.h"

namespace ombrel::test {
namespace {

// In one path case, prepare builds entries in a fresh scratch folder, and windowsPath is then
// checked for presence and for the spelling it maps to.
struct PathCase {
  const char* name;
  std::function<void(const ScratchDir&)> prepare;
  const char* windowsPath;
  bool present;
  // mapped is compared with '/' separators and, on Windows, without regard to ASCII case.
  const char* mapped;
};

// Windows finds a file whatever the case of its name, so there the mapping
// may keep the spelling the caller gave.
bool SameMappedPath(const std::filesystem::path& mapped, std::string_view expected) {
  // generic_u8string gives '/' separators on every platform; its char8_t units are copied byte for
  // byte into a std::string.
  const std::u8string generic = mapped.generic_u8string();
  const std::string actual(generic.begin(), generic.end());
#ifdef _WIN32
  // Only A to Z are folded, so any other byte must match exactly.
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(actual, expected, {}, lower, lower);
#else
  return actual == expected;
#endif
}

void CheckPaths(std::span<const PathCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new ScratchDir is made for each case before its prepare step runs.
    const ScratchDir scratch;
    c.prepare(scratch);
    EXPECT_EQ(SongFilePresent(c.windowsPath), c.present)
        << c.windowsPath << ": expected " << (c.present ? "present" : "absent");
    // The mapping is checked even for absent songs. A missing name keeps the caller's spelling,
    // while a folder found in the file's place still lends the mapping its case.
    const auto mapped = MapSongPath(c.windowsPath);
    EXPECT_TRUE(SameMappedPath(mapped, c.mapped)) << "expected " << c.mapped << ", got " << PathText(mapped);
  }
}

TEST(SongFilesTest, MapsWindowsPathsAndTestsPresence) {
  // The empty-file case is set up like the first one, with AddFile given no contents.
  const PathCase cases[] = {
      {"exact names", [](const ScratchDir& d) { d.AddFile("MUSICDAT/brain.xm"); }, "MUSICDAT\\brain.xm", true,
       "MUSICDAT/brain.xm"},
      {"upper-case names from a Windows disk", [](const ScratchDir& d) { d.AddFile("MUSICDAT/BRAIN.XM"); },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/BRAIN.XM"},
      {"mixed case in both components", [](const ScratchDir& d) { d.AddFile("MusicDat/Brain.Xm"); },
       "MUSICDAT\\brain.xm", true, "MusicDat/Brain.Xm"},
      {"forward slashes work too", [](const ScratchDir& d) { d.AddFile("MUSICDAT/brain.xm"); }, "MUSICDAT/brain.xm",
       true, "MUSICDAT/brain.xm"},
      {"an empty file is present", [](const ScratchDir& d) { d.AddFile("MUSICDAT/brain.xm"); }, "MUSICDAT\\brain.xm",
       true, "MUSICDAT/brain.xm"},
      {"a missing file keeps the name as written", [](const ScratchDir& d) { d.AddFolder("MUSICDAT"); },
       "MUSICDAT\\brain.xm", false, "MUSICDAT/brain.xm"},
      {"no song folder at all", [](const ScratchDir&) {}, "MUSICDAT\\brain.xm", false, "MUSICDAT/brain.xm"},
      {"a folder in the file's place", [](const ScratchDir& d) { d.AddFolder("MUSICDAT/brain.xm"); },
       "MUSICDAT\\brain.xm", false, "MUSICDAT/brain.xm"},
      {"a folder in place of an upper-case file", [](const ScratchDir& d) { d.AddFolder("MUSICDAT/BRAIN.XM"); },
       "MUSICDAT\\brain.xm", false, "MUSICDAT/BRAIN.XM"},
  };
  CheckPaths(cases);
}

#ifndef _WIN32
// Names that differ only in case, links and FIFOs: what a POSIX file system
// holds and Windows does not.
TEST(SongFilesTest, MapsPathsThroughWhatOnlyPosixFileSystemsHold) {
  // The exact spelling is preferred. An entry of the wrong kind, such as a folder where the file
  // is needed or a file where the folder is needed, is passed over for one of another case.
  const PathCase cases[] = {
      {"the exact name wins over a case variant",
       [](const ScratchDir& d) {
         d.AddFile("MUSICDAT/BRAIN.XM");
         d.AddFile("MUSICDAT/brain.xm");
       },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
      {"a folder of the exact name does not hide a file of another case",
       [](const ScratchDir& d) {
         d.AddFolder("MUSICDAT/brain.xm");
         d.AddFile("MUSICDAT/BRAIN.XM");
       },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/BRAIN.XM"},
      {"a file of the exact name does not hide the song folder of another case",
       [](const ScratchDir& d) {
         d.AddFile("MUSICDAT");
         d.AddFile("musicdat/brain.xm");
       },
       "MUSICDAT\\brain.xm", true, "musicdat/brain.xm"},
      {"a link to a file is present",
       [](const ScratchDir& d) {
         d.AddFile("elsewhere/song.xm");
         d.AddFolder("MUSICDAT");
         // The link's target is relative, so it resolves from MUSICDAT to the file under
         // elsewhere.
         std::filesystem::create_symlink("../elsewhere/song.xm", d.Path() / "MUSICDAT/brain.xm");
       },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
      {"a dangling link is not",
       [](const ScratchDir& d) {
         d.AddFolder("MUSICDAT");
         std::filesystem::create_symlink("nowhere.xm", d.Path() / "MUSICDAT/brain.xm");
       },
       "MUSICDAT\\brain.xm", false, "MUSICDAT/brain.xm"},
      {"a FIFO is an entry that is not a folder",
       [](const ScratchDir& d) {
         d.AddFolder("MUSICDAT");
         // ASSERT_EQ returns only from this lambda, not from the test, but a failed mkfifo still
         // marks the test failed.
         ASSERT_EQ(::mkfifo((d.Path() / "MUSICDAT/brain.xm").c_str(), 0600), 0);
       },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
  };
  CheckPaths(cases);
}

// Runs `lookup` in a child process that, like an ordinary user, is held to the
// permissions (root passes every check); returns its exit code and stderr.
template <typename Lookup>
std::pair<int, std::string> AsOrdinaryUser(Lookup lookup) {
  // The child's stderr is sent into this pipe, and the parent reads the other end.
  int out[2];
  if (::pipe(out) != 0) return {-1, "no pipe"};
  const pid_t child = ::fork();
  // In the child, _exit ends the process without running exit handlers or flushing stdio buffers
  // copied from the parent.
  if (child == 0) {
    ::dup2(out[1], STDERR_FILENO);
    // Groups are changed before the user id, since after setresuid a non-root process can no
    // longer change them. Exit code 3 reports that the drop failed.
    if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(3);
    }
    ::_exit(lookup());
  }
  ::close(out[1]);
  // The parent closed its write end first, so read returns 0 once the child has exited and its
  // copies of the write end are gone.
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // An end other than a normal exit, such as a signal, gives −1 in place of an exit code.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(SongFilesTest, ASongFolderThatCannotBeReadCountsAsMissingAndStderrSaysWhy) {
  const ScratchDir scratch;
  // The scratch folder is opened to all so that the child can reach MUSICDAT, and MUSICDAT is made
  // unreadable so that the case-blind listing fails. Its mode is restored once the child has
  // ended.
  scratch.AddFile("MUSICDAT/ALABASTE.XM");  // only a listing of the folder finds it
  ::chmod(scratch.Path().c_str(), 0755);
  ::chmod((scratch.Path() / "MUSICDAT").c_str(), 0);

  const auto [code, err] = AsOrdinaryUser([] { return SongFilePresent("MUSICDAT\\alabaste.xm") ? 1 : 0; });
  ::chmod((scratch.Path() / "MUSICDAT").c_str(), 0755);
  EXPECT_EQ(code, 0) << "the song counts as missing (1: present, 3: could not drop root)";
  // The line carries the system's text for EACCES after the folder's name.
  EXPECT_NE(err.find("Ombrel '99: the folder MUSICDAT cannot be read: Permission denied"), std::string::npos)
      << "stderr: " << err;
}
#endif

// Every byte value, with the line ends and the Ctrl-Z that a text-mode read
// on Windows would change or stop at.
TEST(SongFilesTest, ASongFileIsReadByteForByte) {
  const ScratchDir scratch;
  // The line ends and the Ctrl-Z come first, then all 256 byte values, 263 bytes in all.
  std::string bytes = "\r\n\x1A\r\n\n\r";
  for (int value = 0; value < 256; ++value) {
    bytes += static_cast<char>(value);
  }
  scratch.AddFile("MUSICDAT/brain.xm", bytes);

  const auto read = ReadSongFile(MapSongPath("MUSICDAT\\brain.xm"));
  // The failure's text is read only when the expectation fails, which is when the variant holds a
  // PlayerFailure.
  ASSERT_TRUE(std::holds_alternative<std::vector<std::byte>>(read)) << std::get<PlayerFailure>(read).text;
  const auto& got = std::get<std::vector<std::byte>>(read);
  ASSERT_EQ(got.size(), bytes.size());
  // Each char is projected to std::byte, so values above 127 compare by bit pattern whether char
  // is signed or not.
  EXPECT_TRUE(std::ranges::equal(got, bytes, {}, {}, [](char c) { return static_cast<std::byte>(c); }));
}

// Windows will not open a folder as a file at all; the text still says what
// stands in the song's place.
TEST(SongFilesTest, AFolderInTheSongsPlaceIsNamedSo) {
  const ScratchDir scratch;
  scratch.AddFolder("MUSICDAT/brain.xm");
  const auto path = MapSongPath("MUSICDAT\\brain.xm");

  const auto read = ReadSongFile(path);
  ASSERT_TRUE(std::holds_alternative<PlayerFailure>(read));
  const auto& failure = std::get<PlayerFailure>(read);
  EXPECT_EQ(failure.code, PlayerError::FileIsFolder);
  // The text names the mapped path as PathText renders it and says the entry is a folder.
  EXPECT_EQ(failure.text, "Could not open the song file \"" + PathText(path) + "\": it is a folder, not a file.");
}

}  // namespace
}  // namespace ombrel::test
