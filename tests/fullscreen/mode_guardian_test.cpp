// The program's side of the display guardian, with this test process standing
// in for the program: the guardian runs only from an absolute path beside the
// program, never from the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "display/mode_guardian.h"
#include "tests/playback/scratch_dir.h"

namespace ombrel::fullscreen {
namespace {

// A stand-in for the guardian: a shell script in the scratch folder, run
// with the guardian's arguments and its end of the connection on
// descriptor 3.
std::filesystem::path StandInGuardian(const test::ScratchDir& folder, const std::string& name,
                                      const std::string& body) {
  const std::filesystem::path script = folder.Path() / name;
  std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

TEST(GuardianPath, IsBesideAProgramKnownByItsAbsolutePathOnly) {
  const struct {
    const char* program;
    std::optional<std::filesystem::path> guardian;
  } cases[] = {
      {"/usr/bin/ombrel99", "/usr/bin/ombrel99-guardian"},
      {"/opt/disk/ombrel99", "/opt/disk/ombrel99-guardian"},
      {"ombrel99", std::nullopt},
      {"build/release/ombrel99", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GuardianBeside(c.program), c.guardian) << "beside \"" << c.program << "\"";
  }
  EXPECT_EQ(GuardianBesideProgram(),
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ombrel99-guardian");
}

// The current folder is the user's song folder, which may hold anything: a
// program there named like the guardian is never run.
TEST(GuardianStart, NeverRunsAGuardianFromTheCurrentFolder) {
  const test::ScratchDir songFolder;
  StandInGuardian(songFolder, "ombrel99-guardian", ": > ran; printf R >&3");
  EXPECT_EQ(ModeGuardian::Start("ombrel99-guardian", ":0", 640, 480), nullptr);
  EXPECT_EQ(ModeGuardian::Start("./ombrel99-guardian", ":0", 640, 480), nullptr);
  EXPECT_FALSE(std::filesystem::exists(songFolder.Path() / "ran")) << "the song folder's program ran";
}

}  // namespace
}  // namespace ombrel::fullscreen
