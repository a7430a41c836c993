// The player's own PulseAudio output on real servers: a PulseAudio server,
// and PipeWire with its PulseAudio server and WirePlumber, each started by
// the test with a null sink whose monitor it records. The song player
// process (pulse_song_player) is driven through its commands, stalled with
// SIGSTOP and left without its server, also while it is clicked. PipeWire
// runs at its own quantum and at the larger ones of Bluetooth and many USB
// devices too.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "playback/mixer.h"
#include "playback/openmpt_player.h"
#include "playback/playback.h"
#include "playback/queue_plan.h"
#include "testing/offline_render.h"
#include "testing/poll_until.h"
#include "testing/pulse_monitor_recorder.h"
#include "testing/recording_checks.h"
#include "testing/song_player_process.h"
#include "testing/sound_servers.h"
#include "tests/pulse/song_clock.h"

namespace ombrel::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
constexpr int kRate = OpenMptPlayer::kSampleRate;
constexpr std::size_t kRamp = OpenMptPlayer::kRampFrames;

// How long a wait for the player or the server may take. Generous, since the
// sanitizer build runs several times slower and CI runs many tests at once
// on two cores; a passing test never waits it out.
constexpr milliseconds kTimeout(20000);

// Two samples this close are the same: what reaches the sink is the
// player's output, sample for sample.
constexpr float kSameSample = 1e-6F;

// The first frame from which `recording` (from frame `at`) departs from
// the player's own render `reference`, within `frames` frames.
std::optional<std::size_t> FirstDifference(std::span<const float> recording, std::size_t at,
                                           std::span<const float> reference, std::size_t frames) {
  return test::FirstDifference(recording, at, reference, frames, kSameSample);
}

// Where in `recording`, from frame `from` on, the render `reference` begins.
std::optional<std::size_t> FindStart(std::span<const float> recording, std::span<const float> reference,
                                     std::size_t from) {
  return test::FindStart(recording, reference, from, recording.size() / 2, kSameSample);
}

std::string Ms(std::size_t frames) { return std::to_string(1000 * frames / kRate) + " ms"; }

// Says how the largest step of a recording compares with the songs' own: a
// click would step far beyond them.
void NoteSteps(float recorded, float songs) {
  std::cout << "[   NOTE   ] largest step " << recorded << ", the songs' own " << songs << " (ratio "
            << recorded / songs << ")\n";
}

// A server to play through: its kind, and for PipeWire the quantum its graph
// runs at (0: its own, 1024 frames on a null sink). Bluetooth and many USB
// devices make a desktop's graph run at 4096 or 8192.
struct ServerSetting {
  SoundServerKind kind;
  unsigned quantum = 0;
};

const ServerSetting kServerSettings[] = {
    {SoundServerKind::PulseAudio},
    {SoundServerKind::PipeWire},
    {SoundServerKind::PipeWire, 4096},
    {SoundServerKind::PipeWire, 8192},
};

class PulseOutputTest : public ::testing::TestWithParam<ServerSetting> {
 protected:
  void SetUp() override {
    if (!SoundServerInstalled(GetParam().kind)) {
      GTEST_SKIP() << NameOf(GetParam().kind) << " is not installed";
    }
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(OMBREL_SOURCE_DIR);
    server_.emplace(GetParam().kind, folder_ / "server", GetParam().quantum);
  }

