// The program's lifecycle as a whole: its title, where its window goes, and
// that every way out destroys the main screen and ends with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "playback/songs.h"
#include "tests/playback/recording_player.h"
#include "tests/playback/scratch_dir.h"
#include "ui/headless_platform.h"

namespace ombrel::test {
namespace {

using Log = std::vector<std::string>;

// The platform's log without pointer traffic, for comparing orders.
Log Lifecycle(ui::HeadlessPlatform& platform) {
  Log log = platform.Log();
  std::erase_if(log, [](const std::string& line) { return line.starts_with("pointer"); });
  return log;
}

class Program : public ::testing::Test {
 protected:
  Program() {
    scratch_.AddEverySong();
  }

  ScratchDir scratch_;
  RecordingPlayer player_;
};

TEST_F(Program, StartsWithItsTitleCentredAndEndsWithExitCodeZeroWhenClosed) {
  const std::pair<ui::Size, std::string> screens[] = {{{1024, 768}, "show window at 175,125"},
                                                      {{800, 600}, "show window at 63,41"},
                                                      {{640, 480}, "show window at 0,0"}};
  for (const auto& [screen, placed] : screens) {
    ui::HeadlessPlatform platform(screen);
    EXPECT_EQ(RunOmbrel(platform, player_), 0);
    EXPECT_EQ(Lifecycle(platform), (Log{"create window \"Ombrel '99\" 674x518", placed, "script ended: close request",
                                       "hide window", "destroy window"}));
  }
}

TEST_F(Program, AnAudioFailureOnAClickIsShownThenTheProgramStopsInOrder) {
  ui::HeadlessPlatform platform;
  player_.failing = {RecordingPlayer::Operation::kInit};
  player_.errorText = "No audio output device could be opened (no sound card).";
  platform.Click(300, 120);  // the first title is lit when the menu comes up
  platform.PostAction([&] { ADD_FAILURE() << "the loop went on after the orderly stop"; });

  EXPECT_EQ(RunOmbrel(platform, player_), 0);
  EXPECT_EQ(Lifecycle(platform),
            (Log{"create window \"Ombrel '99\" 674x518", "show window at 175,125",
                 "message dialog: MIDAS error: No audio output device could be opened (no sound card).",
                 "hide window", "destroy window"}));
  ASSERT_FALSE(platform.Dialogs().empty());
  EXPECT_EQ(platform.Dialogs().front().caption, "Ombrel '99");
  EXPECT_EQ(player_.calls.back(), "MIDASclose") << "the player is closed after the message";
}

TEST_F(Program, TheSystemsEndNoticeStopsTheProgramWithExitCodeZero) {
  ui::HeadlessPlatform platform;
  ui::PlatformEvent endNotice;
  endNotice.type = ui::PlatformEvent::Type::EndSession;
  platform.Post(endNotice);
  platform.PostAction([&] { ADD_FAILURE() << "the loop went on after the end notice"; });

  EXPECT_EQ(RunOmbrel(platform, player_), 0);
  EXPECT_EQ(Lifecycle(platform),
            (Log{"create window \"Ombrel '99\" 674x518", "show window at 175,125", "hide window", "destroy window"}));
}

}  // namespace
}  // namespace ombrel::test
