// The real module player: rendering offline through the audio callback's own
// render step, and playing through SDL's disk audio driver.
#include "playback/openmpt_player.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <libopenmpt/libopenmpt.hpp>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "playback/playback.h"
#include "playback/player_errors.h"
#include "playback/song_files.h"
#include "testing/audio_measures.h"
#include "testing/poll_until.h"
#include "testing/recording_shell.h"
#include "testing/scratch_dir.h"
#include "testing/xm_fixture.h"

namespace ombrel::test {
namespace {

using std::chrono::milliseconds;
constexpr int kRate = OpenMptPlayer::kSampleRate;

std::string AsString(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sets an environment variable for the life of the object. SDL reads its
// driver settings when its audio starts, which each player here does afresh.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<float> Render(OpenMptPlayer& player, double seconds) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
  player.RenderOffline(out);
  return out;
}

// The same module rendered by libopenmpt alone, looping, from its beginning.
std::vector<float> Reference(const std::vector<std::byte>& bytes, double seconds) {
  openmpt::module module(bytes.data(), bytes.size());
  module.set_repeat_count(-1);
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
  module.read_interleaved_stereo(kRate, out.size() / 2, out.data());
  return out;
}

// The song starts here are expected to succeed: a message fails the test
// (and the stop after it throws).
void FailOnMessage(RecordingShell& shell) {
  shell.duringDialog = [](std::string_view text) { ADD_FAILURE() << "unexpected message: " << text; };
}

const FixtureSong kLow{.note = 49, .volume = 64};
const FixtureSong kHigh{.note = 61, .volume = 64};

// A started offline player and a song folder with two fixture songs.
class OfflinePlayerTest : public ::testing::Test {
 protected:
  OfflinePlayerTest() {
    scratch.AddFile("MUSICDAT/low.xm", AsString(MakeFixtureXm(kLow)));
    scratch.AddFile("MUSICDAT/high.xm", AsString(MakeFixtureXm(kHigh)));
    EXPECT_TRUE(player.MIDASinit());
    EXPECT_TRUE(player.MIDASstartBackgroundPlay(0));
  }

  PlayHandle Play(const char* path, int loop = 1) {
    const ModuleHandle module = player.MIDASloadModule(path);
    EXPECT_NE(module, 0U) << player.MIDASgetErrorMessage(player.MIDASgetLastError());
    return player.MIDASplayModule(module, loop);
  }

