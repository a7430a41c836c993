// The sound of ombrel99.exe under Wine, beside a plain SDL2 player built the
// same way (sdl_windows_plain_player.cpp, 1024-frame buffers), each
// launched in turn, pair by pair.
//
// Each launch runs `wine64 <exe>` in one Wine prefix on one Xvfb at
// 640 x 480 (where the program's full screen succeeds without boxes) under
// Openbox, with SDL's own choice of audio driver (WASAPI, through Wine's
// PulseAudio driver) on a private PulseAudio server with a null sink whose
// monitor is recorded and time-stamped (testing/sound_servers.h,
// testing/pulse_monitor_recorder.h). The program's intro song and Brain
// Storming are silenced, so that a click on Alabaster after one on Brain
// Storming is heard against silence; the plain player plays Alabaster on a
// click in its left half and silence on one in its right half. Every figure
// is read from the recording, on the benchmark's clock, from the moment
// xdotool has given the click or the key:
//   click → heard     to the song's first audible frame, less the song's own
//                     silent lead
//   Esc → last sound  to the last audible frame
//   gaps              runs of at least 2 ms of exact silence while the song
//                     plays for 4 s after the last click (the song has none)
//   off the screen → last sound
//                     from the moment the window leaves the screen (the
//                     program's close minimises it before it closes the
//                     player) to the last audible frame: the player's fade
//   Esc → gone        to the end of the Wine process
// each as min / median / max per program, and for each program the ratio of
// its click figure to the plain player's, click by click in the same round.
//
// With --song-player (song_player.exe, the player alone, driven through its
// commands on standard input as the PulseAudio tests drive it), also:
//   close → last sound
//                     from "close" to the fade's last audible frame
//   start → heard     from "start 0" to the song's first audible frame
//                     (in the click row)
//
// Usage: wine_sound_bench [--rounds=N] [--clicks=N] [--song-player=EXE] PREFIX PLAIN_PLAYER_EXE NAME=EXE...
//   PREFIX: a Wine prefix to copy (the Wine tests' set-up makes one in
//   build/test/tests/wine/prefix); each NAME=EXE is an ombrel99.exe to
//   measure (an earlier build's beside this one's, say).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "bench/wine/x11_timed_input.h"
#include "playback/song_files.h"
#include "playback/song_table.h"
#include "screen/element_table.h"
#include "testing/e2e_harness.h"
#include "testing/expected_menu.h"
#include "testing/pulse_monitor_recorder.h"
#include "testing/recording_checks.h"
#include "testing/scratch_dir.h"
#include "testing/song_player_process.h"
#include "testing/sound_servers.h"
#include "testing/wine_prefix.h"
#include "testing/x11_server.h"
#include "testing/xm_fixture.h"

namespace ombrel::bench {
namespace {

namespace fs = std::filesystem;
using namespace ombrel::e2e;
using test::Clock;

constexpr milliseconds kWineTimeout{60000};
// How long the song plays after the last click, before Esc.
constexpr int kPlayOn = 4000;
// Pieces of 256 frames time the recording to about 5 ms.
constexpr std::size_t kRecordingPiece = 256;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

enum class Kind { Program, Plain, SongPlayer };

struct Subject {
  std::string name;
  fs::path exe;
  Kind kind = Kind::Program;
};

// What a program gave, launch by launch.
struct Figures {
  std::vector<double> clickToHeard;
  std::vector<double> escToLastSound;
  std::vector<double> closeToLastSound;  // the player alone: "close" → its fade's last audible frame
  std::vector<double> offScreenToLastSound;
  std::vector<double> escToGone;
  std::vector<double> clickRatio;  // to the plain player's click of the same round and index
  std::size_t gaps = 0;            // runs of 2 ms or more of exact silence while the song plays
  double secondsPlayed = 0.0;
  int failedLaunches = 0;
};

std::string SpreadText(std::vector<double> values, int decimals = 0) {
  if (values.empty()) return "–";
  std::ranges::sort(values);
  char text[96];
  std::snprintf(text, sizeof text, "%.*f / %.*f / %.*f", decimals, values.front(), decimals, values[values.size() / 2],
                decimals, values.back());
  return text;
}

// The song the clicks start as libopenmpt renders it, from its beginning.
std::vector<float> Reference(const fs::path& songs, double seconds) {
  const auto contents = ReadSongFile(songs / "alabaste.xm");
  const auto& bytes = std::get<std::vector<std::byte>>(contents);
  openmpt::module module(bytes.data(), bytes.size());
  module.set_repeat_count(-1);
  std::vector<float> out(2 * static_cast<std::size_t>(seconds * 48000));
  module.read_interleaved_stereo(48000, out.size() / 2, out.data());
  return out;
}

class Bench {
 public:
  Bench(const fs::path& prefix, std::vector<Subject> subjects, int clicks)
      : subjects_(std::move(subjects)),
        clicks_(clicks),
        manager_(x_, WindowManagerProgram::Openbox),
        server_(test::SoundServerKind::PulseAudio, folder_.Path() / "pulse"),
        prefix_({OMBREL_WINE64, OMBREL_WINESERVER, prefix, subjects_.front().exe}) {
    fs::copy(fs::path(OMBREL_SOURCE_DIR) / "MUSICDAT", songs_.Path() / "MUSICDAT", fs::copy_options::recursive);
  }