  void TearDown() override {
    player_.reset();
    server_.reset();
    if (!HasFailure()) {
      fs::remove_all(folder_);
    } else {
      for (const auto& [name, samples] : kept_) {
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * sizeof(float)));
      }
      std::cout << "[   NOTE   ] the recordings and the player's output are kept in " << folder_ << "\n";
    }
  }

  // How much later than at the server's own quantum a change or a close may
  // be heard: the sink takes up to a quantum more before the rewrite lands,
  // and plays a quantum's worth before what it takes.
  milliseconds QuantumSlack() const { return milliseconds(2 * 1000 * GetParam().quantum / kRate); }

  // Writes `samples` to the test's folder when the test fails, to be looked
  // at (32-bit float stereo frames).
  void Keep(const std::string& name, std::span<const float> samples) {
    kept_.emplace_back(name, std::vector<float>(samples.begin(), samples.end()));
  }

  // Records in pieces of 1024 frames: the server's graph then runs no more
  // often than on a desktop, and a loaded machine does not make it miss a
  // cycle.
  static constexpr std::size_t kRecordingPiece = 1024;

  MonitorRecorder Record(std::string_view monitor = kMonitorName) const {
    return {"unix:" + server_->Socket().string(), std::string(monitor), kRecordingPiece};
  }

  // The most the sink takes at once: the graph's quantum on PipeWire (its
  // own is the recorder's piece), the null sink's block of the latency the
  // player asks for on PulseAudio.
  std::size_t SinkQuantum() const {
    if (GetParam().quantum != 0) return GetParam().quantum;
    return GetParam().kind == SoundServerKind::PipeWire ? kRecordingPiece : 2048;
  }

  // How far from its clock a song may stand once it is heard again: the
  // listener's place is known to within what the sink takes at once, the
  // recording's time stamps to within one of its pieces, and a new stream
  // takes a while of the server's own to start (PipeWire's session manager
  // links it; on a loaded machine up to a few tens of milliseconds), which
  // the player cannot know ahead.
  milliseconds ClockWindow() const {
    return milliseconds(1000 * (SinkQuantum() + kRecordingPiece) / kRate) + kStreamStart;
  }
  static constexpr milliseconds kStreamStart{50};

  // Starts the player process and its start-up, as the program does before
  // its first song: from then on its stream runs, silent.
  void StartPlayer() {
    player_.emplace(std::vector<std::string>{PULSE_SONG_PLAYER, OMBREL_SOURCE_DIR}, server_->ClientEnvironment(),
                    folder_ / "player.out", folder_ / "player.err");
    Command("startup");
  }

  // Sends a command and waits for its answer.
  SongPlayerProcess::Clock::time_point Command(const std::string& line) {
    const auto at = player_->Send(line);
    EXPECT_TRUE(player_->Answered(++answers_, kTimeout)) << "no answer to " << line << ": " << player_->Answers();
    return at;
  }

  // Sends a command while the player is stalled: it is answered later.
  void CommandDuringAStall(const std::string& line, const MonitorRecorder& recorder) {
    player_->Process().Signal(SIGSTOP);
    player_->Send(line);
    // The whole program stands still for 200 ms of the sink's time.
    RecordFor(recorder, milliseconds(200));
    player_->Process().Signal(SIGCONT);
    EXPECT_TRUE(player_->Answered(++answers_, kTimeout)) << player_->Answers();
  }

  // Waits until the recording has grown by `time` of sound.
  static void RecordFor(const MonitorRecorder& recorder, milliseconds time) {
    const std::size_t target = recorder.Frames() + static_cast<std::size_t>(time.count()) * kRate / 1000;
    ASSERT_TRUE(PollUntil([&] { return recorder.Frames() >= target; }, kTimeout, milliseconds(5)))
        << "the recording stopped growing";
  }

  // Waits until the recording holds sound.
  static std::size_t WaitUntilAudible(const MonitorRecorder& recorder, std::size_t from = 0) {
    std::optional<std::size_t> audible;
    PollUntil(
        [&] {
          const auto samples = recorder.Samples();
          audible = FirstAudible(samples, from);
          return audible.has_value();
        },
        kTimeout, milliseconds(5));
    EXPECT_TRUE(audible) << "nothing was heard";
    return audible.value_or(0);
  }

  // A folder of the test's own. Its name is short: a socket's path inside
  // it must fit the 108 bytes a socket address holds.
  static fs::path Folder() {
    static int tests = 0;
    return fs::temp_directory_path() / ("ombrel-sound-" + std::to_string(::getpid()) + "-" + std::to_string(++tests));
  }

  // The two songs as a recording holds them: the first from its start to
  // where it departs from its render (its fade-out), the second from its
  // beginning, after the first's fade, to where it departs, if it does.
  struct TwoSongs {
    std::vector<float> first = OfflineRender(0, 4.0);
    std::vector<float> second = OfflineRender(1, 3.0);
    std::size_t firstStart = 0;
    std::size_t firstDeparture = 0;
    std::size_t secondStart = 0;
    std::optional<std::size_t> secondDeparture;

    // What the songs' own waveforms step by at most.
    float SongStep() const { return std::max(LargestStep(std::span(first).first(2 * kRate)), LargestStep(second)); }
  };

  // Finds the two songs in `samples`, whose sound begins at `audible`.
  testing::AssertionResult ReadTwoSongs(const std::vector<float>& samples, std::size_t audible, TwoSongs& songs) {
    Keep("recording.raw", samples);
    Keep("first.raw", songs.first);
    Keep("second.raw", songs.second);
    const auto firstStart = FindStart(samples, songs.first, audible > 64 ? audible - 64 : 0);
    if (!firstStart) {
      return testing::AssertionFailure() << "the first song does not begin as rendered";
    }
    const auto firstDeparture = FirstDifference(samples, *firstStart, songs.first, samples.size() / 2);
    if (!firstDeparture) {
      return testing::AssertionFailure() << "the first song never stopped";
    }
    const auto secondStart = FindStart(samples, songs.second, *firstStart + *firstDeparture);
    if (!secondStart) {
      return testing::AssertionFailure() << "the second song never started from its beginning";
    }
    songs.firstStart = *firstStart;
    songs.firstDeparture = *firstDeparture;
    songs.secondStart = *secondStart;
    songs.secondDeparture = FirstDifference(samples, *secondStart, songs.second, samples.size() / 2);
    return testing::AssertionSuccess();
  }

  fs::path folder_ = Folder();
  std::optional<SoundServer> server_;
  std::optional<SongPlayerProcess> player_;
  std::size_t answers_ = 0;
  std::vector<std::pair<std::string, std::vector<float>>> kept_;
};

