// The peak measurement: each song file measured once, its result given again
// only to the same file.
#include "playback/peak_measurer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "testing/poll_until.h"
#include "testing/xm_fixture.h"

namespace ombrel::test {
namespace {

using std::chrono::milliseconds;

// Every file hashes alike: only a comparison of the contents tells them apart.
std::size_t SameHashForAll(std::span<const std::byte>) { return 42; }

testing::AssertionResult Finished(const PeakMeasurement& measurement) {
  if (PollUntil([&] { return measurement.finished.load(); }, milliseconds(20000))) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the measurement did not finish";
}

TEST(PeakMeasurerTest, AResultGoesOnlyToTheSameFileEvenWhenTheHashesAgree) {
  PeakMeasurer measurer(&SameHashForAll);
  const auto quiet = std::make_shared<PeakMeasurement>(MakeFixtureXm({.volume = 32}));
  measurer.Measure(quiet);
  ASSERT_TRUE(Finished(*quiet));
  ASSERT_TRUE(quiet->cannotClip) << "a quiet song cannot reach the ceiling";

  // A loud song whose file hashes like the quiet one's.
  const auto loud = std::make_shared<PeakMeasurement>(MakeFixtureXm({.channels = 16, .volume = 64}));
  measurer.Measure(loud);
  EXPECT_FALSE(loud->cannotClip) << "the loud song took the quiet song's result";
  ASSERT_TRUE(Finished(*loud));
  EXPECT_FALSE(loud->cannotClip);

  // The same file again gets its result at once.
  const auto again = std::make_shared<PeakMeasurement>(MakeFixtureXm({.volume = 32}));
  measurer.Measure(again);
  EXPECT_TRUE(again->finished);
  EXPECT_TRUE(again->cannotClip);
}

}  // namespace
}  // namespace ombrel::test
