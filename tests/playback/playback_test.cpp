// The song start, the player start-up and the fatal audio-error path, against
// a recording player and a recording shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/playback.h"
#include "shell/shell.h"
#include "testing/recording_player.h"
#include "testing/recording_shell.h"
#include "testing/scratch_dir.h"

namespace ombrel::test {
namespace {

using Calls = std::vector<std::string>;
using Operation = RecordingPlayer::Operation;

// The tail every failed player call leaves behind: the last error is queried, its code (42 from
// the recording player) is turned into text, the text is shown with the "MIDAS error: " prefix,
// the player is closed, and the shell stops the program.
const Calls kFailureReport = {
    "MIDASgetLastError",
    "MIDASgetErrorMessage(42)",
    "ShowMessageDialog(MIDAS error: the fake player failed)",
    "MIDASclose",
    "OrderlyStop",
};

// Takes the head by value, so the caller's list stays unchanged. For example, {"MIDASclose"}
// joined with kFailureReport gives six calls.
Calls Joined(Calls head, const Calls& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Puts each call on its own indented line so a failed expectation prints one call per line. An
// empty list gives an empty string.
std::string Listed(const Calls& calls) {
  std::string text;
  for (const auto& call : calls) {
    text += "\n  " + call;
  }
  return text;
}

// Every song is copied into the scratch folder so StartSong finds its files. The shell writes into
// the player's call list, so dialog and stop calls land in the same record in order. Members start
// in declaration order, so the player must come before the shell and the playback that take it.
class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest() { scratch.AddEverySong(); }

  ScratchDir scratch;
  RecordingPlayer player;
  RecordingShell shell{player.calls};
  Playback playback{player, shell};
};

// The player is restarted in full before the load. The second argument of the play call is the
// looping flag the test name refers to.
TEST_F(PlaybackTest, StartSongRestartsThePlayerWithTheSongLooping) {
  playback.StartSong("MUSICDAT\\brain.xm");
  const Calls expected = {
      "MIDASclose",
      "MIDASstartup",
      "MIDASinit",
      "MIDASstartBackgroundPlay(0)",
      "MIDASloadModule(MUSICDAT\\brain.xm)",
      "MIDASplayModule(7, 1)",
  };
  EXPECT_EQ(player.calls, expected) << "calls:" << Listed(player.calls);
  EXPECT_EQ(playback.SongModule(), 7U);
  EXPECT_EQ(playback.SongPlayHandle(), 9U);
}

// Module handle 8 in the last call shows that the song was loaded again rather than reused. Six
// calls match the full sequence of a first start.
TEST_F(PlaybackTest, StartingTheSameSongAgainRestartsItInFull) {
  playback.StartSong("MUSICDAT\\sweet.xm");
  player.calls.clear();
  player.moduleHandle = 8;
  playback.StartSong("MUSICDAT\\sweet.xm");
  EXPECT_EQ(player.calls.front(), "MIDASclose");
  EXPECT_EQ(player.calls.back(), "MIDASplayModule(8, 1)");
  EXPECT_EQ(player.calls.size(), 6U) << "calls:" << Listed(player.calls);
}

// The calls are recorded up to and including the failing one, since the failing call itself is
// still logged.
struct FailingStep {
  const char* name;
  Operation failing;
  Calls callsBeforeReport;
};

// Each step gets a fresh player and shell so records from different steps never mix. The failing
// call must be the last one before the report, so nothing after it runs.
TEST_F(PlaybackTest, EveryFailingStepOfStartSongIsReportedAndStopsTheProgram) {
  const FailingStep steps[] = {
      {"close", Operation::Close, {"MIDASclose"}},
      {"init", Operation::Init, {"MIDASclose", "MIDASstartup", "MIDASinit"}},
      {"background play",
       Operation::StartBackgroundPlay,
       {"MIDASclose", "MIDASstartup", "MIDASinit", "MIDASstartBackgroundPlay(0)"}},
      {"load",
       Operation::LoadModule,
       {"MIDASclose", "MIDASstartup", "MIDASinit", "MIDASstartBackgroundPlay(0)",
        "MIDASloadModule(MUSICDAT\\yeah.xm)"}},
      {"play",
       Operation::PlayModule,
       {"MIDASclose", "MIDASstartup", "MIDASinit", "MIDASstartBackgroundPlay(0)", "MIDASloadModule(MUSICDAT\\yeah.xm)",
        "MIDASplayModule(7, 1)"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    RecordingPlayer failingPlayer;
    failingPlayer.failing = {step.failing};
    RecordingShell stoppingShell(failingPlayer.calls);
    Playback start(failingPlayer, stoppingShell);

    EXPECT_THROW(start.StartSong("MUSICDAT\\yeah.xm"), OrderlyStopped);
    const Calls expected = Joined(step.callsBeforeReport, kFailureReport);
    EXPECT_EQ(failingPlayer.calls, expected)
        << "expected:" << Listed(expected) << "\nactual:" << Listed(failingPlayer.calls);
  }
}

TEST_F(PlaybackTest, AMissingSongDoesNothingAndWhatPlaysGoesOn) {
  playback.StartSong("MUSICDAT\\brain.xm");
  player.calls.clear();

  // The file is replaced by a folder that is built under a temporary name and renamed into the
  // freed path.
  std::filesystem::remove("MUSICDAT/yellow.xm");
  scratch.AddFolder("MUSICDAT/drainbow.xm.tmp");
  std::filesystem::remove("MUSICDAT/drainbow.xm");
  std::filesystem::rename("MUSICDAT/drainbow.xm.tmp", "MUSICDAT/drainbow.xm");

  const std::string_view absentSongs[] = {
      "MUSICDAT\\yellow.xm",    // removed after the start-up
      "MUSICDAT\\drainbow.xm",  // a folder in the file's place
      "MUSICDAT\\nosuch.xm",
  };
  // Each absent path must leave the player untouched. The handles checked afterwards still belong
  // to brain.xm.
  for (const auto path : absentSongs) {
    playback.StartSong(path);
    EXPECT_TRUE(player.calls.empty()) << path << " made calls:" << Listed(player.calls);
  }
  EXPECT_EQ(playback.SongModule(), 7U);
  EXPECT_EQ(playback.SongPlayHandle(), 9U);
}

// Only an upper-case copy of the folder exists. The lower-case, backslash path must still find it.
TEST_F(PlaybackTest, StartSongFindsAFolderCopiedWithUpperCaseNames) {
  std::filesystem::remove_all("MUSICDAT");
  scratch.AddFile("MUSICDAT/ALABASTE.XM");
  playback.StartSong("MUSICDAT\\alabaste.xm");
  EXPECT_EQ(player.calls.back(), "MIDASplayModule(7, 1)") << "calls:" << Listed(player.calls);
}

// Unlike StartSong, there is no close first and no play. The play handle therefore stays 0 while
// the module handle is set.
TEST_F(PlaybackTest, StartModulePlayerLoadsTheStartupSongWithoutPlayingIt) {
  playback.StartModulePlayer();
  const Calls expected = {"MIDASstartup", "MIDASinit", "MIDASstartBackgroundPlay(0)",
                          "MIDASloadModule(MUSICDAT\\sweet.xm)"};
  EXPECT_EQ(player.calls, expected) << "calls:" << Listed(player.calls);
  EXPECT_EQ(playback.SongModule(), 7U);
  EXPECT_EQ(playback.SongPlayHandle(), 0U);
}

// There is no close step here because the start-up begins with MIDASstartup.
TEST_F(PlaybackTest, EveryFailingStepOfTheStartUpIsReportedAndStopsTheProgram) {
  const FailingStep steps[] = {
      {"init", Operation::Init, {"MIDASstartup", "MIDASinit"}},
      {"background play", Operation::StartBackgroundPlay, {"MIDASstartup", "MIDASinit", "MIDASstartBackgroundPlay(0)"}},
      {"load",
       Operation::LoadModule,
       {"MIDASstartup", "MIDASinit", "MIDASstartBackgroundPlay(0)", "MIDASloadModule(MUSICDAT\\sweet.xm)"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    RecordingPlayer failingPlayer;
    failingPlayer.failing = {step.failing};
    RecordingShell stoppingShell(failingPlayer.calls);
    Playback start(failingPlayer, stoppingShell);

    EXPECT_THROW(start.StartModulePlayer(), OrderlyStopped);
    const Calls expected = Joined(step.callsBeforeReport, kFailureReport);
    EXPECT_EQ(failingPlayer.calls, expected)
        << "expected:" << Listed(expected) << "\nactual:" << Listed(failingPlayer.calls);
  }
}

// Index 2 is the dialog, after the last-error query and the message lookup. A null text leaves the
// prefix alone.
TEST_F(PlaybackTest, AFailureWithoutTextShowsThePrefixAlone) {
  player.errorText = nullptr;
  EXPECT_THROW(playback.ReportAudioFailure(), OrderlyStopped);
  EXPECT_EQ(player.calls.at(2), "ShowMessageDialog(MIDAS error: )");
}

// Only one MIDASstartup in the record proves that the nested StartSong did nothing. The record
// must still end with the stop.
TEST_F(PlaybackTest, NoSongStartsWhileAFailureIsBeingReported) {
  player.failing = {Operation::PlayModule};
  // The dialog's nested event loop may deliver an intro tick or a click.
  shell.duringDialog = [this](std::string_view) { playback.StartSong("MUSICDAT\\intros.xm"); };
  EXPECT_THROW(playback.StartSong("MUSICDAT\\brain.xm"), OrderlyStopped);
  const auto started = std::ranges::count(player.calls, std::string("MIDASstartup"));
  EXPECT_EQ(started, 1) << "calls:" << Listed(player.calls);
  EXPECT_EQ(player.calls.back(), "OrderlyStop");
}

// These are the eight bundled paths, in alphabetical order.
TEST(SongTableTest, TheEightFilesAreTheBundledSongsInTheOrderTheyAreLookedFor) {
  const std::vector<std::string_view> expected = {
      "MUSICDAT\\alabaste.xm", "MUSICDAT\\brain.xm", "MUSICDAT\\drainbow.xm", "MUSICDAT\\fbeatles.xm",
      "MUSICDAT\\intros.xm",   "MUSICDAT\\sweet.xm", "MUSICDAT\\yeah.xm",     "MUSICDAT\\yellow.xm"};
  std::vector<std::string_view> paths;
  for (const auto& row : kSongTable) paths.push_back(row.path);
  EXPECT_EQ(paths, expected);
}

TEST(ShellDeathTest, AnOrderlyStopThatComesBackEndsTheProcess) {
  RecordingPlayer player;
  // A shell whose stop comes back, against the promise that it never does.
  RecordingShell shell(OnMessage::Keep, OnStop::Return);
  Playback playback(player, shell);
  // The stop says it came back, and the guard behind it aborts the process
  // (on Windows abort() ends it with exit code 3).
#ifdef _WIN32
  const auto aborted = ::testing::ExitedWithCode(3);
#else
  const auto aborted = ::testing::KilledBySignal(SIGABRT);
#endif
  // EXPECT_EXIT runs the report in a child process and matches the message against what that child
  // writes to stderr.
  EXPECT_EXIT(playback.ReportAudioFailure(), aborted, "orderly stop: the process ends here");
}

TEST(SongTableTest, TheIntroAndTheStartUpUseTheirOwnSongs) {
  // The start-up row must match the song StartModulePlayer loads, and the intro row must match the
  // song the failure test starts during the dialog.
  EXPECT_EQ(kSongTable[kIntroSongRow].path, "MUSICDAT\\intros.xm");
  EXPECT_EQ(kSongTable[kStartupSongRow].path, "MUSICDAT\\sweet.xm");
}

}  // namespace
}  // namespace ombrel::test