TEST_P(PulseOutputTest, TheSongsArriveSampleForSampleThroughTheRewriteOfTheQueue) {
  const auto recorder = Record();
  StartPlayer();
  Command("start 0");
  const std::size_t audible = WaitUntilAudible(recorder);
  RecordFor(recorder, milliseconds(800));
  Command("start 1");
  // Longer than the queue: whatever was queued of the first song before the
  // change would have played by then.
  RecordFor(recorder, milliseconds(1200) + QuantumSlack());
  const auto samples = recorder.Samples();
  // The first song plays sample for sample until the song start fades it
  // out (the close it begins with); after the fade, silence until the second
  // song, which then plays sample for sample to the end: nothing of the old
  // queue plays after it.
  TwoSongs songs;
  ASSERT_TRUE(ReadTwoSongs(samples, audible, songs));
  EXPECT_GE(songs.firstDeparture, static_cast<std::size_t>(kRate / 2))
      << "the first song departs after " << Ms(songs.firstDeparture);
  const std::size_t fadeEnd = songs.firstStart + songs.firstDeparture + 2 * kRamp;
  const auto between = FirstAudible(std::span(samples).first(2 * songs.secondStart), fadeEnd);
  EXPECT_FALSE(between) << "sound " << Ms(*between - fadeEnd) << " after the first song's fade-out";
  EXPECT_FALSE(songs.secondDeparture) << "the second song departs from its render after " << Ms(*songs.secondDeparture);
  EXPECT_GT(samples.size() / 2 - songs.secondStart, static_cast<std::size_t>(kRate)) << "too little was recorded";
  EXPECT_LE(LargestStep(samples), songs.SongStep() * 1.5F) << "a click at the change";
  NoteSteps(LargestStep(samples), songs.SongStep());
  EXPECT_EQ(player_->Answers(), "ready\nstarted\nstarted\n");
}

TEST_P(PulseOutputTest, AChangeAndACloseThatComeDuringAStallAreClickFreeAndLeaveNoGap) {
  const auto recorder = Record();
  StartPlayer();
  Command("start 0");
  const std::size_t audible = WaitUntilAudible(recorder);
  RecordFor(recorder, milliseconds(500));
  CommandDuringAStall("start 1", recorder);
  RecordFor(recorder, milliseconds(600));
  CommandDuringAStall("close", recorder);
  // Longer than the queue: whatever was queued before the close would have
  // played by then.
  RecordFor(recorder, milliseconds(800) + QuantumSlack());
  const auto samples = recorder.Samples();
  // Each song plays sample for sample through the stall before its change
  // (so without a gap) until its fade-out, and after the close's fade only
  // silence follows.
  TwoSongs songs;
  ASSERT_TRUE(ReadTwoSongs(samples, audible, songs));
  EXPECT_GE(songs.firstDeparture, static_cast<std::size_t>(kRate * 4 / 10))
      << "the first song departs after " << Ms(songs.firstDeparture) << ", before its stall ended";
  ASSERT_TRUE(songs.secondDeparture) << "the second song never stopped";
  EXPECT_GE(*songs.secondDeparture, static_cast<std::size_t>(kRate * 4 / 10))
      << "the second song departs after " << Ms(*songs.secondDeparture) << ", before its stall ended";
  const std::size_t fadeEnd = songs.secondStart + *songs.secondDeparture + 2 * kRamp;
  const auto after = FirstAudible(samples, fadeEnd);
  EXPECT_FALSE(after) << "sound " << Ms(*after - fadeEnd) << " after the close's fade-out";
  EXPECT_LE(LargestStep(samples), songs.SongStep() * 1.5F) << "a click at the change or the close";
  NoteSteps(LargestStep(samples), songs.SongStep());
  EXPECT_GT(samples.size() / 2 - fadeEnd, static_cast<std::size_t>(kRate / 2)) << "too little was recorded";
}

