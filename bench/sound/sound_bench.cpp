// How the player sounds on real sound servers, beside two plain reference
// programs, each driven through the song player's commands (startup, start
// N, close, quit) on standard input, the way pulse_song_player takes them:
//   old        the player of an earlier build (--old PATH: its pulse_song_player)
//   new        this tree's pulse_song_player
//   plain SDL  SDL2 audio with 1024-frame buffers (plain_sdl_player)
//   plain pulse libpulse with a 1024-frame target length (plain_pulse_player)
// on A, a PulseAudio server with a null sink, and B, PipeWire with its
// PulseAudio server and WirePlumber (testing/sound_servers.h). The sink's
// monitor is recorded and time-stamped (pulse_monitor_recorder.h); every figure is
// read from the recording, on the benchmark's own clock.
//
// Figures, each as min / median / max over its trials, the players taking
// turns trial by trial on the same server:
//   click → heard     from "start N" after a close (so silence plays) to the
//                     new song's first audible frame, less the song's own
//                     silent lead
//   stalls            of 50, 100 and 200 ms (SIGSTOP … SIGCONT), six of each
//                     while a song plays: how many leave a gap (a run of at
//                     least 2 ms of exact silence)
//   Esc → last sound  from "quit" to the last audible frame
//   Esc → gone        from "quit" to the process's end
//   restart → heard   the server killed and started again: from its
//                     answering again to the song's first audible frame
//   song time         how far the song stands then from where it would have
//                     been (+: ahead, -: behind)
//   CPU               player and server, ms of CPU per s of playback,
//                     without the recorder; with old and new, the ratio
//                     new / old of player plus server, round by round
//
// Usage: sound_bench [--old PATH] [--servers pulseaudio,pipewire]
//                    [--rounds N] [--players old,new,sdl,pulse]
//                    [--figures clicks,stalls,close,restart,cpu]
//                    [--cpu-rounds N] [--recording-piece FRAMES]
// Restarts and CPU take half as many rounds as the rest unless --cpu-rounds
// says otherwise for CPU.
// The monitor is recorded in pieces of 256 frames, which times the recording
// to about 5 ms. On PipeWire the recorder's piece sets the graph's cycle: at
// 256 frames it runs every 5 ms, and on a loaded machine a cycle the server
// misses leaves a hole of one cycle in what it plays, which the stall figure
// counts as a gap whatever the player does. --recording-piece 1024 runs the
// graph as often as a desktop's does (the PipeWire tests record so too).
// The songs are taken from MUSICDAT in the current directory, else from the
// source tree.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "playback/song_files.h"
#include "playback/song_table.h"
#include "testing/poll_until.h"
#include "testing/pulse_monitor_recorder.h"
#include "testing/recording_checks.h"
#include "testing/song_player_process.h"
#include "testing/sound_servers.h"

namespace ombrel::bench {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::Clock;
using test::FirstAudible;
using test::Gaps;
using test::LastAudible;
using test::MonitorRecorder;
using test::SongPlayerProcess;
using test::SoundServer;
using test::SoundServerKind;

constexpr int kRate = 48000;
// The song the trials play: the first of the table.
constexpr std::size_t kSongRow = 0;
constexpr milliseconds kAnswerTimeout(10000);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Player {
  std::string name;
  fs::path program;
  // Variables set for it on top of the server's.
  std::vector<std::pair<std::string, std::string>> env;
};

// The song as libopenmpt renders it, looping, from its beginning.
std::vector<float> Reference(std::size_t row, double seconds) {
  auto contents = ReadSongFile(MapSongPath(kSongTable.at(row).path));
  const auto& bytes = std::get<std::vector<std::byte>>(contents);
  openmpt::module module(bytes.data(), bytes.size());
  module.set_repeat_count(-1);
  std::vector<float> out(2 * static_cast<std::size_t>(seconds * kRate));
  module.read_interleaved_stereo(kRate, out.size() / 2, out.data());
  return out;
}

// Where in `reference` the recording from frame `at` goes on, searched
// between `from` and `to`, within the rounding of a sound server.
std::optional<std::size_t> PlaceInSong(const std::vector<float>& recording, std::size_t at,
                                       const std::vector<float>& reference, std::size_t from, std::size_t to) {
  if (2 * at >= recording.size()) {
    return std::nullopt;
  }
  return test::FindStart(reference, std::span(recording).subspan(2 * at), from, to, 1e-4F);
}

struct Spread {
  std::vector<double> values;

