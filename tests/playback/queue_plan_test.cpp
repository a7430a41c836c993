// The decisions of the output that keeps a deep queue on a sound server,
// case by case, as the server's answers would give them.
#include "playback/queue_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace ombrel {

std::ostream& operator<<(std::ostream& out, const WriteOut& write) {
  return out << "{seek " << write.seek << ", " << write.frames << " frames, first " << write.firstPiece << "}";
}

std::ostream& operator<<(std::ostream& out, const Rewrite& rewrite) {
  return out << "{rewind " << rewrite.rewind << ", from " << rewrite.from << ", write " << rewrite.write << "}";
}

namespace test {
namespace {

constexpr std::size_t kTransit = kRewriteTransitFrames;
constexpr std::size_t kHead = kRewriteHeadFrames;

TEST(QueuePlanTest, ARewriteBeginsPastWhatTheSinkHasReadAndCoversTheWholeOldQueue) {
  struct Case {
    const char* name;
    StreamPlace place;
    std::uint64_t sink;
    std::size_t rewindable;
    Rewrite expected;
  };
  const Case cases[] = {
      {"a full queue: back to the sink's reading ahead and the transit",
       {10'000, 30'000, 30'000, 30'000},
       2048,
       65'536,
       {30'000 - 12'144, 12'144, {12'144 - 30'000, 30'000 - 12'144, kHead}}},
      {"a sink that reads further ahead: the rewrite begins later",
       {10'000, 30'000, 30'000, 30'000},
       8192,
       65'536,
       {30'000 - 18'288, 18'288, {18'288 - 30'000, 30'000 - 18'288, kHead}}},
      {"the sink has read almost everything: only the fade and what follows, past the end",
       {29'000, 30'000, 30'000, 30'000},
       2048,
       65'536,
       {0, 30'000, {0, kHead, kHead}}},
      {"the mixer remembers less than the queue: back as far as it can",
       {10'000, 30'000, 30'000, 30'000},
       2048,
       5'000,
       {5'000, 25'000, {-5'000, 5'000, kHead}}},
      {"the stream's start: nothing was written yet", {0, 0, 0, 0}, 2048, 0, {0, 0, {0, kHead, kHead}}},
      {"a rewrite cut short before: the mixer stands behind the write index, the old queue behind both",
       {10'000, 14'000, 30'000, 13'000},
       2048,
       65'536,
       {13'000 - 12'144, 12'144, {12'144 - 14'000, 30'000 - 12'144, kHead}}},
      {"a write refused after the mixer had gone back: the sink is past the mixer's place",
       {12'000, 30'000, 30'000, 12'500},
       2048,
       65'536,
       {0, 12'500, {12'500 - 30'000, 30'000 - 12'500, kHead}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rewrite got = PlanRewrite(c.place, c.sink, c.rewindable);
    EXPECT_EQ(got, c.expected);
    // Carried out, the rewrite leaves nothing of the old queue behind and
    // writes every frame from its start once.
    EXPECT_EQ(static_cast<std::int64_t>(c.place.writeIndex) + got.write.seek, static_cast<std::int64_t>(got.from));
    EXPECT_GE(got.from + got.write.frames, c.place.queuedTo);
    EXPECT_EQ(got.from, c.place.mixerAt - got.rewind);
  }
}

TEST(QueuePlanTest, ARequestIsAnsweredFromWhereTheMixerStands) {
  struct Case {
    const char* name;
    StreamPlace place;
    std::size_t requested;
    WriteOut expected;
  };
  const Case cases[] = {
      {"in step: the request as asked", {10'000, 30'000, 30'000, 30'000}, 12'000, {0, 12'000, 12'000}},
      {"a refused write left the mixer behind: back to it and on to the request's end",
       {10'000, 30'000, 30'000, 29'000},
       12'000,
       {-1'000, 13'000, 13'000}},
      {"a rewrite cut short: on over the old queue", {10'000, 14'000, 30'000, 14'000}, 4'000, {0, 16'000, 16'000}},
      {"a mend with nothing owed writes nothing", {10'000, 30'000, 30'000, 30'000}, 0, {0, 0, 0}},
      {"a mend after a refused rewrite writes the rest of it",
       {10'000, 30'000, 30'000, 12'144},
       0,
       {12'144 - 30'000, 30'000 - 12'144, 30'000 - 12'144}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanWrite(c.place, c.requested), c.expected);
  }
}

TEST(QueuePlanTest, TheSinkReadsAheadByTheLongestOfWhatIsAskedGrantedReportedOrItsQuantum) {
  struct Case {
    const char* name;
    SinkReport report;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"as asked", {2048, 26'752, 12'352, 0, 40'000, 1'000}, 2048},
      {"a larger grant: (queue - 2 × request) / 2", {2048, 28'800, 10'000, 0, 40'000, 1'000}, 4400},
      {"a sink that reports a quantum of 8192 frames", {2048, 26'752, 12'352, 0, 170'667, 1'000}, 8'240},
      {"a null sink that says nothing of its quantum of 8192", {2048, 26'752, 12'352, 8192, 0, 50}, 8192},
      {"a sink with a fixed latency of 250 ms", {2048, 28'800, 12'352, 0, 250'000, 0}, 12'000},
      {"a request longer than half the queue, no report yet", {0, 28'800, 20'000, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SinkReadAhead(c.report, 48'000), c.expected);
  }
}

TEST(QueuePlanTest, AGrantThatCannotKeepTheQueuesPromisesIsNamed) {
  struct Case {
    const char* name;
    SinkReport report;
    const char* expected;
  };
  const Case cases[] = {
      {"the grant asked for", {2048, 28'800, 12'352, 0, 40'000, 1'000}, nullptr},
      {"a graph at a quantum of 8192 frames", {2048, 28'800, 12'352, 8192, 0, 1'000}, nullptr},
      {"a short queue",
       {2048, 9'600, 4'800, 0, 40'000, 0},
       "the server keeps at most 100 ms queued, so a stall of the program of 200 ms can be heard as a gap"},
      {"a sink that reads the whole queue",
       {2048, 28'800, 12'352, 0, 600'000, 0},
       "the sink reads 600 ms ahead of a queue of 600 ms, so a song change is heard late"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = GrantShortfall(c.report, 48'000, 9'600);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got) << *got;
    } else {
      EXPECT_EQ(got.value_or("(nothing)"), c.expected);
    }
  }
}

TEST(QueuePlanTest, TheQuantumIsTheCommonStepOfTheReadPosition) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> reads;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"nothing known yet: a desktop's large quantum", {}, ReadSteps::kUnknownQuantum},
      {"a read position that has not moved yet", {0, 0}, ReadSteps::kUnknownQuantum},
      {"one step: at most that", {0, 1024}, 1024},
      {"a graph at 1024 frames", {0, 38'912, 53'248, 66'560}, 1024},
      {"a graph at 8192 frames, its first steps even", {0, 49'152, 65'536}, 16'384},
      {"a graph at 8192 frames", {0, 49'152, 65'536, 106'496}, 8192},
      {"PulseAudio moves by any amount", {1023, 15'345, 29'111, 41'999}, 2},
      {"a read position that stands or goes back (a new stream) is no step",
       {0, 8192, 8192, 4096, 12'288, 20'480},
       8192},
      {"a step larger than any graph's quantum", {0, 65'536, 131'072}, ReadSteps::kLargestQuantum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadSteps steps;
    for (const std::uint64_t read : c.reads) steps.Note(read);
    EXPECT_EQ(steps.Quantum(), c.expected);
  }
}

}  // namespace
}  // namespace test
}  // namespace ombrel