TEST_P(PulseOutputTest, NothingOfTheSongIsHeardAfterTheFadeOfAClose) {
  struct Case {
    const char* name;
    const char* command;
  };
  for (const Case& c : {Case{"the close", "close"}, Case{"the program's end", "quit"}}) {
    SCOPED_TRACE(c.name);
    const auto recorder = Record();
    answers_ = 0;
    StartPlayer();
    Command("start 0");
    const std::size_t audible = WaitUntilAudible(recorder);
    RecordFor(recorder, milliseconds(600));
    player_->Send(c.command);
    if (c.command == std::string("quit")) {
      const auto status = player_->Process().WaitForExit(kTimeout);
      ASSERT_TRUE(status && status->Clean()) << "the player did not end cleanly";
    } else {
      EXPECT_TRUE(player_->Answered(++answers_, kTimeout));
    }
    // Longer than the queue: whatever was queued before the close would
    // have played by then.
    RecordFor(recorder, milliseconds(800) + QuantumSlack());
    const auto samples = recorder.Samples();
    Keep(std::string("recording ") + c.name + ".raw", samples);
    const auto song = OfflineRender(0, 4.0);
    Keep("song.raw", song);
    const auto start = FindStart(samples, song, audible > 64 ? audible - 64 : 0);
    ASSERT_TRUE(start);
    const auto departure = FirstDifference(samples, *start, song, samples.size() / 2);
    ASSERT_TRUE(departure) << "the song never stopped";
    const std::size_t fadeEnd = *start + *departure + 2 * kRamp;
    const auto after = FirstAudible(samples, fadeEnd);
    EXPECT_FALSE(after) << "the song is heard again " << Ms(*after - fadeEnd) << " after its fade-out";
    // The song's own steps over its first two seconds, more than it plays
    // before the close at any quantum.
    const float songStep = LargestStep(std::span(song).first(2 * 2 * kRate));
    EXPECT_LE(LargestStep(samples), songStep * 1.5F) << "a click at the close";
    NoteSteps(LargestStep(samples), songStep);
    player_.reset();
  }
}

TEST_P(PulseOutputTest, TheServerKilledAndStartedAgainBringsTheSongBackInTime) {
  std::optional<MonitorRecorder> before;
  before.emplace("unix:" + server_->Socket().string(), std::string(kMonitorName), kRecordingPiece);
  StartPlayer();
  Command("start 0");
  const std::size_t audible = WaitUntilAudible(*before);
  const auto songClock = before->TimeOf(audible);
  RecordFor(*before, milliseconds(300));
  before.reset();
  server_->Kill();
  // The server stays away for a while, as a restarting one does.
  std::this_thread::sleep_for(milliseconds(500));
  server_->Start();
  ASSERT_TRUE(PollUntil([&] { return server_->PlaybackStreams() > 0; }, kTimeout))
      << "the player never came back to the server";
  const auto after = Record();
  const std::size_t heard = WaitUntilAudible(after);
  RecordFor(after, milliseconds(300));
  const auto samples = after.Samples();
  Keep("recording.raw", samples);
  // Where the song stands 100 ms after it is heard again, against where the
  // clock puts it: it kept time while no server was there.
  const std::size_t at = heard + kRate / 10;
  const double expected = std::chrono::duration<double>(after.TimeOf(at) - songClock).count() * kRate;
  const auto late = LateBehindItsClock(samples, at, 0, expected, ClockWindow());
  ASSERT_TRUE(late) << "the song did not come back within " << ClockWindow().count() << " ms of its clock";
  EXPECT_EQ(player_->Answers(), "ready\nstarted\n") << "the player said something";
  // One line for the loss and one for the return, in the program's words.
  EXPECT_EQ(LinesWith(folder_ / "player.err", "Ombrel '99: the sound server went away ("), 1U);
  EXPECT_EQ(LinesWith(folder_ / "player.err", "Ombrel '99: the sound server is back after "), 1U);
  std::cout << "[   NOTE   ] the song came back " << *late << " ms behind its clock (window " << ClockWindow().count()
            << " ms)\n";
}

