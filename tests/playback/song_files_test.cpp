// The mapping of Windows song paths onto this file system and the presence test.
#include "playback/song_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/playback/scratch_dir.h"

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
      {"exact names", [](const ScratchDir& d) { d.AddFile("MUSICDAT/brain.xm"); },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
      {"upper-case copy from an old disk",
       [](const ScratchDir& d) { d.AddFile("MUSICDAT/BRAIN.XM"); }, "MUSICDAT\\brain.xm", true,
       "MUSICDAT/BRAIN.XM"},
      {"mixed case in both components", [](const ScratchDir& d) { d.AddFile("MusicDat/Brain.Xm"); },
       "MUSICDAT\\brain.xm", true, "MusicDat/Brain.Xm"},
      {"the exact name wins over a case variant",
       [](const ScratchDir& d) {
         d.AddFile("MUSICDAT/BRAIN.XM");
         d.AddFile("MUSICDAT/brain.xm");
       },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
      {"forward slashes work too", [](const ScratchDir& d) { d.AddFile("MUSICDAT/brain.xm"); },
       "MUSICDAT/brain.xm", true, "MUSICDAT/brain.xm"},
      {"an empty file is present", [](const ScratchDir& d) { d.AddFile("MUSICDAT/brain.xm"); },
       "MUSICDAT\\brain.xm", true, "MUSICDAT/brain.xm"},
      {"a missing file keeps the name as written",
       [](const ScratchDir& d) { d.AddFolder("MUSICDAT"); }, "MUSICDAT\\brain.xm", false,
       "MUSICDAT/brain.xm"},
      {"no song folder at all", [](const ScratchDir&) {}, "MUSICDAT\\brain.xm", false,
       "MUSICDAT/brain.xm"},
      {"a folder in the file's place",
       [](const ScratchDir& d) { d.AddFolder("MUSICDAT/brain.xm"); }, "MUSICDAT\\brain.xm", false,
       "MUSICDAT/brain.xm"},
      {"a folder in place of an upper-case file",
       [](const ScratchDir& d) { d.AddFolder("MUSICDAT/BRAIN.XM"); }, "MUSICDAT\\brain.xm", false,
       "MUSICDAT/BRAIN.XM"},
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

}  // namespace
}  // namespace ombrel::test