  void Run(int rounds) {
    // The warm-up starts Wine's server and desktop, which then stay.
    for (const Subject& subject : subjects_) Launch(subject, 1, nullptr);
    for (int round = 0; round < rounds; ++round) {
      std::map<std::string, std::vector<double>> clicks;
      for (const Subject& subject : subjects_) {
        Figures& figures = results_[subject.name];
        const std::size_t before = figures.clickToHeard.size();
        // A launch that Wine could not bring up (on a loaded machine it now
        // and then fails to make the window) is counted and left out, so
        // that one such launch does not cost the whole run.
        try {
          Launch(subject, clicks_, &figures);
        } catch (const std::exception& failure) {
          ++figures.failedLaunches;
          std::printf("%s: a launch failed: %s\n", subject.name.c_str(), failure.what());
          std::fflush(stdout);
          figures.clickToHeard.resize(before);
        }
        clicks[subject.name].assign(figures.clickToHeard.begin() + static_cast<std::ptrdiff_t>(before),
                                    figures.clickToHeard.end());
      }
      const auto plain = std::ranges::find_if(subjects_, [](const Subject& s) { return s.kind == Kind::Plain; });
      for (const Subject& subject : subjects_) {
        if (subject.kind != Kind::Program) continue;
        const auto& mine = clicks[subject.name];
        const auto& theirs = clicks[plain->name];
        for (std::size_t i = 0; i < std::min(mine.size(), theirs.size()); ++i)
          if (theirs[i] > 0.0) results_[subject.name].clickRatio.push_back(mine[i] / theirs[i]);
      }
      std::printf("round %d of %d done\n", round + 1, rounds);
      std::fflush(stdout);
    }
    Print();
  }

 private:
  ProgramOptions Options(const Subject& subject) const {
    ProgramOptions options =
        prefix_.Starting(Preparing([](const fs::path& folder) {
                           // Silence where the clicks are measured.
                           for (const char* song : {"intros.xm", "brain.xm"})
                             test::WriteBytes(folder / "MUSICDAT" / song, test::MakeFixtureXm({.volume = 0}));
                         }),
                         subject.exe);
    // SDL picks its own driver, as it does on Windows; Wine's PulseAudio
    // driver finds the server by PULSE_SERVER.
    options.environment["SDL_AUDIODRIVER"] = std::nullopt;
    options.environment["SDL_DISKAUDIOFILE"] = std::nullopt;
    options.environment["PULSE_SERVER"] = "unix:" + server_.Socket().string();
    return options;
  }

