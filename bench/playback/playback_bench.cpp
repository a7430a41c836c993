// How the player does with the bundled songs:
// - StartSongToFirstSound: from the call of StartSong (a click on a lit song)
//   until the audio callback has rendered the first audible sample. The
//   device's own buffer (1024 frames, 21.3 ms) comes on top before it is heard.
// - PlaybackCpu: process CPU time per second of playback through SDL's dummy
//   audio driver, which takes the sound in real time.
// - RenderCpu: CPU time per second of audio for the player's render step run
//   offline, beside libopenmpt rendering the same song on its own.
// - SongPeak: the loudest sample of each song's first pass as libopenmpt
//   renders it, against the player's output ceiling.
//
// The songs are taken from MUSICDAT in the current directory, else from the
// source tree; without them every benchmark is skipped with a message.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "playback/openmpt_player.h"
#include "playback/song_files.h"
#include "playback/songs.h"

namespace ombrel {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = OpenMptPlayer::kSampleRate;
constexpr int kChunkFrames = OpenMptPlayer::kBufferFrames;

class BenchShell final : public Shell {
 public:
  void ShowMessageDialog(std::string_view text) override { std::cerr << text << '\n'; }
  void StopInOrder() override { std::exit(1); }
};

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// True when the song at `row` is where the benchmark runs; otherwise the state
// is skipped with a message.
bool SongAvailable(benchmark::State& state, const SongRow& row) {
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

void StartSongToFirstSound(benchmark::State& state) {
  const auto& row = kSongTable.at(static_cast<std::size_t>(state.range(0)));
  if (!SongAvailable(state, row)) {
    return;
  }
  OpenMptPlayer player;
  BenchShell shell;
  Playback playback(player, shell);
  for (auto _ : state) {
    const auto start = Clock::now();
    playback.StartSong(row.path);
    while (!player.SoundedSinceClose()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetLabel(std::string(row.path));
}

void PlaybackCpu(benchmark::State& state) {
  const auto& row = kSongTable.at(static_cast<std::size_t>(state.range(0)));
  if (!SongAvailable(state, row)) {
    return;
  }
  OpenMptPlayer player;
  BenchShell shell;
  Playback playback(player, shell);
  playback.StartSong(row.path);
  constexpr auto kListen = std::chrono::seconds(3);
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(kListen);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    state.counters["cpu_ms_per_s"] = (ProcessCpuSeconds() - cpuBefore) * 1000.0 / wall;
  }
  state.SetLabel(std::string(row.path));
}

// Renders `seconds` of the song in device-sized chunks, by libopenmpt alone
// (`alone`) or through the player's render step, and reports the CPU cost.
void RenderCpu(benchmark::State& state, bool alone) {
  const auto& row = kSongTable.at(static_cast<std::size_t>(state.range(0)));
  if (!SongAvailable(state, row)) {
    return;
  }
  constexpr int kSeconds = 20;
  std::vector<float> chunk(2 * kChunkFrames);
  for (auto _ : state) {
    double cpu = 0.0;
    if (alone) {
      const auto bytes = ReadAll(row.path);
      openmpt::module module(bytes.data(), bytes.size());
      module.set_repeat_count(-1);
      const double before = ProcessCpuSeconds();
      for (int done = 0; done < kSeconds * kRate; done += kChunkFrames) {
        module.read_interleaved_stereo(kRate, kChunkFrames, chunk.data());
      }
      cpu = ProcessCpuSeconds() - before;
    } else {
      OpenMptPlayer player(AudioOutput::kOffline);
      player.MIDASinit();
      player.MIDASstartBackgroundPlay(0);
      player.MIDASplayModule(player.MIDASloadModule(std::string(row.path).c_str()), 1);
      const double before = ProcessCpuSeconds();
      for (int done = 0; done < kSeconds * kRate; done += kChunkFrames) {
        player.RenderOffline(chunk);
      }
      cpu = ProcessCpuSeconds() - before;
    }
    benchmark::DoNotOptimize(chunk.data());
    state.counters["cpu_ms_per_s"] = cpu * 1000.0 / kSeconds;
  }
  state.SetLabel(std::string(row.path) + (alone ? " libopenmpt alone" : " player render step"));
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
    for (std::size_t got;
         (got = module.read_interleaved_stereo(kRate, kChunkFrames, chunk.data())) > 0;) {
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

BENCHMARK(StartSongToFirstSound)
    ->Apply(AllSongs)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlaybackCpu)->Apply(AllSongs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCpu, libopenmpt_alone, true)
    ->Apply(AllSongs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCpu, player, false)
    ->Apply(AllSongs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SongPeak)->Apply(AllSongs)->Iterations(1)->Unit(benchmark::kMillisecond);

// Finds the songs and picks SDL's dummy driver unless the caller chose one.
void Prepare() {
  if (!std::filesystem::exists("MUSICDAT") &&
      std::filesystem::exists(std::filesystem::path(OMBREL_SOURCE_DIR) / "MUSICDAT")) {
    std::filesystem::current_path(OMBREL_SOURCE_DIR);
  }
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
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
