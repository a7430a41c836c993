// The real module player on a real PulseAudio server: each test starts its
// own server with a null sink, records the sink's monitor, and drives a song
// player process (pulse_song_player) that it can stall with SIGSTOP and
// whose server it can take away.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "playback/openmpt_player.h"
#include "playback/playback.h"
#include "testing/audio_measures.h"
#include "testing/child_process.h"
#include "testing/poll_until.h"

namespace ombrel::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
constexpr int kRate = OpenMptPlayer::kSampleRate;

using e2e::ChildErrors;
using e2e::ChildInput;
using e2e::ChildProcess;
using e2e::Environment;
using e2e::LaunchOptions;

// How long a child that was told to end may take to do so.
constexpr milliseconds kEndTimeout{10000};

// A child with the environment `environment`, its standard output going to
// `out` (or nowhere) and its standard error to the test's own; commands
// reach it on its standard input when asked.
LaunchOptions Launch(std::vector<std::string> argv, Environment environment, fs::path out = {},
                     ChildInput input = ChildInput::None) {
  LaunchOptions options;
  options.argv = std::move(argv);
  options.environment = std::move(environment);
  options.stdoutFile = std::move(out);
  options.errors = ChildErrors::Inherited;
  options.input = input;
  return options;
}

bool CanConnect(const fs::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

// Waits for `done` for at most `limit`; true when it came.
template <typename Condition>
bool WaitFor(Condition done, std::chrono::milliseconds limit) {
  return PollUntil(done, limit, milliseconds(5));
}

// A PulseAudio server of our own, in a private folder, with one null sink at
// the player's own format, so what reaches the sink is the player's output
// sample for sample. As root PulseAudio warns that it is meant for a user
// session and runs all the same; it loads only the modules named here.
class PulseServer {
 public:
  explicit PulseServer(const fs::path& folder) : folder_(folder) { Start(); }

  void Start() {
    server_.emplace(Launch({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                            "--disallow-exit", "--log-target=file:" + (folder_ / "server.log").string(), "-L",
                            "module-native-protocol-unix auth-anonymous=1 socket=" + Socket().string(), "-L",
                            "module-null-sink sink_name=ombrel format=float32le rate=48000 channels=2"},
                           ClientEnvironment()));
    ASSERT_TRUE(WaitFor([this] { return CanConnect(Socket()); }, milliseconds(10000)))
        << "the PulseAudio server did not come up; its log is in " << folder_;
  }

  // Ends the server the hard way, as a crash would.
  void Kill() {
    server_->Kill();
    server_.reset();
  }

  fs::path Socket() const { return folder_ / "native"; }

  // The test's environment with what a client of this server needs.
  Environment ClientEnvironment() const {
    Environment environment = Environment::Inherited();
    environment.Set("PULSE_SERVER", "unix:" + Socket().string())
        .Set("HOME", folder_.string())
        .Set("XDG_RUNTIME_DIR", folder_.string())
        .Set("PULSE_RUNTIME_PATH", folder_.string());
    return environment;
  }

 private:
  fs::path folder_;
  std::optional<ChildProcess> server_;
};

// Records the null sink's monitor into a file of 32-bit float stereo frames.
class Recorder {
 public:
  Recorder(const PulseServer& server, fs::path file)
      : file_(std::move(file)),
        parec_(Launch({"parec", "--device=ombrel.monitor", "--format=float32le", "--rate=48000", "--channels=2",
                       "--raw", "--latency-msec=20"},
                      server.ClientEnvironment(), file_)) {
    // The monitor delivers its first data a while after the recorder starts:
    // only from then on is the recording a faithful picture of the sink.
    EXPECT_TRUE(WaitFor(
        [this] {
          std::error_code error;
          return fs::file_size(file_, error) > 8 * kRate / 10 && !error;
        },
        milliseconds(10000)))
        << "the recorder never started";
  }

  // The last few blocks on their way to the file are lost with the recorder,
  // so stop it a while after the last sound of interest.
  std::vector<float> Stop() {
    parec_.Signal(SIGTERM);
    EXPECT_TRUE(parec_.WaitForExit(kEndTimeout)) << "the recorder did not end when told to";
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }

 private:
  fs::path file_;
  ChildProcess parec_;
};

// The first frame whose sample is audible (as the player counts it), if any.
std::optional<std::size_t> FirstAudibleFrame(std::span<const float> samples, std::size_t fromFrame = 0) {
  for (std::size_t i = 2 * fromFrame; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 1e-4F) {
      return i / 2;
    }
  }
  return std::nullopt;
}

