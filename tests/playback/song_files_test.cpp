// The mapping of Windows song paths onto this file system and the presence test.
#include "playback/song_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "testing/scratch_dir.h"

namespace ombrel::test {
namespace {

struct PathCase {
  const char* name;
  std::function<void(const ScratchDir&)> prepare;
  const char* windowsPath;
  bool present;
  const char* mapped;
};

TEST(SongFilesTest, MapsWindowsPathsAndTestsPresence) {
  const PathCase cases[] = {
      {"exact names", [](const ScratchDir& d) { d.AddFile("MUSICDAT/brain.xm"); }, "MUSICDAT\\brain.xm", true,
       "MUSICDAT/brain.xm"},
      {"upper-case names from a Windows disk", [](const ScratchDir& d) { d.AddFile("MUSICDAT/BRAIN.XM"); },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/BRAIN.XM"},
      {"mixed case in both components", [](const ScratchDir& d) { d.AddFile("MusicDat/Brain.Xm"); },
       "MUSICDAT\\brain.xm", true, "MusicDat/Brain.Xm"},
      {"the exact name wins over a case variant",
       [](const ScratchDir& d) {
         d.AddFile("MUSICDAT/BRAIN.XM");
         d.AddFile("MUSICDAT/brain.xm");
       },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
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
         ASSERT_EQ(::mkfifo((d.Path() / "MUSICDAT/brain.xm").c_str(), 0600), 0);
       },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir scratch;
    c.prepare(scratch);
    EXPECT_EQ(SongFilePresent(c.windowsPath), c.present)
        << c.windowsPath << ": expected " << (c.present ? "present" : "absent");
    EXPECT_EQ(MapSongPath(c.windowsPath).native(), c.mapped);
  }
}

// Runs `lookup` in a child process that, like an ordinary user, is held to the
// permissions (root passes every check); returns its exit code and stderr.
template <typename Lookup>
std::pair<int, std::string> AsOrdinaryUser(Lookup lookup) {
  int out[2];
  if (::pipe(out) != 0) return {-1, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDERR_FILENO);
    if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(3);
    }
    ::_exit(lookup());
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(SongFilesTest, ASongFolderThatCannotBeReadCountsAsMissingAndStderrSaysWhy) {
  const ScratchDir scratch;
  scratch.AddFile("MUSICDAT/ALABASTE.XM");  // only a listing of the folder finds it
  ::chmod(scratch.Path().c_str(), 0755);
  ::chmod((scratch.Path() / "MUSICDAT").c_str(), 0);

  const auto [code, err] = AsOrdinaryUser([] { return SongFilePresent("MUSICDAT\\alabaste.xm") ? 1 : 0; });
  ::chmod((scratch.Path() / "MUSICDAT").c_str(), 0755);
  EXPECT_EQ(code, 0) << "the song counts as missing (1: present, 3: could not drop root)";
  EXPECT_NE(err.find("Ombrel '99: the folder MUSICDAT cannot be read: Permission denied"), std::string::npos)
      << "stderr: " << err;
}

}  // namespace
}  // namespace ombrel::test