  // The player alone under Wine, driven through its commands: "start 0"
  // after a close (so silence plays), then "close" while the song plays.
  void PlayerAlone(const Subject& subject, int clicks, Figures* figures) {
    test::MonitorRecorder recorder("unix:" + server_.Socket().string(), std::string(test::kMonitorName),
                                   kRecordingPiece);
    e2e::Environment env = e2e::Environment::Inherited();
    for (const auto& [name, value] : prefix_.Starting().environment)
      if (value) env.Set(name, *value);
    env.Set("PULSE_SERVER", "unix:" + server_.Socket().string()).Unset("SDL_AUDIODRIVER").Unset("DISPLAY");
    test::SongPlayerProcess player({OMBREL_WINE64, subject.exe.string(), songs_.Path().string()}, env,
                                   folder_.Path() / "player.out", folder_.Path() / "player.err");
    std::size_t answers = 0;
    const auto command = [&](const std::string& line) {
      const auto sent = player.Send(line);
      if (!player.Answered(++answers, kWineTimeout))
        throw HarnessError(subject.name + " did not answer \"" + line + "\": " + player.Answers());
      return sent;
    };
    command("startup");
    std::vector<Clock::time_point> starts, closes;
    std::uniform_int_distribution<int> pause(600, 900);
    for (int click = 0; click < clicks; ++click) {
      std::this_thread::sleep_for(milliseconds(pause(random_)));
      starts.push_back(command("start 0"));
      std::this_thread::sleep_for(milliseconds(800));
      closes.push_back(command("close"));
    }
    std::this_thread::sleep_for(milliseconds(500));
    player.Send("quit");
    player.Process().WaitForExit(kWineTimeout);
    if (figures == nullptr) return;
    const auto samples = recorder.Samples();
    for (std::size_t i = 0; i < starts.size(); ++i) {
      if (const auto heard = test::FirstAudible(samples, recorder.FrameAt(starts[i] - milliseconds(5))))
        figures->clickToHeard.push_back(Ms(recorder.TimeOf(*heard) - starts[i]) - songLeadMs_);
      // The last audible frame before the next start.
      const std::size_t until = i + 1 < starts.size() ? recorder.FrameAt(starts[i + 1]) : samples.size() / 2;
      const auto closing = std::span(samples).first(std::min(samples.size(), 2 * until));
      if (const auto last = test::LastAudible(closing); last && *last >= recorder.FrameAt(closes[i]))
        figures->closeToLastSound.push_back(Ms(recorder.TimeOf(*last) - closes[i]));
    }
  }

  // One launch: `clicks` clicks, each on the silent song and then, after a
  // pause, on the measured one; then Esc while it plays.
  void Launch(const Subject& subject, int clicks, Figures* figures) {
    if (subject.kind == Kind::SongPlayer) {
      PlayerAlone(subject, clicks, figures);
      return;
    }
    test::MonitorRecorder recorder("unix:" + server_.Socket().string(), std::string(test::kMonitorName),
                                   kRecordingPiece);
    ProgramUnderTest program(&x_, Options(subject));
    const TopLevelWindow window = program.WaitForMainWindow(x_, kWineTimeout);
    ui::Point song{160, 240}, silence{480, 240};
    if (subject.kind == Kind::Program) {
      // The menu comes after the intro.
      const RgbImage menu = ExpectedMenu("Alabaster2").Crop({0, 0, 640, 480});
      if (!PollUntil(
              [&] {
                return static_cast<bool>(SameImage(x_.Grab({0, 0, 640, 480}), menu, Match::Rgb555));
              },
              kWineTimeout, milliseconds(100)))
        throw HarnessError(subject.name + " showed no menu; stderr:\n" + program.Stderr());
      song = Centre(ElementRect("Alabaster2"));
      silence = Centre(ElementRect("BrainStorming2"));
    }
    std::uniform_int_distribution<int> pause(600, 900);
    std::vector<Clock::time_point> clickTimes;
    TimedInput timed(x_.DisplayName());
    for (int click = 0; click < clicks; ++click) {
      timed.MoveTo(silence);
      timed.Click();
      std::this_thread::sleep_for(milliseconds(pause(random_)));
      timed.MoveTo(song);
      clickTimes.push_back(timed.Click());
      std::this_thread::sleep_for(milliseconds(500));
    }
    // The song plays on for a while: its gaps, if any, before Esc.
    const auto playFrom = clickTimes.empty() ? Clock::now() : clickTimes.back();
    std::this_thread::sleep_for(milliseconds(kPlayOn));
    x_.Focus(window.id);
    const auto esc = timed.Key("Escape");
    // The program's close takes its window off the screen (minimised) before
    // it closes the player: from then on the fade is the player's.
    std::optional<Clock::time_point> offScreen;
    while (!offScreen && Clock::now() - esc < kWineTimeout) {
      const auto windows = x_.TopLevelWindows();
      if (std::ranges::none_of(windows, [&](const TopLevelWindow& w) { return w.id == window.id && w.viewable; }))
        offScreen = Clock::now();
      std::this_thread::sleep_for(milliseconds(2));
    }
    const auto status = program.Process().WaitForExit(kWineTimeout);
    const auto gone = Clock::now();
    std::this_thread::sleep_for(milliseconds(500));
    if (figures == nullptr) return;
    const auto samples = recorder.Samples();
    for (const auto click : clickTimes) {
      const auto heard = test::FirstAudible(samples, recorder.FrameAt(click - milliseconds(5)));
      if (heard) figures->clickToHeard.push_back(Ms(recorder.TimeOf(*heard) - click) - songLeadMs_);
    }
    const auto played = test::FirstAudible(samples, recorder.FrameAt(playFrom));
    if (played) {
      figures->gaps += test::Gaps(samples, *played, recorder.FrameAt(esc)).size();
      figures->secondsPlayed += Ms(esc - recorder.TimeOf(*played)) / 1000.0;
    }
    if (const auto last = test::LastAudible(samples)) {
      figures->escToLastSound.push_back(Ms(recorder.TimeOf(*last) - esc));
      if (offScreen) figures->offScreenToLastSound.push_back(Ms(recorder.TimeOf(*last) - *offScreen));
    }
    if (status) figures->escToGone.push_back(Ms(gone - esc));
  }