// The player's own output for the song of `row`, rendered offline.
std::vector<float> OfflineRender(std::size_t row, double seconds) {
  OpenMptPlayer player(AudioOutput::Offline);
  EXPECT_TRUE(player.MIDASinit());
  EXPECT_TRUE(player.MIDASstartBackgroundPlay(0));
  const ModuleHandle module = player.MIDASloadModule(std::string(kSongTable.at(row).path).c_str());
  EXPECT_NE(player.MIDASplayModule(module, 1), 0U);
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
  player.RenderOffline(out);
  return out;
}

constexpr float kSameSample = 1e-6F;

// Where in `recording` (in frames, near `around`) `reference` begins: the
// offset at which the first 10 ms agree sample for sample.
std::optional<std::size_t> FindStart(std::span<const float> recording, std::span<const float> reference,
                                     std::size_t around) {
  constexpr std::size_t kProbe = 2 * kRate / 100;
  const std::size_t from = around > 2 * 4096 ? around - 2 * 4096 : 0;
  for (std::size_t offset = from; offset <= around + 64; ++offset) {
    if (2 * offset + kProbe > recording.size()) {
      break;
    }
    bool same = true;
    for (std::size_t i = 0; i < kProbe && same; ++i) {
      same = std::abs(recording[2 * offset + i] - reference[i]) <= kSameSample;
    }
    if (same) {
      return offset;
    }
  }
  return std::nullopt;
}

// The first frame from which `recording` (from `offset`) and `reference`
// differ, or nullopt when they agree for `frames` frames.
std::optional<std::size_t> FirstDifference(std::span<const float> recording, std::size_t offset,
                                           std::span<const float> reference, std::size_t frames) {
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    if (std::abs(recording[2 * offset + i] - reference[i]) > kSameSample) {
      return i / 2;
    }
  }
  return std::nullopt;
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
  PulsePlayerTest()
      : folder_(fs::temp_directory_path() / ("ombrel-pulse-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::current_path(OMBREL_SOURCE_DIR);
    server_.emplace(folder_);
  }
  ~PulsePlayerTest() override {
    player_.reset();
    server_.reset();
    if (!HasFailure()) {
      fs::remove_all(folder_);
    }
  }

  // Starts the player process and its start-up, as the program does before
  // its first song: from then on its stream runs, silent.
  void StartPlayer() {
    player_.emplace(Launch({PULSE_SONG_PLAYER, OMBREL_SOURCE_DIR},
                           server_->ClientEnvironment().Set("SDL_AUDIODRIVER", "pulseaudio"), folder_ / "player.out",
                           ChildInput::CommandPipe));
    player_->Send("startup");
    WaitForAnswers(1);
    std::this_thread::sleep_for(milliseconds(500));
  }

  std::string PlayerOutput() const {
    std::ifstream in(folder_ / "player.out");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Waits until the player has answered `count` commands in all.
  void WaitForAnswers(std::size_t count) const {
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::string out = PlayerOutput();
          return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) >= count;
        },
        milliseconds(10000)))
        << "the player answered: " << PlayerOutput();
  }

  fs::path folder_;
  std::optional<PulseServer> server_;
  std::optional<ChildProcess> player_;
};

