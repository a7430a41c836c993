// Modules that libopenmpt would load although they are damaged: cut-off MOD
// files, which it plays as silence without a word, and files it loads only in
// part, noting so in its load messages. The player refuses both with the
// damaged-file text; complete files of the same formats still play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "playback/module_checks.h"
#include "playback/openmpt_player.h"
#include "playback/player_errors.h"
#include "playback/song_files.h"
#include "testing/scratch_dir.h"

namespace ombrel::test {
namespace {

void PutBigEndian16(std::string& file, std::size_t at, std::uint16_t value) {
  file[at] = static_cast<char>(value >> 8U);
  file[at + 1] = static_cast<char>(value & 0xFFU);
}

void PutLittleEndian(std::string& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    file[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8U * i)) & 0xFFU);
  }
}

// A four-channel ProTracker module: one pattern whose first row strikes
// sample 1 (a looping square wave of `sampleWords` 16-bit words) at C-3.
std::string MakeMod(std::uint16_t sampleWords = 1000) {
  std::string file(1084 + 1024, '\0');
  file.replace(0, 4, "test");
  PutBigEndian16(file, 20 + 22, sampleWords);  // sample 1: length in words
  file[20 + 25] = 64;                          // volume
  PutBigEndian16(file, 20 + 28, sampleWords);  // loop over the whole sample
  for (std::size_t sample = 1; sample < 31; ++sample) {
    PutBigEndian16(file, 20 + sample * 30 + 28, 1);  // no loop
  }
  file[950] = 1;  // song length: one order, playing pattern 0
  file.replace(1080, 4, "M.K.");
  const char cell[] = {0x01, static_cast<char>(0xAC), 0x10, 0x00};  // sample 1, period 428
  file.replace(1084, 4, cell, 4);
  for (std::size_t i = 0; i < 2U * sampleWords; ++i) {
    file += static_cast<char>((i / 16) % 2 == 0 ? 60 : -60);
  }
  return file;
}

// An Impulse Tracker module with one empty pattern that declares
// `patternCount` patterns (the others empty). The format holds at most 240.
std::string MakeIt(std::uint16_t patternCount) {
  constexpr std::size_t kHeader = 0xC0;
  constexpr std::size_t kOrders = 2;
  std::string file(kHeader + kOrders + 4U * patternCount, '\0');
  file.replace(0, 4, "IMPM");
  PutLittleEndian(file, 0x20, kOrders, 2);
  PutLittleEndian(file, 0x26, patternCount, 2);
  PutLittleEndian(file, 0x28, 0x0214, 2);  // made with and for Impulse Tracker 2.14
  PutLittleEndian(file, 0x2A, 0x0214, 2);
  PutLittleEndian(file, 0x2C, 0x0009, 2);  // stereo, linear slides
  file[0x30] = static_cast<char>(128);     // global volume
  file[0x31] = 48;                         // mixing volume
  file[0x32] = 6;                          // speed
  file[0x33] = 125;                        // tempo
  file[0x34] = static_cast<char>(128);     // separation
  for (std::size_t channel = 0; channel < 64; ++channel) {
    file[0x40 + channel] = 32;
    file[0x80 + channel] = 64;
  }
  file[kHeader] = 0;                           // order 0: pattern 0
  file[kHeader + 1] = static_cast<char>(255);  // end of the song
  PutLittleEndian(file, kHeader + kOrders, static_cast<std::uint32_t>(file.size()), 4);
  std::string pattern(8 + 64, '\0');  // 64 empty rows
  PutLittleEndian(pattern, 0, 64, 2);
  PutLittleEndian(pattern, 2, 64, 2);
  return file + pattern;
}

struct ModuleCase {
  const char* name;
  std::string bytes;
  PlayerError code;    // kNone: it loads and plays
  std::string reason;  // the text in the damaged-file message's brackets
};

std::string Cut(const std::string& file, std::size_t length) { return file.substr(0, length); }

