// The real module player on a real PulseAudio server through SDL's
// PulseAudio back end (SDL_AUDIODRIVER=pulseaudio): each test starts its own
// server with a null sink, records the sink's monitor, and drives a song
// player process (pulse_song_player) that it can stall with SIGSTOP and
// whose server it can take away.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "playback/openmpt_player.h"
#include "testing/audio_measures.h"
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
using Clock = std::chrono::steady_clock;
constexpr int kRate = OpenMptPlayer::kSampleRate;

// How long a wait for the player or the server may take; a passing test
// never waits it out.
constexpr milliseconds kTimeout(10000);

// Two samples this close are the same: what reaches the sink is the
// player's output, sample for sample.
constexpr float kSameSample = 1e-6F;

// Where in `recording` (in frames, near `around`) `reference` begins.
std::optional<std::size_t> FindStart(std::span<const float> recording, std::span<const float> reference,
                                     std::size_t around) {
  const std::size_t from = around > 2 * 4096 ? around - 2 * 4096 : 0;
  return test::FindStart(recording, reference, from, around + 65, kSameSample);
}

// The first frame from which `recording` (from `offset`) and `reference`
// differ, or nullopt when they agree for `frames` frames.
std::optional<std::size_t> FirstDifference(std::span<const float> recording, std::size_t offset,
                                           std::span<const float> reference, std::size_t frames) {
  return test::FirstDifference(recording, offset, reference, frames, kSameSample);
}

// Says where the recording departs from the song and how: a gap shows as a
// run of silence.
std::string DescribeDeparture(std::span<const float> recording, std::size_t start, std::size_t frame) {
  std::size_t zeros = 0;
  while (2 * (start + frame + zeros) + 1 < recording.size() && recording[2 * (start + frame + zeros)] == 0.0F &&
         recording[2 * (start + frame + zeros) + 1] == 0.0F) {
    ++zeros;
  }
  return "the song departs from its offline render " + std::to_string(1000 * frame / kRate) + " ms after its start (" +
         std::to_string(1000 * zeros / kRate) + " ms of silence there)";
}

class PulsePlayerTest : public ::testing::Test {
 protected:
  PulsePlayerTest() : folder_(ShortFolder()) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(OMBREL_SOURCE_DIR);
    server_.emplace(SoundServerKind::PulseAudio, folder_ / "server");
  }
  ~PulsePlayerTest() override {
    player_.reset();
    server_.reset();
    if (!HasFailure()) {
      fs::remove_all(folder_);
    } else {
      std::cout << "[   NOTE   ] the server's folder is kept in " << folder_ << "\n";
    }
  }

  // A folder of this test's own, named short: the server's socket lies
  // inside it, and a socket's address holds no more than 107 bytes.
  static fs::path ShortFolder() {
    static int tests = 0;
    return fs::temp_directory_path() / ("ombrel-pulse-" + std::to_string(::getpid()) + "-" + std::to_string(++tests));
  }

  // Records the null sink's monitor from now on, once it delivers: only from
  // then on is the recording a faithful picture of the sink.
  std::unique_ptr<MonitorRecorder> Record() const {
    auto recorder =
        std::make_unique<MonitorRecorder>("unix:" + server_->Socket().string(), std::string(kMonitorName), 1024);
    EXPECT_TRUE(PollUntil([&] { return recorder->Frames() > kRate / 10; }, kTimeout, milliseconds(5)))
        << "the recorder never started";
    return recorder;
  }

  // Starts the player process on SDL's PulseAudio back end and its start-up,
  // as the program does before its first song: from then on its stream runs,
  // silent.
  void StartPlayer() {
    player_.emplace(std::vector<std::string>{PULSE_SONG_PLAYER, OMBREL_SOURCE_DIR},
                    server_->ClientEnvironment().Set("SDL_AUDIODRIVER", "pulseaudio"), folder_ / "player.out",
                    fs::path());
    player_->Send("startup");
    WaitForAnswers(1);
    std::this_thread::sleep_for(milliseconds(500));
  }

  std::string PlayerOutput() const { return player_->Answers(); }

  // Waits until the player has answered `count` commands in all.
  void WaitForAnswers(std::size_t count) const {
    ASSERT_TRUE(player_->Answered(count, kTimeout)) << "the player answered: " << PlayerOutput();
  }

  e2e::ChildProcess& Player() { return player_->Process(); }

  fs::path folder_;
  std::optional<SoundServer> server_;
  std::optional<SongPlayerProcess> player_;
};

TEST_F(PulsePlayerTest, TheSongArrivesExactlyAndStallsOfFiftyMillisecondsLeaveNoGap) {
  constexpr std::size_t kRow = 0;
  constexpr double kSeconds = 4.0;
  const auto recorder = Record();
  StartPlayer();
  player_->Send("start " + std::to_string(kRow));
  WaitForAnswers(2);
  // The whole program stalls now and then, as a busy machine stalls it.
  for (int stall = 0; stall < 6; ++stall) {
    std::this_thread::sleep_for(milliseconds(400));
    Player().Signal(SIGSTOP);
    std::this_thread::sleep_for(milliseconds(50));
    Player().Signal(SIGCONT);
  }
  std::this_thread::sleep_for(milliseconds(1000));
  const auto recording = recorder->Samples();
  const auto reference = OfflineRender(kRow, kSeconds + 1.0);

  const auto audible = FirstAudible(recording);
  ASSERT_TRUE(audible) << "nothing reached the sound server";
  const auto start = FindStart(recording, reference, *audible);
  ASSERT_TRUE(start) << "the recording does not begin like the song";
  const std::size_t frames = std::min(recording.size() / 2 - *start, reference.size() / 2);
  ASSERT_GT(frames, static_cast<std::size_t>(3 * kRate)) << "too little was recorded";
  const auto difference = FirstDifference(recording, *start, reference, frames);
  EXPECT_FALSE(difference) << DescribeDeparture(recording, *start, *difference);
  EXPECT_EQ(PlayerOutput(), "ready\nstarted\n");
}

