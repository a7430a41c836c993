// How the player does with the bundled songs:
// - SongChange: a click on a lit title at a random phase of the audio
//   callback; how long the GUI thread is blocked, and when the first
//   non-silent sample of the new song has been rendered, each as
//   min/median/p90/max. The device's own latency comes on top before it is
//   heard.
// - PlaybackCpu: process CPU time per second of playback through the device,
//   while the song's peak is measured and after.
// - RenderCpu: CPU time per second of audio for the player's render step run
//   offline, paired chunk by chunk with libopenmpt rendering the same song.
// - SongPeak: the loudest sample of each song's first pass as libopenmpt
//   renders it, against the player's output ceiling.
//
// The songs are taken from MUSICDAT in the current directory, else from the
// source tree; without them every benchmark is skipped with a message.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "playback/openmpt_player.h"
#include "playback/playback.h"
#include "playback/song_files.h"
#include "testing/recording_shell.h"

namespace ombrel {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = OpenMptPlayer::kSampleRate;
constexpr int kChunkFrames = OpenMptPlayer::kBufferFrames;

double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// The calling thread alone: the render step, without the player's peak
// measurement running beside it.
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// True when the song at `row` is where the benchmark runs; otherwise the state
// is skipped with a message.
bool SongAvailable(benchmark::State& state, const SongFile& row) {
  if (SongFilePresent(row.path)) {
    return true;
  }
  state.SkipWithError(("no song file for " + std::string(row.path) +
                       ": run from a folder with MUSICDAT, or add the songs to the source tree")
                          .c_str());
  return false;
}

std::vector<std::byte> ReadAll(std::string_view windowsPath) {
  auto contents = ReadSongFile(MapSongPath(windowsPath));
  return std::get<std::vector<std::byte>>(std::move(contents));
}

// Sorted copies of the measurements, reported as min, median, 90th
// percentile and max.
void ReportSpread(benchmark::State& state, const std::string& name, std::vector<double> values) {
  if (values.empty()) {
    return;
  }
  std::ranges::sort(values);
  const auto at = [&](double q) {
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
  };
  state.counters[name + "_min"] = values.front();
  state.counters[name + "_med"] = at(0.5);
  state.counters[name + "_p90"] = at(0.9);
  state.counters[name + "_max"] = values.back();
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A song change as the user makes it: a click on a lit title arrives at a
// random moment of the audio callback's cycle, and StartSong runs on the GUI
// thread. Measured from the click as received: how long the GUI thread is
// blocked (StartSong's return), and when the callback has rendered the first
// non-silent sample of the new song. The device's own latency comes on top
// of the second before it is heard.
void SongChange(benchmark::State& state) {
  const auto& from = kSongTable.at(static_cast<std::size_t>(state.range(0)));
  const auto& to = kSongTable.at((static_cast<std::size_t>(state.range(0)) + 1) % kSongTable.size());
  if (!SongAvailable(state, from) || !SongAvailable(state, to)) {
    return;
  }
  OpenMptPlayer player;
  test::RecordingShell shell{test::OnMessage::Print, test::OnStop::Return};
  Playback playback(player, shell);
  playback.StartSong(from.path);
  std::mt19937 random(static_cast<unsigned>(state.range(0)));
  std::uniform_int_distribution<long long> phase(0, 1000000LL * OpenMptPlayer::kBufferFrames / kRate);
  std::vector<double> blocked;
  std::vector<double> firstSound;
  bool forth = true;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(phase(random)) + std::chrono::milliseconds(300));
    const auto click = Clock::now();
    playback.StartSong((forth ? to : from).path);
    blocked.push_back(MsSince(click));
    while (!player.SoundedSinceClose()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    firstSound.push_back(MsSince(click));
    state.SetIterationTime(firstSound.back() / 1000.0);
    forth = !forth;
  }
  ReportSpread(state, "gui_blocked_ms", blocked);
  ReportSpread(state, "first_sound_ms", firstSound);
  state.SetLabel(std::string(from.path) + " <-> " + std::string(to.path));
}

// Process CPU per second of playback through the device: over the first
// three seconds, while the player also measures the song's peak once on a
// low-priority thread, and over the three after that, as the song goes on.
void PlaybackCpu(benchmark::State& state) {
  const auto& row = kSongTable.at(static_cast<std::size_t>(state.range(0)));
  if (!SongAvailable(state, row)) {
    return;
  }
  OpenMptPlayer player;
  test::RecordingShell shell{test::OnMessage::Print, test::OnStop::Return};
  Playback playback(player, shell);
  constexpr auto kListen = std::chrono::seconds(3);
  for (auto _ : state) {
    playback.StartSong(row.path);
    for (const char* window : {"cpu_ms_per_s_first_3s", "cpu_ms_per_s_then"}) {
      const double cpuBefore = ProcessCpuSeconds();
      const auto wallBefore = Clock::now();
      std::this_thread::sleep_for(kListen);
      const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
      state.counters[window] = (ProcessCpuSeconds() - cpuBefore) * 1000.0 / wall;
    }
  }
  state.SetLabel(std::string(row.path));
}

// The render step's CPU per second of audio, paired chunk by chunk with
// libopenmpt rendering the same song on its own, so that a slow spell of the
// machine falls on both: the difference is the player's own work (fades,
// limiter, the audible check). Counted on the rendering thread alone, after
// the player's peak measurement has finished.
void RenderCpu(benchmark::State& state) {
  const auto& row = kSongTable.at(static_cast<std::size_t>(state.range(0)));
  if (!SongAvailable(state, row)) {
    return;
  }
  constexpr int kSeconds = 20;
  std::vector<float> chunk(2 * kChunkFrames);
  for (auto _ : state) {
    const auto bytes = ReadAll(row.path);
    openmpt::module module(bytes.data(), bytes.size());
    module.set_repeat_count(-1);
    OpenMptPlayer player(AudioOutput::Offline);
    player.MIDASinit();
    player.MIDASstartBackgroundPlay(0);
    player.MIDASplayModule(player.MIDASloadModule(std::string(row.path).c_str()), 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double alone = 0.0;
    double step = 0.0;
    for (int done = 0; done < kSeconds * kRate; done += kChunkFrames) {
      const double t0 = ThreadCpuSeconds();
      module.read_interleaved_stereo(kRate, kChunkFrames, chunk.data());
      const double t1 = ThreadCpuSeconds();
      player.RenderOffline(chunk);
      step += ThreadCpuSeconds() - t1;
      alone += t1 - t0;
    }
    benchmark::DoNotOptimize(chunk.data());
    state.counters["libopenmpt_ms_per_s"] = alone * 1000.0 / kSeconds;
    state.counters["player_ms_per_s"] = step * 1000.0 / kSeconds;
    state.counters["player_over_libopenmpt"] = step / alone;
  }
  state.SetLabel(std::string(row.path));
}

void SongPeak(benchmark::State& state) {
  const auto& row = kSongTable.at(static_cast<std::size_t>(state.range(0)));
  if (!SongAvailable(state, row)) {
    return;
  }
  for (auto _ : state) {
    const auto bytes = ReadAll(row.path);
    openmpt::module module(bytes.data(), bytes.size());
    std::vector<float> chunk(2 * kChunkFrames);
    float peak = 0.0F;
    for (std::size_t got; (got = module.read_interleaved_stereo(kRate, kChunkFrames, chunk.data())) > 0;) {
      for (std::size_t i = 0; i < 2 * got; ++i) {
        peak = std::max(peak, std::abs(chunk[i]));
      }
    }
    state.counters["peak_dbfs"] = 20.0 * std::log10(std::max(peak, 1e-9F));
    state.counters["seconds"] = module.get_duration_seconds();
    state.counters["limited"] = peak > OpenMptPlayer::kOutputCeiling ? 1 : 0;
  }
  state.SetLabel(std::string(row.path));
}

void AllSongs(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t row = 0; row < kSongTable.size(); ++row) {
    benchmark->Arg(static_cast<std::int64_t>(row));
  }
}

BENCHMARK(SongChange)->Apply(AllSongs)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK(PlaybackCpu)->Apply(AllSongs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderCpu)->Apply(AllSongs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SongPeak)->Apply(AllSongs)->Iterations(1)->Unit(benchmark::kMillisecond);

// Finds the songs and picks SDL's disk driver (writing to /dev/null, at the
// pace of a device) unless the caller chose a driver.
void Prepare() {
  if (!std::filesystem::exists("MUSICDAT") &&
      std::filesystem::exists(std::filesystem::path(OMBREL_SOURCE_DIR) / "MUSICDAT")) {
    std::filesystem::current_path(OMBREL_SOURCE_DIR);
  }
  ::setenv("SDL_AUDIODRIVER", "disk", 0);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
}

}  // namespace
}  // namespace ombrel

int main(int argc, char** argv) {
  ombrel::Prepare();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