TEST(DamagedModules, AreRefusedWithTheReasonWhateverTheirFormat) {
  const std::string mod = MakeMod();
  const std::string needs = " bytes, but its contents need at least " + std::to_string(mod.size());
  const ModuleCase cases[] = {
      {"a complete MOD", mod, PlayerError::None, ""},
      {"a MOD cut inside its sample data", Cut(mod, 3000), PlayerError::ModuleDamaged, "it ends after 3000" + needs},
      {"a MOD cut one byte short", Cut(mod, mod.size() - 1), PlayerError::ModuleDamaged,
       "it ends after " + std::to_string(mod.size() - 1) + needs},
      {"a MOD cut inside its pattern", Cut(mod, 1500), PlayerError::ModuleDamaged, "it ends after 1500" + needs},
      {"a MOD with nothing after its header", Cut(mod, 1084), PlayerError::ModuleDamaged, "it ends after 1084" + needs},
      {"a MOD with bytes after its end", mod + "trailing", PlayerError::None, ""},
      {"a complete IT", MakeIt(1), PlayerError::None, ""},
      {"an IT that libopenmpt loads only in part", MakeIt(300), PlayerError::ModuleDamaged,
       "libopenmpt: The module contains 300 patterns but only 240 patterns can be loaded in "
       "this OpenMPT version."},
  };
  const ScratchDir scratch;
  OpenMptPlayer player(AudioOutput::Offline);
  // The message names the file the way the system writes paths.
  const std::string shown = PathText(std::filesystem::path("MUSICDAT") / "song.xm");
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(player.MIDASinit());
    ASSERT_TRUE(player.MIDASstartBackgroundPlay(0));
    scratch.AddFile("MUSICDAT/song.xm", c.bytes);
    const ModuleHandle module = player.MIDASloadModule("MUSICDAT\\song.xm");
    if (c.code == PlayerError::None) {
      EXPECT_NE(module, 0U) << player.MIDASgetErrorMessage(player.MIDASgetLastError());
      EXPECT_NE(player.MIDASplayModule(module, 1), 0U);
    } else {
      EXPECT_EQ(module, 0U);
      EXPECT_EQ(player.MIDASgetLastError(), static_cast<PlayerErrorNumber>(c.code));
      EXPECT_EQ(std::string(player.MIDASgetErrorMessage(player.MIDASgetLastError())),
                "The song file \"" + shown + "\" is damaged and could not be loaded (" + c.reason + ").");
    }
    player.MIDASclose();
  }
}

TEST(DamagedModules, ACompleteModIsHeard) {
  const ScratchDir scratch;
  scratch.AddFile("MUSICDAT/song.xm", MakeMod());
  OpenMptPlayer player(AudioOutput::Offline);
  ASSERT_TRUE(player.MIDASinit());
  ASSERT_TRUE(player.MIDASstartBackgroundPlay(0));
  ASSERT_NE(player.MIDASplayModule(player.MIDASloadModule("MUSICDAT\\song.xm"), 1), 0U);
  std::vector<float> out(OpenMptPlayer::kSampleRate / 5 * 2);
  player.RenderOffline(out);
  const float peak = std::ranges::max(out, {}, [](float s) { return std::abs(s); });
  EXPECT_GT(std::abs(peak), 0.05F);
}

TEST(DamagedModules, OnlyWarningsAndErrorsInTheLoadMessagesCount) {
  struct Row {
    const char* name;
    const char* messages;
    std::optional<std::string> damage;
  };
  const Row rows[] = {
      {"no messages", "", std::nullopt},
      {"notes only", "info: Some note.\ndebug: Details.", std::nullopt},
      {"a warning", "warning: Unknown sample format.", "libopenmpt: Unknown sample format."},
      {"an error after a note", "info: Some note.\nerror: Allocating patterns failed",
       "libopenmpt: Allocating patterns failed"},
      {"the first of two warnings", "warning: First.\nwarning: Second.", "libopenmpt: First."},
      {"a warning with no text", "warning: ", std::nullopt},
      {"a level only as part of the text", "info: warning: not a level", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindDamageInLoadMessages(row.messages), row.damage) << row.name;
  }
}

}  // namespace
}  // namespace ombrel::test