TEST_F(PulsePlayerTest, ASongChangeIsClickFreeAndStartsTheNewSong) {
  const auto recorder = Record();
  StartPlayer();
  player_->Send("start 0");
  WaitForAnswers(2);
  std::this_thread::sleep_for(milliseconds(700));
  player_->Send("start 1");
  WaitForAnswers(3);
  std::this_thread::sleep_for(milliseconds(1500));
  player_->Send("quit");
  const auto ended = Player().WaitForExit(kTimeout);
  ASSERT_TRUE(ended && ended->Clean()) << (ended ? ended->Describe() : "the player did not end");
  std::this_thread::sleep_for(milliseconds(800));
  const auto recording = recorder->Samples();

  const auto first = OfflineRender(0, 1.0);
  const auto second = OfflineRender(1, 1.0);
  const auto audible = FirstAudible(recording);
  ASSERT_TRUE(audible);
  const auto firstStart = FindStart(recording, first, *audible);
  ASSERT_TRUE(firstStart) << "the first song did not arrive as rendered";
  const auto firstDifference = FirstDifference(recording, *firstStart, first, kRate / 2);
  EXPECT_FALSE(firstDifference) << DescribeDeparture(recording, *firstStart, *firstDifference);
  // The second song starts after the first has played a while.
  std::optional<std::size_t> secondStart;
  for (std::size_t around = *firstStart + kRate / 2; !secondStart && 2 * around < recording.size(); around += 4096) {
    secondStart = FindStart(recording, second, around);
  }
  ASSERT_TRUE(secondStart) << "the second song never started from its beginning";
  const auto difference = FirstDifference(recording, *secondStart, second, kRate / 2);
  EXPECT_FALSE(difference) << DescribeDeparture(recording, *secondStart, *difference);
  // A cut from the song to silence or to the other song steps by about the
  // songs' amplitude; their waveforms themselves step far less.
  const float songStep = std::max(LargestStep(std::span(first).first(kRate)), LargestStep(second));
  EXPECT_LE(LargestStep(recording), songStep * 1.5F) << "a click at the change or at the end";
  EXPECT_EQ(std::abs(recording.back()), 0.0F) << "the program ended in silence";
}

TEST_F(PulsePlayerTest, PlaybackComesBackBySelfWhenTheServerReturns) {
  StartPlayer();
  player_->Send("start 0");
  WaitForAnswers(2);
  std::this_thread::sleep_for(milliseconds(500));
  server_->Kill();
  std::this_thread::sleep_for(milliseconds(1500));
  server_->Start();
  const auto back = Clock::now();
  ASSERT_TRUE(PollUntil([&] { return server_->PlaybackStreams() > 0; }, milliseconds(5000), milliseconds(5)))
      << "the player never came back to the server";
  const double after = std::chrono::duration<double>(Clock::now() - back).count();
  EXPECT_LT(after, 1.0) << "the player came back " << after << " s after the server";
  const auto recorder = Record();
  std::this_thread::sleep_for(milliseconds(1000));
  const auto recording = recorder->Samples();
  EXPECT_TRUE(FirstAudible(recording)) << "the song is not heard again";
  // The player said nothing, and it still plays songs.
  player_->Send("start 1");
  WaitForAnswers(3);
  EXPECT_EQ(PlayerOutput(), "ready\nstarted\nstarted\n");
  std::cout << "[   NOTE   ] playback came back " << after * 1000 << " ms after the server\n";
}

// A click while the server is away is a song change like any other, as on
// the player's own output: SDL goes on calling the lost device at its pace,
// so the clicked song keeps its clock, and the watcher's new device takes it
// up once the server is back. No message.
TEST_F(PulsePlayerTest, AClickDuringALossIsHeardFromItsPlaceOnceItIsBack) {
  StartPlayer();
  player_->Send("start 0");
  WaitForAnswers(2);
  server_->Kill();
  // SDL finds the server gone at its next write, a buffer (213 ms) later at
  // the most.
  std::this_thread::sleep_for(milliseconds(300));
  const auto clicked = player_->Send("start 1");
  WaitForAnswers(3);
  // The server stays away for a while, as a restarting one does.
  std::this_thread::sleep_for(milliseconds(500));
  server_->Start();
  ASSERT_TRUE(PollUntil([&] { return server_->PlaybackStreams() > 0; }, kTimeout, milliseconds(5)))
      << "the player never came back to the server";
  const auto recorder = Record();
  std::this_thread::sleep_for(milliseconds(1000));
  const auto recording = recorder->Samples();
  ASSERT_TRUE(FirstAudible(recording)) << "the clicked song is not heard";
  // Where the clicked song stands 200 ms before the recording's end, against
  // its clock: within the device's buffers, two of 213 ms.
  const std::size_t at = recording.size() / 2 - kRate / 5;
  const double expected = std::chrono::duration<double>(recorder->TimeOf(at) - clicked).count() * kRate;
  const auto late = LateBehindItsClock(recording, at, 1, expected, milliseconds(450));
  EXPECT_TRUE(late) << "the clicked song is not heard from its place";
  EXPECT_EQ(PlayerOutput(), "ready\nstarted\nstarted\n") << "the player said something";
  EXPECT_TRUE(Player().Running()) << "the player ended";
  if (late) {
    std::cout << "[   NOTE   ] the clicked song is heard " << *late << " ms behind its clock\n";
  }
}

}  // namespace
}  // namespace ombrel::test