  ScratchDir scratch;
  OpenMptPlayer player{AudioOutput::Offline};
};

TEST_F(OfflinePlayerTest, APlayedModuleSoundsAndAClosedPlayerIsSilent) {
  EXPECT_EQ(Peak(Render(player, 0.1)), 0.0F) << "nothing plays before a module is played";
  ASSERT_NE(Play("MUSICDAT\\low.xm"), 0U);
  EXPECT_GT(Peak(Render(player, 0.2)), 0.1F);
  EXPECT_TRUE(player.SoundedSinceClose());

  EXPECT_TRUE(player.MIDASclose());
  EXPECT_FALSE(player.SoundedSinceClose());
  EXPECT_EQ(Peak(Render(player, 0.2)), 0.0F);
}

TEST_F(OfflinePlayerTest, TheLoopFlagDecidesWhetherTheSongGoesOnPastItsEnd) {
  struct LoopCase {
    int loop;
    bool soundsAfterEnd;
  };
  for (const LoopCase c : {LoopCase{1, true}, LoopCase{0, false}}) {
    SCOPED_TRACE("loop " + std::to_string(c.loop));
    ASSERT_NE(Play("MUSICDAT\\low.xm", c.loop), 0U);
    // Five times the song's length, then a window well past its end.
    Render(player, 5 * FixtureSeconds(kLow));
    const float peak = Peak(Render(player, 0.2));
    EXPECT_EQ(peak > 0.1F, c.soundsAfterEnd) << "peak after the end: " << peak;
    ASSERT_TRUE(player.MIDASclose());
    ASSERT_TRUE(player.MIDASinit());
    ASSERT_TRUE(player.MIDASstartBackgroundPlay(0));
  }
}

TEST_F(OfflinePlayerTest, ANewSongReplacesTheOldOneFromItsBeginning) {
  ASSERT_NE(Play("MUSICDAT\\low.xm"), 0U);
  Render(player, 0.3);
  // The song start's sequence.
  ASSERT_TRUE(player.MIDASclose());
  player.MIDASstartup();
  ASSERT_TRUE(player.MIDASinit());
  ASSERT_TRUE(player.MIDASstartBackgroundPlay(0));
  ASSERT_NE(Play("MUSICDAT\\high.xm"), 0U);

  const auto played = Render(player, 0.5);
  const auto expected = Reference(MakeFixtureXm(kHigh), 0.5);
  // After the fade-in the output is libopenmpt's own, sample for sample.
  for (std::size_t i = 2 * OpenMptPlayer::kRampFrames; i < played.size(); ++i) {
    ASSERT_NEAR(played[i], expected[i], 1e-6) << "sample " << i;
  }
  EXPECT_LE(Peak(std::span(played).first(2)), 1e-3F) << "the new song fades in";
}

TEST_F(OfflinePlayerTest, ChangingSongsWhilePlayingFadesWithoutAClick) {
  ASSERT_NE(Play("MUSICDAT\\low.xm"), 0U);
  auto played = Render(player, 0.3);
  ASSERT_NE(Play("MUSICDAT\\high.xm"), 0U);
  const auto after = Render(player, 0.3);
  played.insert(played.end(), after.begin(), after.end());
  // A cut from a loud sample to silence or to the other song would step by
  // about the amplitude (0.19 here); the waveforms themselves step by 0.01.
  EXPECT_LT(LargestStep(played), 0.03F);
  EXPECT_GT(Peak(after), 0.1F);
}

TEST_F(OfflinePlayerTest, ASongStartAtAnyPhaseOfTheCallbackStartsTheNewSongInTime) {
  // What the new song sounds like from its start, fade-in included.
  OpenMptPlayer fresh{AudioOutput::Offline};
  ASSERT_TRUE(fresh.MIDASinit());
  ASSERT_TRUE(fresh.MIDASstartBackgroundPlay(0));
  ASSERT_NE(fresh.MIDASplayModule(fresh.MIDASloadModule("MUSICDAT\\high.xm"), 1), 0U);
  const auto expected = Render(fresh, 0.3);

  RecordingShell shell;
  FailOnMessage(shell);
  Playback playback(player, shell);
  for (const std::size_t phase : {0UL, 1UL, 239UL, 1000UL, 4095UL, 10239UL, 10240UL, 12345UL}) {
    SCOPED_TRACE("song start after " + std::to_string(phase) + " frames of the old song");
    playback.StartSong("MUSICDAT\\low.xm");
    std::vector<float> before(2 * phase);
    player.RenderOffline(before);
    playback.StartSong("MUSICDAT\\high.xm");
    const auto after = Render(player, 0.3);
    // Offline, the close inside the song start renders the old song's
    // fade-out itself (a device would play it); the next render step begins
    // the new song from its start, sample for sample.
    for (std::size_t i = 0; i < after.size(); ++i) {
      ASSERT_NEAR(after[i], expected[i], 1e-6) << "sample " << i;
    }
  }
}

// What a listener hears from an output that queues sound ahead and rewrites
// its queue at a change: everything rendered, less what was taken back.
class QueueTape {
 public:
  explicit QueueTape(OpenMptPlayer& player) : player_(player) {}

  void Render(std::size_t frames) {
    std::vector<float> out(2 * frames);
    player_.RenderOffline(out);
    played_.insert(played_.end(), out.begin(), out.end());
  }

  // Takes back the last `frames` frames; returns the frame the queue now
  // ends at.
  std::size_t TakeBack(std::size_t frames) {
    player_.RewindOffline(frames);
    played_.resize(played_.size() - 2 * frames);
    return played_.size() / 2;
  }