  std::string Text(int decimals = 0) const {
    if (values.empty()) {
      return "–";
    }
    auto sorted = values;
    std::ranges::sort(sorted);
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << sorted.front() << " / " << sorted[sorted.size() / 2] << " / " << sorted.back();
    return out.str();
  }
};

// What one player gave on one server.
struct Figures {
  Spread clickToHeard;
  std::map<int, int> stallsWithGap;  // stall length in ms → how many left a gap
  std::map<int, int> stalls;
  std::map<int, double> longestStall;
  std::vector<double> gapLengths;
  Spread escToLastSound;
  Spread escToGone;
  Spread restartToHeard;
  Spread songTime;
  int restarts = 0;
  int restartsHeard = 0;
  Spread cpu;
  Spread serverCpu;
  // Player plus server, round by round.
  std::vector<double> totalCpu;
};

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text{std::istreambuf_iterator<char>(in), {}};
  const auto close = text.rfind(')');
  if (close == std::string::npos) {
    return 0.0;
  }
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0.0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) {
      ticks += std::stod(field);
    }
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class Bench {
 public:
  Bench(std::vector<Player> players, fs::path folder, std::vector<std::string> figures, int rounds, int cpuRounds,
        std::size_t recordingPiece)
      : players_(std::move(players)),
        folder_(std::move(folder)),
        figures_(std::move(figures)),
        rounds_(rounds),
        cpuRounds_(cpuRounds),
        recordingPiece_(recordingPiece) {
    songs_ = fs::current_path();
  }

  void Run(SoundServerKind kind) {
    std::cout << "== " << test::NameOf(kind) << " ==" << std::endl;
    SoundServer server(kind, folder_ / std::string(test::NameOf(kind)));
    auto& figures = results_[kind];
    for (int round = 0; Wanted("clicks") && round < rounds_; ++round) {
      for (const Player& player : players_) {
        SongChanges(server, player, figures[player.name]);
      }
    }
    for (const Player& player : players_) {
      if (Wanted("stalls")) {
        Stalls(server, player, figures[player.name]);
      }
    }
    for (int round = 0; Wanted("close") && round < rounds_; ++round) {
      for (const Player& player : players_) {
        Close(server, player, figures[player.name]);
      }
    }
    for (int round = 0; Wanted("restart") && round < std::max(1, rounds_ / 2); ++round) {
      for (const Player& player : players_) {
        Restart(server, player, figures[player.name]);
      }
    }
    for (int round = 0; Wanted("cpu") && round < cpuRounds_; ++round) {
      for (const Player& player : players_) {
        Cpu(server, player, figures[player.name]);
      }
    }
    Print(kind);
  }

 private:
  std::string Monitor(const SoundServer& server) const { return "unix:" + server.Socket().string(); }

  std::unique_ptr<SongPlayerProcess> Start(const SoundServer& server, const Player& player) {
    e2e::Environment env = server.ClientEnvironment();
    for (const auto& [name, value] : player.env) {
      env.Set(name, value);
    }
    auto process =
        std::make_unique<SongPlayerProcess>(std::vector<std::string>{player.program.string(), songs_.string()}, env,
                                            folder_ / (player.name + ".out"), folder_ / (player.name + ".err"));
    process->Send("startup");
    if (!process->Answered(1, kAnswerTimeout)) {
      throw std::runtime_error(player.name + " did not start");
    }
    return process;
  }

  // Clicks after silence: "close", a random pause, then "start N".
  void SongChanges(const SoundServer& server, const Player& player, Figures& figures) {
    MonitorRecorder recorder(Monitor(server), std::string(test::kMonitorName), recordingPiece_);
    auto process = Start(server, player);
    // Longer than any player takes to fall silent after a close, so that
    // what sounds first after the click is the new song.
    std::uniform_int_distribution<int> pause(600, 900);
    std::vector<Clock::time_point> clicks;
    std::size_t answers = 1;
    for (int click = 0; click < 4; ++click) {
      process->Send("close");
      process->Answered(++answers, kAnswerTimeout);
      std::this_thread::sleep_for(milliseconds(pause(random_)));
      clicks.push_back(process->Send("start " + std::to_string(kSongRow)));
      process->Answered(++answers, kAnswerTimeout);
      std::this_thread::sleep_for(milliseconds(400));
    }
    process->Send("quit");
    process->Process().WaitForExit(milliseconds(5000));
    const auto samples = recorder.Samples();
    for (const auto click : clicks) {
      // The song that plays before the click was closed: what sounds first
      // after it is the new song.
      const std::size_t from = recorder.FrameAt(click - milliseconds(5));
      if (const auto heard = FirstAudible(samples, from)) {
        figures.clickToHeard.values.push_back(Ms(recorder.TimeOf(*heard) - click) - songLeadMs_);
      }
    }
  }

  // Stalls of the whole player process while a song plays.
  void Stalls(const SoundServer& server, const Player& player, Figures& figures) {
    MonitorRecorder recorder(Monitor(server), std::string(test::kMonitorName), recordingPiece_);
    auto process = Start(server, player);
    process->Send("start " + std::to_string(kSongRow));
    process->Answered(2, kAnswerTimeout);
    std::this_thread::sleep_for(milliseconds(1000));
    struct Stall {
      int ms;
      Clock::time_point from, to;
    };
    std::vector<Stall> stalls;
    for (const int ms : {50, 100, 200}) {
      for (int i = 0; i < 6; ++i) {
        Stall stall{ms, Clock::now(), {}};
        process->Process().Signal(SIGSTOP);
        std::this_thread::sleep_for(milliseconds(ms));
        process->Process().Signal(SIGCONT);
        stall.to = Clock::now();
        stalls.push_back(stall);
        std::this_thread::sleep_for(milliseconds(600));
      }
    }
    const auto samples = recorder.Samples();
    const std::size_t from = recorder.FrameAt(stalls.front().from - milliseconds(500));
    const auto gaps = Gaps(samples, from, samples.size() / 2);
    for (const Stall& stall : stalls) {
      ++figures.stalls[stall.ms];
      // A loaded machine may let the stall run longer than asked.
      figures.longestStall[stall.ms] = std::max(figures.longestStall[stall.ms], Ms(stall.to - stall.from));
      const bool gap = std::ranges::any_of(gaps, [&](std::size_t frame) {
        const auto at = recorder.TimeOf(frame);
        return at >= stall.from - milliseconds(50) && at <= stall.to + milliseconds(500);
      });
      figures.stallsWithGap[stall.ms] += gap ? 1 : 0;
    }
    for (const std::size_t gap : gaps) {
      std::size_t end = gap;
      while (2 * end + 1 < samples.size() && samples[2 * end] == 0.0F && samples[2 * end + 1] == 0.0F) {
        ++end;
      }
      figures.gapLengths.push_back(1000.0 * static_cast<double>(end - gap) / kRate);
    }
    process->Send("quit");
    process->Process().WaitForExit(milliseconds(5000));
  }

  // Esc: "quit" while the song plays.
  void Close(const SoundServer& server, const Player& player, Figures& figures) {
    MonitorRecorder recorder(Monitor(server), std::string(test::kMonitorName), recordingPiece_);
    auto process = Start(server, player);
    process->Send("start " + std::to_string(kSongRow));
    process->Answered(2, kAnswerTimeout);
    std::this_thread::sleep_for(milliseconds(800));
    const auto quit = process->Send("quit");
    const auto status = process->Process().WaitForExit(milliseconds(5000));
    const auto gone = Clock::now();
    std::this_thread::sleep_for(milliseconds(1500));
    const auto samples = recorder.Samples();
    if (status) {
      figures.escToGone.values.push_back(Ms(gone - quit));
    }
    if (const auto last = LastAudible(samples)) {
      figures.escToLastSound.values.push_back(Ms(recorder.TimeOf(*last) - quit));
    }
  }

  // The server killed and started again while the song plays.
  void Restart(SoundServer& server, const Player& player, Figures& figures) {
    std::optional<MonitorRecorder> before;
    before.emplace(Monitor(server), std::string(test::kMonitorName), recordingPiece_);
    auto process = Start(server, player);
    const auto click = process->Send("start " + std::to_string(kSongRow));
    process->Answered(2, kAnswerTimeout);
    std::this_thread::sleep_for(milliseconds(1000));
    // When the song's first frame was heard: its clock.
    const auto firstSamples = before->Samples();
    const auto songStart = FirstAudible(firstSamples, before->FrameAt(click));
    if (!songStart) {
      return;
    }
    const auto songClock = before->TimeOf(*songStart);
    server.Kill();
    before.reset();
    std::this_thread::sleep_for(milliseconds(1000));
    server.Start();
    const auto up = Clock::now();
    ++figures.restarts;
    MonitorRecorder after(Monitor(server), std::string(test::kMonitorName), recordingPiece_);
    test::PollUntil(
        [&] {
          const auto s = after.Samples();
          return FirstAudible(s, 0).has_value();
        },
        milliseconds(3000), milliseconds(5));
    std::this_thread::sleep_for(milliseconds(300));
    const auto samples = after.Samples();
    if (const auto heard = FirstAudible(samples, 0)) {
      ++figures.restartsHeard;
      figures.restartToHeard.values.push_back(Ms(after.TimeOf(*heard) - up));
      // Where the song stands 50 ms in, against where its clock puts it.
      const std::size_t at = *heard + kRate / 20;
      const double expected = std::chrono::duration<double>(after.TimeOf(at) - songClock).count() * kRate;
      const auto low = static_cast<std::size_t>(std::max(0.0, expected - 1.5 * kRate));
      const auto high = static_cast<std::size_t>(expected + 1.5 * kRate);
      if (const auto place = PlaceInSong(samples, at, reference_, low, high)) {
        figures.songTime.values.push_back(1000.0 * (static_cast<double>(*place) - expected) / kRate);
      }
    }
    process->Send("quit");
    process->Process().WaitForExit(milliseconds(5000));
  }

  // CPU of the player and the server over twenty seconds of playback.
  void Cpu(const SoundServer& server, const Player& player, Figures& figures) {
    auto process = Start(server, player);
    process->Send("start " + std::to_string(kSongRow));
    process->Answered(2, kAnswerTimeout);
    // Past the start: the loading and the song's one peak measurement, which
    // every player makes once, fall outside the window.
    std::this_thread::sleep_for(milliseconds(4000));
    const auto serverCpu = [&] {
      double total = 0.0;
      for (const pid_t pid : server.Processes()) {
        total += CpuSeconds(pid);
      }
      return total;
    };
    const pid_t pid = process->Process().Pid();
    const double playerBefore = CpuSeconds(pid);
    const double serverBefore = serverCpu();
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(milliseconds(20000));
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    figures.cpu.values.push_back((CpuSeconds(pid) - playerBefore) * 1000.0 / wall);
    figures.serverCpu.values.push_back((serverCpu() - serverBefore) * 1000.0 / wall);
    figures.totalCpu.push_back(figures.cpu.values.back() + figures.serverCpu.values.back());
    process->Send("quit");
    process->Process().WaitForExit(milliseconds(5000));
  }

  bool Wanted(const std::string& figure) const { return std::ranges::find(figures_, figure) != figures_.end(); }

  void Print(SoundServerKind kind) {
    auto& figures = results_[kind];
    std::cout << "\nfigure (min / median / max)";
    for (const Player& player : players_) {
      std::cout << " | " << player.name;
    }
    std::cout << "\n";
    const auto row = [&](const std::string& name, auto text) {
      std::cout << name;
      for (const Player& player : players_) {
        std::cout << " | " << text(figures[player.name]);
      }
      std::cout << "\n";
    };
    row("click → heard, ms", [](const Figures& f) { return f.clickToHeard.Text(); });
    for (const int ms : {50, 100, 200}) {
      row("stalls of " + std::to_string(ms) + " ms with a gap", [ms](const Figures& f) {
        const auto found = f.stalls.find(ms);
        const int count = found != f.stalls.end() ? found->second : 0;
        const auto gaps = f.stallsWithGap.find(ms);
        const auto longest = f.longestStall.find(ms);
        return std::to_string(gaps != f.stallsWithGap.end() ? gaps->second : 0) + " of " + std::to_string(count) +
               " (longest " + std::to_string(longest != f.longestStall.end() ? std::lround(longest->second) : 0) +
               " ms)";
      });
    }
    row("gaps, ms of silence", [](const Figures& f) { return Spread{f.gapLengths}.Text(); });
    row("Esc → last sound, ms", [](const Figures& f) { return f.escToLastSound.Text(); });
    row("Esc → process gone, ms", [](const Figures& f) { return f.escToGone.Text(); });
    row("restart → heard again, ms", [](const Figures& f) {
      return f.restartToHeard.Text() + " (" + std::to_string(f.restartsHeard) + " of " + std::to_string(f.restarts) +
             ")";
    });
    row("song time after restart, ms", [](const Figures& f) { return f.songTime.Text(); });
    row("CPU, player, ms/s", [](const Figures& f) { return f.cpu.Text(1); });
    row("CPU, server, ms/s", [](const Figures& f) { return f.serverCpu.Text(1); });
    if (figures.contains("old") && figures.contains("new")) {
      const auto& old = figures["old"].totalCpu;
      const auto& young = figures["new"].totalCpu;
      Spread ratios;
      std::ostringstream rounds;
      rounds.setf(std::ios::fixed);
      rounds.precision(1);
      for (std::size_t i = 0; i < std::min(old.size(), young.size()); ++i) {
        if (old[i] > 0.0) {
          ratios.values.push_back(young[i] / old[i]);
        }
        rounds << (i == 0 ? "" : ", ") << young[i] << "/" << old[i];
      }
      std::cout << "CPU, player + server, new / old per round: " << ratios.Text(2) << " (ms/s: " << rounds.str()
                << ")\n";
    }
    std::cout << std::endl;
  }

 public:
  // The song's own silent lead, which no player can shorten.
  void MeasureSong() {
    reference_ = Reference(kSongRow, 120.0);
    const auto lead = FirstAudible(reference_, 0);
    songLeadMs_ = lead ? 1000.0 * static_cast<double>(*lead) / kRate : 0.0;
    const auto gaps = Gaps(reference_, 0, reference_.size() / 2);
    std::cout << "song " << kSongTable[kSongRow].path << ": silent lead " << songLeadMs_ << " ms, " << gaps.size()
              << " runs of 2 ms of silence of its own in two minutes" << std::endl;
  }

 private:
  std::vector<Player> players_;
  fs::path folder_;
  fs::path songs_;
  std::vector<std::string> figures_;
  int rounds_;
  int cpuRounds_;
  std::size_t recordingPiece_;
  std::vector<float> reference_;
  double songLeadMs_ = 0.0;
  std::mt19937 random_{7};
  std::map<SoundServerKind, std::map<std::string, Figures>> results_;
};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    parts.push_back(part);
  }
  return parts;
}

}  // namespace
}  // namespace ombrel::bench

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using ombrel::bench::Player;
  std::string old;
  std::vector<std::string> servers = {"pulseaudio", "pipewire"};
  std::vector<std::string> wanted = {"old", "new", "sdl", "pulse"};
  std::vector<std::string> figures = {"clicks", "stalls", "close", "restart", "cpu"};
  int rounds = 3;
  int cpuRounds = 0;
  std::size_t recordingPiece = 256;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--old") {
      old = argv[i + 1];
    } else if (flag == "--servers") {
      servers = ombrel::bench::Split(argv[i + 1]);
    } else if (flag == "--rounds") {
      rounds = std::stoi(argv[i + 1]);
    } else if (flag == "--players") {
      wanted = ombrel::bench::Split(argv[i + 1]);
    } else if (flag == "--figures") {
      figures = ombrel::bench::Split(argv[i + 1]);
    } else if (flag == "--cpu-rounds") {
      cpuRounds = std::stoi(argv[i + 1]);
    } else if (flag == "--recording-piece") {
      recordingPiece = std::stoul(argv[i + 1]);
    } else {
      std::cerr << "unknown flag " << flag << "\n";
      return 2;
    }
  }
  if (!fs::exists("MUSICDAT") && fs::exists(fs::path(OMBREL_SOURCE_DIR) / "MUSICDAT")) {
    fs::current_path(OMBREL_SOURCE_DIR);
  }
  // SDL's players go through SDL's PulseAudio back end, as on a desktop.
  const std::vector<std::pair<std::string, std::string>> viaSdlPulse = {{"SDL_AUDIODRIVER", "pulseaudio"}};
  std::vector<Player> players;
  for (const auto& name : wanted) {
    if (name == "old") {
      if (old.empty()) {
        std::cerr << "skipping old: no --old PATH given\n";
        continue;
      }
      // The earlier build's player plays as it does by itself: through its
      // own output where it has one, else through SDL's.
      players.push_back({"old", old, {}});
    } else if (name == "new") {
      players.push_back({"new", NEW_SONG_PLAYER, {}});

    } else if (name == "sdl") {
      players.push_back({"plain SDL 1024", PLAIN_SDL_PLAYER, viaSdlPulse});
    } else if (name == "pulse") {
      players.push_back({"plain libpulse 1024", PLAIN_PULSE_PLAYER, {}});
    }
  }
  int status = 0;
  const fs::path folder = fs::temp_directory_path() / ("ombrel-sound-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  ombrel::bench::Bench bench(players, folder, figures, rounds, cpuRounds > 0 ? cpuRounds : std::max(1, rounds / 2),
                             recordingPiece);
  bench.MeasureSong();
  for (const auto& server : servers) {
    const auto kind =
        server == "pipewire" ? ombrel::test::SoundServerKind::PipeWire : ombrel::test::SoundServerKind::PulseAudio;
    if (!ombrel::test::SoundServerInstalled(kind)) {
      std::cout << "skipping " << server << ": not installed\n";
      continue;
    }
    // A fault of the harness on one server (a recorder that cannot connect,
    // say) is reported, and the servers and players it started go with the
    // unwinding, rather than ending the benchmark with them left running.
    try {
      bench.Run(kind);
    } catch (const std::exception& error) {
      std::cout << "the benchmark on " << server << " stopped: " << error.what() << std::endl;
      status = 1;
    }
  }
  // What a stopped benchmark left (the servers' logs) is kept to be looked at.
  if (status == 0) {
    fs::remove_all(folder);
  } else {
    std::cout << "the servers' folders are kept in " << folder << std::endl;
  }
  return status;
}