  void Print() {
    const auto lead = test::FirstAudible(reference_).value_or(0);
    std::printf("\nthe song's own lead: %.1f ms; its own gaps in its first 8 s: %zu\n", songLeadMs_,
                test::Gaps(reference_, lead, reference_.size() / 2).size());
    std::printf("figure (min / median / max)");
    for (const Subject& subject : subjects_) std::printf(" | %s", subject.name.c_str());
    std::printf("\n");
    const auto row = [&](const char* what, std::vector<double> Figures::*field, int decimals) {
      std::printf("%s", what);
      for (const Subject& subject : subjects_)
        std::printf(" | %s", SpreadText(results_[subject.name].*field, decimals).c_str());
      std::printf("\n");
    };
    row("click → heard, ms", &Figures::clickToHeard, 0);
    row("ratio to the plain player's click, click by click", &Figures::clickRatio, 2);
    std::printf("gaps while the song plays");
    for (const Subject& subject : subjects_)
      std::printf(" | %zu in %.0f s", results_[subject.name].gaps, results_[subject.name].secondsPlayed);
    std::printf("\n");
    row("Esc → last sound, ms", &Figures::escToLastSound, 0);
    row("close → last sound (the player alone), ms", &Figures::closeToLastSound, 0);
    row("window off the screen → last sound, ms", &Figures::offScreenToLastSound, 0);
    row("Esc → process gone, ms", &Figures::escToGone, 0);
    std::printf("launches left out (Wine could not bring them up)");
    for (const Subject& subject : subjects_) std::printf(" | %d", results_[subject.name].failedLaunches);
    std::printf("\n");
  }

  std::vector<Subject> subjects_;
  int clicks_;
  test::ScratchDir folder_;
  // MUSICDAT for the player alone, with the bundled songs.
  test::ScratchDir songs_;
  XServer x_;
  WindowManager manager_;
  test::SoundServer server_;
  WinePrefix prefix_;
  std::vector<float> reference_ = Reference(fs::path(OMBREL_SOURCE_DIR) / "MUSICDAT", 8.0);
  // The song's own silent lead, in milliseconds.
  double songLeadMs_ = 1000.0 * static_cast<double>(test::FirstAudible(reference_).value_or(0)) / 48000.0;
  std::map<std::string, Figures> results_;
  std::mt19937 random_{12345};
};

}  // namespace
}  // namespace ombrel::bench

int main(int argc, char** argv) {
  using ombrel::bench::Subject;
  int rounds = 3, clicks = 6;
  std::vector<std::string> paths;
  std::vector<Subject> subjects;
  std::filesystem::path songPlayer;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--rounds=")) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
    } else if (arg.starts_with("--song-player=")) {
      songPlayer = std::filesystem::absolute(arg.substr(14));
    } else if (arg.starts_with("--clicks=")) {
      clicks = std::max(1, std::atoi(argv[i] + 9));
    } else if (const auto equals = arg.find('='); equals != std::string_view::npos && paths.size() >= 2) {
      subjects.push_back({std::string(arg.substr(0, equals)), std::filesystem::absolute(arg.substr(equals + 1))});
    } else {
      paths.emplace_back(std::filesystem::absolute(arg).string());
    }
  }
  if (paths.size() != 2 || subjects.empty()) {
    std::fprintf(stderr,
                 "usage: wine_sound_bench [--rounds=N] [--clicks=N] [--song-player=EXE] PREFIX PLAIN_PLAYER_EXE "
                 "NAME=OMBREL99_EXE...\n");
    return 2;
  }
  subjects.push_back({"plain SDL 1024", paths[1], ombrel::bench::Kind::Plain});
  if (!songPlayer.empty()) subjects.push_back({"player alone", songPlayer, ombrel::bench::Kind::SongPlayer});
  try {
    ombrel::bench::Bench bench(paths[0], std::move(subjects), clicks);
    bench.Run(rounds);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "wine_sound_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