  const std::vector<float>& Played() const { return played_; }

 private:
  OpenMptPlayer& player_;
  std::vector<float> played_;
};

// A player that queues ahead, the song start on it, and what a listener
// hears from it.
struct QueueingPlayback {
  QueueingPlayback() { FailOnMessage(shell); }

  OpenMptPlayer player{AudioOutput::OfflineQueue};
  RecordingShell shell;
  Playback playback{player, shell};
  QueueTape tape{player};
};

// What `path` sounds like from its start, fade-in included.
std::vector<float> FromItsStart(const char* path, double seconds) {
  OpenMptPlayer fresh{AudioOutput::OfflineQueue};
  EXPECT_TRUE(fresh.MIDASinit());
  EXPECT_TRUE(fresh.MIDASstartBackgroundPlay(0));
  EXPECT_NE(fresh.MIDASplayModule(fresh.MIDASloadModule(path), 1), 0U);
  return Render(fresh, seconds);
}

// The first frame at which `played`, from frame `at`, departs from `expected`.
std::optional<std::size_t> FirstDeparture(const std::vector<float>& played, std::size_t at,
                                          const std::vector<float>& expected) {
  const std::size_t frames = std::min(played.size() / 2 - at, expected.size() / 2);
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    if (std::abs(played[2 * at + i] - expected[i]) > 1e-6F) {
      return i / 2;
    }
  }
  return std::nullopt;
}

// Where in `played`, from frame `from` and within one fade, `expected`
// begins and then goes on sample for sample.
std::optional<std::size_t> StartWithinAFade(const std::vector<float>& played, std::size_t from,
                                            const std::vector<float>& expected) {
  for (std::size_t at = from; at <= from + OpenMptPlayer::kRampFrames; ++at) {
    if (!FirstDeparture(played, at, expected)) {
      return at;
    }
  }
  return std::nullopt;
}

constexpr std::size_t kQueued = kRate * 3 / 10;

TEST_F(OfflinePlayerTest, ARewriteFadesOutExactlyTheQueuedSamplesAndStartsTheNewSongFromItsBeginning) {
  const auto expected = FromItsStart("MUSICDAT\\high.xm", 0.3);
  constexpr std::size_t kRamp = OpenMptPlayer::kRampFrames;
  for (const std::size_t takenBack : {kRamp, kRamp + 1, 1000UL, 4096UL, 10240UL, kQueued - 1}) {
    SCOPED_TRACE("the last " + std::to_string(takenBack) + " queued frames taken back");
    QueueingPlayback queueing;
    queueing.playback.StartSong("MUSICDAT\\low.xm");
    queueing.tape.Render(kQueued);
    const std::vector<float> queued = queueing.tape.Played();
    queueing.playback.StartSong("MUSICDAT\\high.xm");
    const std::size_t at = queueing.tape.TakeBack(takenBack);
    queueing.tape.Render(kQueued);
    const auto& played = queueing.tape.Played();
    // The fade-out is made of the very samples that were queued there.
    for (std::size_t frame = 0; frame < kRamp; ++frame) {
      const float gain = static_cast<float>(kRamp - (frame + 1)) / static_cast<float>(kRamp);
      for (std::size_t channel = 0; channel < 2; ++channel) {
        const std::size_t i = 2 * (at + frame) + channel;
        ASSERT_EQ(played[i], queued[i] * gain) << "fade-out frame " << frame;
      }
    }
    const auto departure = FirstDeparture(played, at + kRamp, expected);
    EXPECT_FALSE(departure) << "the new song departs from its start at frame " << *departure;
    EXPECT_LT(LargestStep(played), 0.03F) << "a click at the change";
  }
}

struct ChangePhase {
  const char* name;
  // Runs after the first song has queued kQueued frames.
  std::function<void(QueueingPlayback&)> before;
  // How much the output takes back at the change to the last song.
  std::size_t takenBack;
  // Whether silence is queued where the rewrite begins: the last song then
  // starts there at once.
  bool silenceQueued;
};

TEST_F(OfflinePlayerTest, AChangeAtAnyPhaseStartsTheNewSongFromItsBeginningWithoutAClick) {
  scratch.AddFile("MUSICDAT/middle.xm", AsString(MakeFixtureXm({.note = 56, .volume = 64})));
  const auto expected = FromItsStart("MUSICDAT\\high.xm", 0.3);
  const auto change = [](QueueingPlayback& queueing, std::size_t takenBack, std::size_t rendered) {
    queueing.playback.StartSong("MUSICDAT\\middle.xm");
    queueing.tape.TakeBack(takenBack);
    queueing.tape.Render(rendered);
  };
  const auto close = [](QueueingPlayback& queueing) {
    queueing.player.MIDASclose();
    queueing.tape.TakeBack(5000);
    queueing.tape.Render(1000);
  };
  const auto nothing = [](QueueingPlayback&) {};
  const ChangePhase phases[] = {
      {"at a buffer boundary", nothing, 3 * 1024, false},
      {"in the middle of a buffer", nothing, 3 * 1024 + 500, false},
      {"in the middle of the fade-out of a change", [&](QueueingPlayback& queueing) { change(queueing, 5000, 100); },
       50, false},
      {"right after a change, where the song before still fades",
       [&](QueueingPlayback& queueing) { change(queueing, 5000, 300); }, 200, false},
      {"right after a change, where the new song plays",
       [&](QueueingPlayback& queueing) { change(queueing, 5000, 2000); }, 1000, false},
      {"right after a close, in its fade-out", close, 900, false},
      {"after a close, in the silence", close, 700, true},
  };
  for (const ChangePhase& phase : phases) {
    SCOPED_TRACE(phase.name);
    QueueingPlayback queueing;
    queueing.playback.StartSong("MUSICDAT\\low.xm");
    for (std::size_t buffer = 0; buffer < kQueued / 1024; ++buffer) {
      queueing.tape.Render(1024);
    }
    phase.before(queueing);
    queueing.playback.StartSong("MUSICDAT\\high.xm");
    const std::size_t at = queueing.tape.TakeBack(phase.takenBack);
    queueing.tape.Render(kQueued);
    const QueueTape& tape = queueing.tape;
    const auto start = StartWithinAFade(tape.Played(), at, expected);
    ASSERT_TRUE(start) << "the new song does not start from its beginning within a fade";
    if (phase.silenceQueued) {
      EXPECT_EQ(*start, at) << "the new song waits behind silence";
    }
    EXPECT_LT(LargestStep(tape.Played()), 0.03F) << "a click at the change";
  }
}

TEST_F(OfflinePlayerTest, ALoudModuleIsLimitedInsteadOfClipped) {
  const auto loud = MakeFixtureXm({.channels = 16, .volume = 64});
  scratch.AddFile("MUSICDAT/loud.xm", AsString(loud));
  const float unlimited = Peak(Reference(loud, 0.5));
  ASSERT_GT(unlimited, 1.5F) << "the fixture must overload the output";

  ASSERT_NE(Play("MUSICDAT\\loud.xm"), 0U);
  const float peak = Peak(Render(player, 0.5));
  EXPECT_LE(peak, OpenMptPlayer::kOutputCeiling);
  EXPECT_GT(peak, 0.5F);
}

struct BadFile {
  const char* name;
  std::function<void(const ScratchDir&)> prepare;
  PlayerError code;
  std::string text;  // the whole text, or its start when it ends in "..."
};

TEST_F(OfflinePlayerTest, BadSongFilesGiveNoModuleAndAClearText) {
  const auto good = MakeFixtureXm(kLow);
  const std::string path = "MUSICDAT/bad.xm";
  std::mt19937 random(4);
  std::string noise(3000, '\0');
  std::ranges::generate(noise, [&] { return static_cast<char>(random()); });

  const BadFile cases[] = {
      {"missing", [](const ScratchDir&) {}, PlayerError::FileMissing,
       "Could not open the song file \"MUSICDAT/bad.xm\": there is no such file."},
      {"empty", [&](const ScratchDir& d) { d.AddFile(path); }, PlayerError::FileEmpty,
       "The song file \"MUSICDAT/bad.xm\" is empty."},
      {"cut inside the header", [&](const ScratchDir& d) { d.AddFile(path, AsString(good).substr(0, 100)); },
       PlayerError::ModuleDamaged,
       "The song file \"MUSICDAT/bad.xm\" is damaged and could not be loaded (it ends after 100 "
       "bytes, but its contents need at least ..."},
      {"cut inside the sample data",
       [&](const ScratchDir& d) { d.AddFile(path, AsString(good).substr(0, good.size() - 20)); },
       PlayerError::ModuleDamaged,
       "The song file \"MUSICDAT/bad.xm\" is damaged and could not be loaded (it ends after " +
           std::to_string(good.size() - 20) + " bytes, but its contents need at least " + std::to_string(good.size()) +
           ")."},
      {"random bytes", [&](const ScratchDir& d) { d.AddFile(path, noise); }, PlayerError::NotAModule,
       "The song file \"MUSICDAT/bad.xm\" is not a module file that the player can read."},
      {"a sound XM header followed by noise",
       [&](const ScratchDir& d) { d.AddFile(path, AsString(good).substr(0, 336) + noise); }, PlayerError::ModuleDamaged,
       "The song file \"MUSICDAT/bad.xm\" is damaged and could not be loaded (..."},
      {"a few bytes", [&](const ScratchDir& d) { d.AddFile(path, "XM?"); }, PlayerError::NotAModule,
       "The song file \"MUSICDAT/bad.xm\" is not a module file that the player can read."},
      {"a folder", [&](const ScratchDir& d) { d.AddFolder(path); }, PlayerError::FileIsFolder,
       "Could not open the song file \"MUSICDAT/bad.xm\": it is a folder, not a file."},
      {"a FIFO without a writer", [&](const ScratchDir& d) { ASSERT_EQ(::mkfifo((d.Path() / path).c_str(), 0600), 0); },
       PlayerError::FileNotRegular, "Could not open the song file \"MUSICDAT/bad.xm\": it is not a regular file."},
      {"far too large",
       [&](const ScratchDir& d) {
         d.AddFile(path, AsString(good));
         std::filesystem::resize_file(d.Path() / path, kMaxSongFileBytes + 1);
       },
       PlayerError::FileTooLarge,
       "The song file \"MUSICDAT/bad.xm\" is too large to be a module (67108865 bytes, at most "
       "67108864 are accepted)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("MUSICDAT/bad.xm");
    c.prepare(scratch);
    EXPECT_EQ(player.MIDASloadModule("MUSICDAT\\bad.xm"), 0U);
    EXPECT_EQ(player.MIDASgetLastError(), static_cast<PlayerErrorNumber>(c.code));
    const std::string text = player.MIDASgetErrorMessage(player.MIDASgetLastError());
    if (c.text.ends_with("...")) {
      EXPECT_TRUE(text.starts_with(c.text.substr(0, c.text.size() - 3)))
          << "expected the start: " << c.text << "\nactual: " << text;
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
  EXPECT_NE(Play("MUSICDAT\\low.xm"), 0U) << "the player still works";
  EXPECT_GT(Peak(Render(player, 0.1)), 0.1F);
}

TEST_F(OfflinePlayerTest, EveryCutOfAValidModuleIsRefused) {
  const auto good = AsString(MakeFixtureXm(kLow));
  for (std::size_t length = 1; length < good.size(); ++length) {
    scratch.AddFile("MUSICDAT/cut.xm", good.substr(0, length));
    ASSERT_EQ(player.MIDASloadModule("MUSICDAT\\cut.xm"), 0U) << "cut after " << length << " bytes";
  }
  EXPECT_EQ(player.MIDASplayModule(0, 1), 0U);
}

TEST_F(OfflinePlayerTest, AnUnreadableFileGivesNoModuleAndSaysWhy) {
  scratch.AddFile("MUSICDAT/locked.xm", AsString(MakeFixtureXm(kLow)));
  std::filesystem::permissions("MUSICDAT/locked.xm", std::filesystem::perms::none);
  const std::string expected = "Could not read the song file \"MUSICDAT/locked.xm\" (Permission denied).";
  if (::geteuid() != 0) {
    EXPECT_EQ(player.MIDASloadModule("MUSICDAT\\locked.xm"), 0U);
    EXPECT_EQ(player.MIDASgetErrorMessage(player.MIDASgetLastError()), expected);
    return;
  }
  // Root reads any file, so a child process gives up root first and reports
  // the player's answer through a pipe.
  std::filesystem::permissions(scratch.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions("MUSICDAT", std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string answer = "could not give up root";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      OpenMptPlayer childPlayer(AudioOutput::Offline);
      childPlayer.MIDASinit();
      const ModuleHandle module = childPlayer.MIDASloadModule("MUSICDAT\\locked.xm");
      answer = module != 0 ? "loaded" : childPlayer.MIDASgetErrorMessage(childPlayer.MIDASgetLastError());
    }
    const auto written = ::write(pipeEnds[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(answer, expected);
}

TEST_F(OfflinePlayerTest, HandlesAndOrderAreCheckedWithAClearText) {
  struct Case {
    const char* name;
    std::function<std::uint32_t()> call;
    PlayerError code;
    const char* text;
  };
  const ModuleHandle loaded = player.MIDASloadModule("MUSICDAT\\low.xm");
  const Case cases[] = {
      {"play handle 0", [&] { return player.MIDASplayModule(0, 1); }, PlayerError::UnknownModule,
       "The module to play is not loaded (there is no module with the handle 0)."},
      {"play a handle never given", [&] { return player.MIDASplayModule(loaded + 100, 1); }, PlayerError::UnknownModule,
       "The module to play is not loaded (there is no module with the handle "},
      {"play the same module twice",
       [&] {
         player.MIDASplayModule(loaded, 1);
         return player.MIDASplayModule(loaded, 1);
       },
       PlayerError::ModuleAlreadyPlaying,
       "The module is already playing; the player must be closed before it plays again."},
      {"load after close",
       [&] {
         player.MIDASclose();
         return player.MIDASloadModule("MUSICDAT\\low.xm");
       },
       PlayerError::NotStarted, "The module player is not started, so it cannot load a song."},
      {"play a module released by the close",
       [&] {
         player.MIDASinit();
         return player.MIDASplayModule(loaded, 1);
       },
       PlayerError::UnknownModule, "The module to play is not loaded ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), 0U);
    EXPECT_EQ(player.MIDASgetLastError(), static_cast<PlayerErrorNumber>(c.code));
    const std::string text = player.MIDASgetErrorMessage(player.MIDASgetLastError());
    EXPECT_TRUE(text.starts_with(c.text)) << "expected the start: " << c.text << "\nactual: " << text;
  }
  EXPECT_STREQ(player.MIDASgetErrorMessage(static_cast<PlayerErrorNumber>(PlayerError::FileEmpty)),
               "A song file is empty.")
      << "a code other than the last gets its summary";
  EXPECT_STREQ(player.MIDASgetErrorMessage(999), "The module player reported an error it does not know.");
}

TEST(SdlPlayerTest, WithoutAnAudioDeviceInitFailsAndSaysSo) {
  const ScratchDir scratch;
  struct Case {
    const char* name;
    const char* driver;
    std::string diskFile;
    PlayerError code;
    const char* text;
  };
  const Case cases[] = {
      {"no such audio driver", "no-such-driver", "", PlayerError::AudioSystemUnavailable,
       "No audio output is available: the sound system could not be started ("},
      {"a device that cannot open", "disk", (scratch.Path() / "missing/out.raw").string(), PlayerError::NoAudioDevice,
       "No audio output device could be opened ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    const ScopedEnv file("SDL_DISKAUDIOFILE", c.diskFile);
    OpenMptPlayer player;
    EXPECT_FALSE(player.MIDASinit());
    EXPECT_EQ(player.MIDASgetLastError(), static_cast<PlayerErrorNumber>(c.code));
    const std::string text = player.MIDASgetErrorMessage(player.MIDASgetLastError());
    EXPECT_TRUE(text.starts_with(c.text)) << "expected the start: " << c.text << "\nactual: " << text;
  }
}

// How long a wait for the audio device may take. Generous, since the
// sanitizer build runs several times slower and CI runs many tests at once on
// two cores; a passing test never waits it out.
constexpr auto kDeviceTimeout = milliseconds(10000);

// One buffer of the device's output as SDL's disk driver writes it.
constexpr std::uintmax_t kBufferBytes = sizeof(float) * OpenMptPlayer::kChannels * OpenMptPlayer::kBufferFrames;

// What the disk driver has written to `path` so far.
std::uintmax_t BytesWritten(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Waits until the disk driver has written at least `bytes` to `path`.
testing::AssertionResult WrittenUpTo(const std::filesystem::path& path, std::uintmax_t bytes) {
  if (PollUntil([&] { return BytesWritten(path) >= bytes; }, kDeviceTimeout)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the device wrote " << BytesWritten(path) << " bytes within "
                                     << kDeviceTimeout.count() << " ms, not " << bytes;
}

// Waits, right after a close, until the callback has faded out and the device
// has written the fade. The callback fades out in the first 5 ms of the next
// buffer it begins, and SDL may hold one buffer rendered but not yet written
// (a buffer partly in the file has been handed over whole), so that is done
// once the file reaches two buffers past the end of the one it holds now.
testing::AssertionResult FadedOutAfterTheClose(const std::filesystem::path& path) {
  const std::uintmax_t handedOver = (BytesWritten(path) + kBufferBytes - 1) / kBufferBytes * kBufferBytes;
  return WrittenUpTo(path, handedOver + 2 * kBufferBytes);
}

// Waits until the audio callback has rendered the song started last audibly.
testing::AssertionResult Heard(const OpenMptPlayer& player) {
  if (PollUntil([&] { return player.SoundedSinceClose(); }, kDeviceTimeout)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the song started last was not heard within " << kDeviceTimeout.count()
                                     << " ms";
}

std::vector<float> ReadFloats(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

TEST(SdlPlayerTest, SongsPlayThroughTheDeviceChangeWithoutClicksAndCloseToSilence) {
  const ScratchDir scratch;
  scratch.AddFile("MUSICDAT/alabaste.xm", AsString(MakeFixtureXm(kLow)));
  scratch.AddFile("MUSICDAT/brain.xm", AsString(MakeFixtureXm(kHigh)));
  const auto output = scratch.Path() / "out.raw";
  const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const ScopedEnv file("SDL_DISKAUDIOFILE", output.string());
  std::uintmax_t closedAt = 0;
  {
    OpenMptPlayer player;
    RecordingShell shell;
    FailOnMessage(shell);
    Playback playback(player, shell);
    playback.StartSong(kSongTable[0].path);
    EXPECT_TRUE(Heard(player));
    playback.StartSong(kSongTable[1].path);
    EXPECT_TRUE(Heard(player)) << "after the song change";
    ASSERT_TRUE(player.MIDASclose());
    // The close does not wait; once the fade has reached the file, only
    // silence may follow.
    ASSERT_TRUE(FadedOutAfterTheClose(output));
    closedAt = BytesWritten(output) / sizeof(float);
    // The device goes on while the player is closed, silently: a buffer of
    // it here, and the ones the player's end plays out.
    EXPECT_TRUE(WrittenUpTo(output, closedAt * sizeof(float) + kBufferBytes + 1)) << "while closed";
  }
  const auto samples = ReadFloats(output);
  ASSERT_GT(samples.size(), closedAt + 2 * OpenMptPlayer::kBufferFrames) << "the device went on after the close";
  const std::span<const float> all(samples);
  EXPECT_GT(Peak(all.first(closedAt)), 0.1F) << "the songs were heard";
  EXPECT_EQ(Peak(all.subspan(closedAt)), 0.0F) << "the closed player is silent";
  EXPECT_LT(LargestStep(all), 0.03F) << "no click at the song change or the close";
}

int CountEntries(const char* folder) {
  return static_cast<int>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

struct Footprint {
  int threads = CountEntries("/proc/self/task");
  int files = CountEntries("/proc/self/fd");
};

// Bytes in use on the heap, where they can be measured: AddressSanitizer holds
// freed blocks back in quarantine, and there LeakSanitizer reports leaks at
// exit instead.
std::optional<std::size_t> HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return std::nullopt;
#else
  return ::mallinfo2().uordblks;
#endif
}

// A close never waits for the audio callback, so the modules it may still be
// reading are freed by a later call once it has let go of them. Once it has
// faded out after a close it reads none, and a second close frees them all.
void LetTheCallbackLetGo(OpenMptPlayer& player, const std::filesystem::path& output) {
  ASSERT_TRUE(player.MIDASclose());
  ASSERT_TRUE(FadedOutAfterTheClose(output));
  ASSERT_TRUE(player.MIDASclose());
}

TEST(SdlPlayerTest, ThousandStartCloseCyclesLeaveNoGrowth) {
  const ScratchDir scratch;
  scratch.AddFile("MUSICDAT/intros.xm", AsString(MakeFixtureXm(kLow)));
  const auto output = scratch.Path() / "out.raw";
  const ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const ScopedEnv file("SDL_DISKAUDIOFILE", output.string());
  const Footprint before;
  {
    OpenMptPlayer player;
    RecordingShell shell;
    FailOnMessage(shell);
    Playback playback(player, shell);
    for (int i = 0; i < 50; ++i) {
      playback.StartSong(kSongTable[kIntroSongRow].path);
    }
    LetTheCallbackLetGo(player, output);
    const Footprint warm;
    const auto heapWarm = HeapInUse();
    for (int i = 0; i < 1000; ++i) {
      playback.StartSong(kSongTable[kIntroSongRow].path);
      if (i % 100 == 0) {
        // Now and then the callback takes the song, so the close has to fade.
        ASSERT_TRUE(Heard(player)) << "cycle " << i;
      }
      ASSERT_TRUE(player.MIDASclose());
    }
    LetTheCallbackLetGo(player, output);
    const Footprint after;
    EXPECT_EQ(after.threads, warm.threads);
    EXPECT_EQ(after.files, warm.files);
    const auto heapAfter = HeapInUse();
    if (heapWarm && heapAfter) {
      EXPECT_LT(*heapAfter, *heapWarm + 64 * 1024)
          << "heap in use grew from " << *heapWarm << " to " << *heapAfter << " bytes";
    } else {
      std::cout << "[   NOTE   ] heap growth is not measured under AddressSanitizer\n";
    }
  }
  for (int i = 0; i < 20; ++i) {
    OpenMptPlayer player;
    ASSERT_TRUE(player.MIDASinit());
    ASSERT_TRUE(player.MIDASstartBackgroundPlay(0));
  }
  // A joined thread is still listed for a moment after the join returns,
  // until the kernel has finished its exit, so the count is awaited.
  Footprint end;
  PollUntil(
      [&] {
        end = Footprint{};
        return end.threads == before.threads;
      },
      kDeviceTimeout);
  EXPECT_EQ(end.threads, before.threads) << "the device and SDL's audio are released";
  EXPECT_EQ(end.files, before.files);
}

}  // namespace
}  // namespace ombrel::test
