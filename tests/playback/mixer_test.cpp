// The mixer on its own, with song sources made up for the case: what it does
// when a source fails in the middle of a song.
#include "playback/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <stdexcept>
#include <vector>

#include "testing/audio_measures.h"

namespace ombrel::test {
namespace {

// A sine at `hertz`, with a switch that makes its next render throw, as a
// module that cannot be rendered any further does.
class SineSource final : public SongSource {
 public:
  explicit SineSource(double hertz) : hertz_(hertz) {}

  std::size_t Render(std::span<float> interleaved) override {
    if (failing) {
      throw std::runtime_error("the module cannot be rendered any further");
    }
    for (std::size_t i = 0; i < interleaved.size(); i += 2) {
      const auto sample = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hertz_ * frame_++ / kMixRate));
      interleaved[i] = sample;
      interleaved[i + 1] = sample;
    }
    return interleaved.size() / 2;
  }

  bool failing = false;

 private:
  double hertz_;
  std::size_t frame_ = 0;
};

std::vector<float> Render(Mixer& mixer, std::size_t frames) {
  std::vector<float> out(2 * frames);
  mixer.Render(out.data(), frames);
  return out;
}

TEST(MixerTest, ASongThatFailsWhileFadingOutStillGivesWayToTheNextSong) {
  Mixer mixer;
  SineSource first(440.0);
  SineSource second(660.0);
  std::atomic<bool> firstCannotClip{false};
  std::atomic<bool> secondCannotClip{false};
  Cue firstCue{&first, &firstCannotClip, 1};
  Cue secondCue{&second, &secondCannotClip, 2};

  mixer.Post(&firstCue);
  ASSERT_GT(Peak(Render(mixer, 4800)), 0.4F);
  // The change comes, and the first song fails as it fades out.
  mixer.Post(&secondCue);
  first.failing = true;
  const auto after = Render(mixer, 4800);
  EXPECT_GT(Peak(std::span(after).subspan(2 * 2400)), 0.4F) << "the second song was dropped";
  EXPECT_EQ(mixer.AudibleSequence(), 2U);
}

TEST(MixerTest, ASongThatFailsIsLetGoOfWithItsPeakFlag) {
  Mixer mixer;
  SineSource song(440.0);
  // The flag lives with the song's measurement, which the player frees with
  // the song once the mixer no longer reads it.
  auto cannotClip = std::make_unique<std::atomic<bool>>(false);
  Cue songCue{&song, cannotClip.get(), 1};
  Cue silence{nullptr, nullptr, 2};

  mixer.Post(&songCue);
  Render(mixer, 480);
  song.failing = true;
  EXPECT_EQ(Peak(Render(mixer, 480)), 0.0F) << "a failed song falls silent";
  // The close that follows; the mixer then reads nothing of the song.
  mixer.Post(&silence);
  Render(mixer, 480);
  ASSERT_GT(mixer.InUseFrom(), songCue.sequence);
  cannotClip.reset();
  // AddressSanitizer reports a read of the freed flag here.
  EXPECT_EQ(Peak(Render(mixer, 4800)), 0.0F);
}

}  // namespace
}  // namespace ombrel::test