// A click while the server is away, or just back, or playing again, is a
// song change like any other: no message, and the clicked song is heard from
// where its clock puts it once the server is back.
TEST_P(PulseOutputTest, AClickAroundALossOfTheServerStartsTheSongInTime) {
  enum class Moment { WhileAway, JustBack, PlayingAgain };
  struct Case {
    const char* name;
    Moment moment;
  };
  for (const Case& c :
       {Case{"while the server is away", Moment::WhileAway}, Case{"as the new stream comes up", Moment::JustBack},
        Case{"once the stream plays again", Moment::PlayingAgain}}) {
    SCOPED_TRACE(c.name);
    answers_ = 0;
    {
      const auto before = Record();
      StartPlayer();
      Command("start 0");
      WaitUntilAudible(before);
      RecordFor(before, milliseconds(300));
    }
    server_->Kill();
    std::optional<SongPlayerProcess::Clock::time_point> clicked;
    if (c.moment == Moment::WhileAway) {
      clicked = Command("start 1");
    }
    // The server stays away for a while, as a restarting one does.
    std::this_thread::sleep_for(milliseconds(500));
    server_->Start();
    const auto backAt = SongPlayerProcess::Clock::now();
    ASSERT_TRUE(PollUntil([&] { return server_->PlaybackStreams() > 0; }, kTimeout, milliseconds(2)))
        << "the player never came back to the server";
    if (c.moment == Moment::JustBack) {
      // The player's new stream is there: the click lands as it takes the
      // song up from the clock.
      clicked = Command("start 1");
    }
    const auto after = Record();
    WaitUntilAudible(after);
    if (c.moment == Moment::PlayingAgain) {
      RecordFor(after, milliseconds(100));
      clicked = Command("start 1");
    }
    RecordFor(after, milliseconds(700) + QuantumSlack());
    const auto samples = after.Samples();
    Keep(std::string("recording ") + c.name + ".raw", samples);
    // Where the clicked song stands 200 ms before the recording's end.
    const std::size_t at = samples.size() / 2 - kRate / 5;
    const double expected = std::chrono::duration<double>(after.TimeOf(at) - *clicked).count() * kRate;
    // A change on a playing stream is heard after what the sink reads ahead
    // and the quantum it takes before the rewrite lands; on a stream that
    // has only just come up, before its steps are known, the sink is taken
    // to read as far ahead as a desktop's largest quantum.
    const auto window =
        milliseconds(150) + QuantumSlack() +
        (c.moment == Moment::JustBack ? milliseconds(1000 * ReadSteps::kUnknownQuantum / kRate) : milliseconds(0));
    const auto late = LateBehindItsClock(samples, at, 1, expected, window);
    ASSERT_TRUE(late) << "the clicked song is not within " << window.count() << " ms of its place";
    EXPECT_EQ(player_->Answers(), "ready\nstarted\nstarted\n") << "the player said something";
    EXPECT_TRUE(player_->Process().Running()) << "the player ended";
    std::cout << "[   NOTE   ] clicked " << c.name << " ("
              << std::chrono::duration<double, std::milli>(*clicked - backAt).count()
              << " ms from the server's return): heard " << *late << " ms behind its clock\n";
    player_.reset();
    // Each case's notes are kept apart, to be looked at when it fails.
    fs::rename(folder_ / "player.err", folder_ / (std::string("player ") + c.name + ".err"));
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseOutputTest, ::testing::ValuesIn(kServerSettings), [](const auto& setting) {
  const std::string kind(NameOf(setting.param.kind));
  return setting.param.quantum == 0 ? kind : kind + "AtQuantum" + std::to_string(setting.param.quantum);
});

// Whether `recording`, where it departs from `song` (which begins at frame
// `start`, departing `departure` frames in), holds the song's whole fade-out:
// each of its frames the song's own times the ramp, down to silence. The
// departure is found a frame or two into the fade, where the ramp first
// takes a sample further than the same-sample tolerance.
testing::AssertionResult HoldsTheWholeFade(std::span<const float> recording, std::size_t start,
                                           std::span<const float> song, std::size_t departure) {
  constexpr float kTolerance = 1e-5F;
  for (std::size_t back = 0; back <= 8 && back <= departure; ++back) {
    const std::size_t fade = departure - back;
    bool whole = 2 * (start + fade + kRamp) <= recording.size() && 2 * (fade + kRamp) <= song.size();
    for (std::size_t frame = 0; whole && frame < kRamp; ++frame) {
      const float gain = Mixer::ReplayGain(frame + 1);
      for (std::size_t channel = 0; channel < 2; ++channel) {
        const float expected = song[2 * (fade + frame) + channel] * gain;
        whole = whole && std::abs(recording[2 * (start + fade + frame) + channel] - expected) <= kTolerance;
      }
    }
    if (whole) {
      return testing::AssertionSuccess();
    }
  }
  return testing::AssertionFailure() << "the song departs " << Ms(departure)
                                     << " in without its whole fade-out: the close was cut";
}

// The program's end while a song plays, on sinks that read further and
// further ahead (a PipeWire graph at about 50, 200 and 400 ms, as USB and
// Bluetooth devices make it run): the close waits as long as the sink needs,
// so the whole fade-out is heard and then silence, and nothing is said.
class CloseAtSinkLatencyTest : public PulseOutputTest {};

TEST_P(CloseAtSinkLatencyTest, TheWholeFadeIsHeardAndThenSilence) {
  const auto recorder = Record();
  StartPlayer();
  Command("start 0");
  const std::size_t audible = WaitUntilAudible(recorder);
  RecordFor(recorder, milliseconds(800) + QuantumSlack());
  player_->Send("quit");
  const auto status = player_->Process().WaitForExit(kTimeout);
  ASSERT_TRUE(status && status->Clean()) << "the player did not end cleanly";
  // Longer than the queue and the sink: whatever was queued before the
  // close would have played by then.
  RecordFor(recorder, milliseconds(800) + QuantumSlack());
  const auto samples = recorder.Samples();
  Keep("recording.raw", samples);
  const auto song = OfflineRender(0, 6.0);
  const auto start = FindStart(samples, song, audible > 64 ? audible - 64 : 0);
  ASSERT_TRUE(start) << "the song does not begin as rendered";
  const auto departure = FirstDifference(samples, *start, song, samples.size() / 2);
  ASSERT_TRUE(departure) << "the song never stopped";
  EXPECT_TRUE(HoldsTheWholeFade(samples, *start, song, *departure));
  const std::size_t fadeEnd = *start + *departure + 2 * kRamp;
  const auto after = FirstAudible(samples, fadeEnd);
  EXPECT_FALSE(after) << "sound " << Ms(*after - fadeEnd) << " after the fade-out";
  EXPECT_EQ(LinesWith(folder_ / "player.err", "Ombrel '99: "), 0U) << "the player said something";
  std::cout << "[   NOTE   ] the fade-out began " << Ms(*departure) << " into the song\n";
}

INSTANTIATE_TEST_SUITE_P(Graphs, CloseAtSinkLatencyTest,
                         ::testing::Values(ServerSetting{SoundServerKind::PipeWire, 2048},
                                           ServerSetting{SoundServerKind::PipeWire, 8192},
                                           ServerSetting{SoundServerKind::PipeWire, 16384}),
                         [](const auto& setting) {
                           return "PipeWireAtQuantum" + std::to_string(setting.param.quantum);
                         });

// The stream moved to another sink while a song plays, as when headphones
// are plugged in or the user picks another output: on PulseAudio a second
// null sink, on PipeWire one whose graph runs at 4096 frames. What the
// output learned of the first sink is learned anew, so a change and a close
// on the second are as clean as on the first.
class MovedStreamTest : public PulseOutputTest {};

TEST_P(MovedStreamTest, AChangeAndACloseAfterAMoveAreClickFree) {
  server_->AddSink("other", 4096);
  const auto recorder = Record("other.monitor");
  StartPlayer();
  Command("start 0");
  ASSERT_TRUE(PollUntil([&] { return server_->PlaybackStreams() > 0; }, kTimeout));
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_EQ(server_->MoveStreams("other"), 1);
  const std::size_t audible = WaitUntilAudible(recorder);
  RecordFor(recorder, milliseconds(500));
  Command("start 1");
  RecordFor(recorder, milliseconds(900));
  Command("close");
  RecordFor(recorder, milliseconds(800) + milliseconds(1000 * 4096 / kRate));
  const auto samples = recorder.Samples();
  Keep("recording.raw", samples);
  // The first song arrives on the new sink from wherever it had got to.
  const auto first = OfflineRender(0, 4.0);
  const auto second = OfflineRender(1, 3.0);
  const auto firstAt =
      test::FindStart(first, std::span(samples).subspan(2 * audible), 0, first.size() / 2 - kRate / 10, kSameSample);
  ASSERT_TRUE(firstAt) << "the first song does not go on as rendered on the new sink";
  const auto firstDeparture =
      FirstDifference(samples, audible, std::span(first).subspan(2 * *firstAt), samples.size() / 2);
  ASSERT_TRUE(firstDeparture) << "the first song never stopped";
  EXPECT_GE(*firstDeparture, static_cast<std::size_t>(kRate * 4 / 10))
      << "the first song departs " << Ms(*firstDeparture) << " after the move";
  const auto secondStart = FindStart(samples, second, audible + *firstDeparture);
  ASSERT_TRUE(secondStart) << "the second song never started from its beginning";
  const auto secondDeparture = FirstDifference(samples, *secondStart, second, samples.size() / 2);
  ASSERT_TRUE(secondDeparture) << "the second song never stopped";
  EXPECT_TRUE(HoldsTheWholeFade(samples, *secondStart, second, *secondDeparture));
  const auto between = FirstAudible(std::span(samples).first(2 * *secondStart), audible + *firstDeparture + 2 * kRamp);
  EXPECT_FALSE(between) << "sound between the first song's fade-out and the second song";
  const std::size_t fadeEnd = *secondStart + *secondDeparture + 2 * kRamp;
  const auto after = FirstAudible(samples, fadeEnd);
  EXPECT_FALSE(after) << "sound " << Ms(*after - fadeEnd) << " after the close's fade-out";
  const float songStep =
      std::max(LargestStep(std::span(first).first(2 * 2 * kRate)), LargestStep(std::span(second).first(2 * kRate)));
  EXPECT_LE(LargestStep(std::span(samples).subspan(2 * (audible + kRate / 10))), songStep * 1.5F)
      << "a click at the change or the close";
  EXPECT_EQ(player_->Answers(), "ready\nstarted\nstarted\nclosed\n");
}

INSTANTIATE_TEST_SUITE_P(Servers, MovedStreamTest,
                         ::testing::Values(ServerSetting{SoundServerKind::PulseAudio},
                                           ServerSetting{SoundServerKind::PipeWire}),
                         [](const auto& setting) { return std::string(NameOf(setting.param.kind)); });

TEST(NoSoundServer, TheAudioFailureMessageComes) {
  const fs::path folder = fs::temp_directory_path() / ("ombrel-no-server-" + std::to_string(::getpid()));
  fs::create_directories(folder / "runtime");
  std::ofstream(folder / "asound.conf");
  // No PulseAudio server, no PipeWire, and ALSA without a device.
  e2e::Environment env = e2e::Environment::Inherited();
  env.Set("PULSE_SERVER", "unix:" + (folder / "no-server").string())
      .Set("XDG_RUNTIME_DIR", (folder / "runtime").string())
      .Set("PULSE_RUNTIME_PATH", (folder / "runtime").string())
      .Set("HOME", folder.string())
      .Set("ALSA_CONFIG_PATH", (folder / "asound.conf").string())
      .Unset("SDL_AUDIODRIVER")
      .Unset("PIPEWIRE_RUNTIME_DIR");
  {
    SongPlayerProcess player({PULSE_SONG_PLAYER, OMBREL_SOURCE_DIR}, env, folder / "player.out", folder / "player.err");
    player.Send("startup");
    ASSERT_TRUE(player.Answered(2, kTimeout)) << player.Answers();
    EXPECT_TRUE(player.Answers().starts_with("message: MIDAS error: No audio output")) << player.Answers();
    EXPECT_TRUE(player.Answers().ends_with("stopped\n")) << player.Answers();
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ombrel::test