TEST_F(PulsePlayerTest, TheSongArrivesExactlyAndStallsOfFiftyMillisecondsLeaveNoGap) {
  constexpr std::size_t kRow = 0;
  constexpr double kSeconds = 4.0;
  Recorder recorder(*server_, folder_ / "song.raw");
  StartPlayer();
  player_->Send("start " + std::to_string(kRow));
  WaitForAnswers(2);
  // The whole program stalls now and then, as a busy machine stalls it.
  for (int stall = 0; stall < 6; ++stall) {
    std::this_thread::sleep_for(milliseconds(400));
    player_->Signal(SIGSTOP);
    std::this_thread::sleep_for(milliseconds(50));
    player_->Signal(SIGCONT);
  }
  std::this_thread::sleep_for(milliseconds(1000));
  const auto recording = recorder.Stop();
  const auto reference = OfflineRender(kRow, kSeconds + 1.0);

  const auto audible = FirstAudibleFrame(recording);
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
  Recorder recorder(*server_, folder_ / "change.raw");
  StartPlayer();
  player_->Send("start 0");
  WaitForAnswers(2);
  std::this_thread::sleep_for(milliseconds(700));
  player_->Send("start 1");
  WaitForAnswers(3);
  std::this_thread::sleep_for(milliseconds(1500));
  player_->Send("quit");
  const auto ended = player_->WaitForExit(kEndTimeout);
  ASSERT_TRUE(ended && ended->Clean()) << (ended ? ended->Describe() : "the player did not end");
  std::this_thread::sleep_for(milliseconds(800));
  const auto recording = recorder.Stop();

  const auto first = OfflineRender(0, 1.0);
  const auto second = OfflineRender(1, 1.0);
  const auto audible = FirstAudibleFrame(recording);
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

// How many playback streams the server has.
int PlaybackStreams(const PulseServer& server) {
  ChildProcess pactl(Launch({"pactl", "list", "short", "sink-inputs"}, server.ClientEnvironment(),
                            fs::path(server.Socket()).replace_filename("streams.txt")));
  const auto ended = pactl.WaitForExit(kEndTimeout);
  if (!ended || !ended->Clean()) {
    return 0;
  }
  std::ifstream in(fs::path(server.Socket()).replace_filename("streams.txt"));
  std::string text{std::istreambuf_iterator<char>(in), {}};
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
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
  ASSERT_TRUE(WaitFor([&] { return PlaybackStreams(*server_) > 0; }, milliseconds(5000)))
      << "the player never came back to the server";
  const double after = std::chrono::duration<double>(Clock::now() - back).count();
  EXPECT_LT(after, 1.0) << "the player came back " << after << " s after the server";
  Recorder recorder(*server_, folder_ / "after.raw");
  std::this_thread::sleep_for(milliseconds(1000));
  const auto recording = recorder.Stop();
  EXPECT_TRUE(FirstAudibleFrame(recording)) << "the song is not heard again";
  // The player said nothing, and it still plays songs.
  player_->Send("start 1");
  WaitForAnswers(3);
  EXPECT_EQ(PlayerOutput(), "ready\nstarted\nstarted\n");
  std::cout << "[   NOTE   ] playback came back " << after * 1000 << " ms after the server\n";
}

TEST_F(PulsePlayerTest, ASongStartWhileTheServerIsGoneGivesTheAudioFailureMessage) {
  StartPlayer();
  player_->Send("start 0");
  WaitForAnswers(2);
  server_->Kill();
  // SDL notices the lost server at its next write.
  std::this_thread::sleep_for(milliseconds(300));
  player_->Send("start 1");
  WaitForAnswers(4);
  EXPECT_TRUE(
      PlayerOutput().starts_with("ready\nstarted\nmessage: MIDAS error: No audio output device could be opened ("))
      << PlayerOutput();
  EXPECT_TRUE(PlayerOutput().ends_with("stopped\n")) << PlayerOutput();
}

}  // namespace
}  // namespace ombrel::test
