// The decisions of the output that keeps a deep queue on a sound server,
// case by case, as the server's answers would give them.
#include "playback/queue_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

namespace ombrel {

// Google Test prints the operands of a failed EXPECT_EQ through these operators, and they sit in
// namespace ombrel so that argument-dependent lookup finds them beside their types.
std::ostream& operator<<(std::ostream& out, const WriteOut& write) {
  return out << "{seek " << write.seek << ", " << write.frames << " frames, first " << write.firstPiece << "}";
}

std::ostream& operator<<(std::ostream& out, const StreamPlace& place) {
  return out << "{read " << place.read << ", write index " << place.writeIndex << ", queued to " << place.queuedTo
             << ", mixer at " << place.mixerAt << "}";
}

std::ostream& operator<<(std::ostream& out, const HeardClock& clock) {
  // The moment is printed as the raw tick count of its duration since Moment's epoch.
  return out << "{frame " << clock.frame << " at " << clock.at.time_since_epoch().count()
             << (clock.running ? ", running}" : ", standing}");
}

std::ostream& operator<<(std::ostream& out, const CatchUp& owed) {
  return out << "{" << owed.frames << " frames, rendered " << owed.after.rendered << "}";
}

std::ostream& operator<<(std::ostream& out, const Rewrite& rewrite) {
  return out << "{rewind " << rewrite.rewind << ", from " << rewrite.from << ", write " << rewrite.write << "}";
}

namespace test {
namespace {

constexpr std::size_t kTransit = kRewriteTransitFrames;
// kHead is what a rewrite writes when nothing of the old queue is left to cover, as in the {0,
// kHead, kHead} cases, and it is part of every first piece's bound.
constexpr std::size_t kHead = kRewriteHeadFrames;

TEST(QueuePlanTest, ARewriteBeginsPastWhatTheSinkHasReadAndCoversTheWholeOldQueue) {
  struct Case {
    const char* name;
    StreamPlace place;
    std::uint64_t sink;
    std::size_t rewindable;
    Rewrite expected;
  };
  // The first case starts 2144 frames past the sink's read position of 10 000, at 12 144. The
  // second case's sink reads 6144 frames further ahead, and its start is 6144 frames later, at 18
  // 288. When the rewindable count is 5000, the rewind stops at 5000. When the mixer already
  // stands behind the sink's reach (12 500), there is no rewind, and the write starts there.
  const Case cases[] = {
      {"a full queue: back to the sink's reading ahead and the transit",
       {10'000, 30'000, 30'000, 30'000},
       2048,
       65'536,
       {30'000 - 12'144, 12'144, {12'144 - 30'000, 30'000 - 12'144, 2 * 2048 + kHead}}},
      {"a sink that reads further ahead: the rewrite begins later",
       {10'000, 30'000, 30'000, 30'000},
       8192,
       65'536,
       {30'000 - 18'288, 18'288, {18'288 - 30'000, 30'000 - 18'288, 30'000 - 18'288}}},
      {"the sink has read almost everything: only the fade and what follows, past the end",
       {29'000, 30'000, 30'000, 30'000},
       2048,
       65'536,
       {0, 30'000, {0, kHead, kHead}}},
      {"the mixer remembers less than the queue: back as far as it can",
       {10'000, 30'000, 30'000, 30'000},
       2048,
       5'000,
       {5'000, 25'000, {-5'000, 5'000, 2 * 2048 + kHead}}},
      {"the stream's start: nothing was written yet", {0, 0, 0, 0}, 2048, 0, {0, 0, {0, kHead, kHead}}},
      {"a rewrite cut short before: the mixer stands behind the write index, the old queue behind both",
       {10'000, 14'000, 30'000, 13'000},
       2048,
       65'536,
       {13'000 - 12'144, 12'144, {12'144 - 14'000, 30'000 - 12'144, 2 * 2048 + kHead}}},
      {"a write refused after the mixer had gone back: the sink is past the mixer's place",
       {12'000, 30'000, 30'000, 12'500},
       2048,
       65'536,
       {0, 12'500, {12'500 - 30'000, 30'000 - 12'500, 2 * 2048 + kHead}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rewrite got = PlanRewrite(c.place, c.sink, c.rewindable);
    EXPECT_EQ(got, c.expected);
    // Carried out, the rewrite leaves nothing of the old queue behind and
    // writes every frame from its start once; its first piece reaches two of
    // the sink's takes past the fade, or the whole rewrite.
    EXPECT_EQ(static_cast<std::int64_t>(c.place.writeIndex) + got.write.seek, static_cast<std::int64_t>(got.from));
    // After a rewrite cut short, queuedTo (30 000) lies past writeIndex (14 000), and the write
    // must still reach it.
    EXPECT_GE(got.from + got.write.frames, c.place.queuedTo);
    EXPECT_EQ(got.from, c.place.mixerAt - got.rewind);
    // In the second case 2 × 8192 + kHead exceeds the 11 712 frames of the rewrite, so the first
    // piece is the whole rewrite.
    EXPECT_EQ(got.write.firstPiece, std::min<std::size_t>(got.write.frames, 2 * c.sink + kHead));
  }
}

TEST(QueuePlanTest, ARequestIsAnsweredFromWhereTheMixerStands) {
  struct Case {
    const char* name;
    StreamPlace place;
    std::size_t requested;
    WriteOut expected;
  };
  // A mixer standing behind the write index gives a seek back by the difference and adds it to the
  // frames: 29 000 against 30 000 gives −1000 and 12 000 + 1000. An old queue held to 30 000 past
  // a write index of 14 000 turns the 4000 asked into the 16 000 that reach it. A request of zero
  // writes only what the mixer's place leaves owed.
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
  // The grant is (queue − 2 × request) / 2, and a request over half the queue leaves 0. The
  // reported time is the fifth and sixth values in microseconds, summed: 170 667 + 1000 µs is 8240
  // frames at 48 kHz, and 30 000 + 200 µs is 1449.6 frames, kept as 1449. With the flag set, the
  // two last cases give the larger of quantum and report, below the 2048 asked.
  const Case cases[] = {
      {"as asked", {2048, 26'752, 12'352, 0, 40'000, 1'000}, 2048},
      {"a larger grant: (queue - 2 × request) / 2", {2048, 28'800, 10'000, 0, 40'000, 1'000}, 4400},
      {"a sink that reports a quantum of 8192 frames", {2048, 26'752, 12'352, 0, 170'667, 1'000}, 8'240},
      {"a null sink that says nothing of its quantum of 8192", {2048, 26'752, 12'352, 8192, 0, 50}, 8192},
      {"a sink with a fixed latency of 250 ms", {2048, 28'800, 12'352, 0, 250'000, 0}, 12'000},
      {"a request longer than half the queue, no report yet", {0, 28'800, 20'000, 0, 0, 0}, 0},
      {"a graph whose steps show a quantum of 256: no more than that", {2048, 28'800, 12'352, 256, 0, 50, true}, 256},
      {"PulseAudio's null sink in blocks of 1024, 30 ms buffered: the report",
       {2048, 28'800, 12'352, 1024, 30'000, 200, true},
       1449},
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
  // The third argument is a stall of 9600 frames, 200 ms at 48 kHz. The short queue of 9600 less
  // its request of 4800 leaves 4800 frames, the 100 ms named. In the last case, 600 000 µs of sink
  // latency equals the whole 28 800-frame queue.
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
      // The streamed *got is evaluated only when the expectation fails, which is when a text was
      // returned.
      EXPECT_FALSE(got) << *got;
    } else {
      EXPECT_EQ(got.value_or("(nothing)"), c.expected);
    }
  }
}

TEST(QueuePlanTest, TheQuantumIsTheLargestRecentStepBetweenCloseAnswers) {
  using std::chrono::milliseconds;
  struct Reading {
    std::uint64_t read;
    int ms;
  };
  struct Case {
    const char* name;
    std::vector<Reading> readings;
    std::uint64_t expected;
  };
  // Here a step across 30 ms still counts (2048 to 4100 gives 2052), while one across 1000 ms does
  // not. A rise to 8192 is taken at once. After a fall, the answer 80 ms past the 8192 step reads
  // 1024. A read position that drops is no step, and a step above the largest quantum is held to
  // it.
  const Case cases[] = {
      {"nothing known yet: a desktop's large quantum", {}, ReadSteps::kUnknownQuantum},
      {"a read position that has not moved yet", {{0, 0}, {0, 10}}, ReadSteps::kUnknownQuantum},
      {"a graph at 1024 frames, asked every 10 ms", {{0, 0}, {1024, 10}, {1024, 20}, {2048, 30}}, 1024},
      {"a graph at 8192 frames", {{0, 0}, {0, 10}, {8192, 20}, {8192, 30}, {16'384, 190}, {16'384, 200}}, 8192},
      {"PulseAudio's null sink takes a block of its latency", {{0, 0}, {2048, 10}, {2048, 20}, {4100, 50}}, 2052},
      {"answers far apart show the flow of time, not a step", {{0, 0}, {1024, 10}, {48'000, 1010}}, 1024},
      {"a quantum that rises is followed at once", {{0, 0}, {1024, 10}, {2048, 31}, {10'240, 40}}, 8192},
      {"a quantum that falls is followed once the large steps are old",
       {{0, 0},
        {8192, 10},
        {9216, 20},
        {10'240, 30},
        {11'264, 40},
        {12'288, 50},
        {13'312, 60},
        {14'336, 70},
        {15'360, 80},
        {16'384, 90}},
       1024},
      {"a read position that goes back (a new stream) is no step", {{8192, 0}, {4096, 10}, {5120, 20}}, 1024},
      {"a step larger than any graph's quantum", {{0, 0}, {65'536, 10}}, ReadSteps::kLargestQuantum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadSteps steps;
    for (const Reading& reading : c.readings) steps.Note(reading.read, Moment{} + milliseconds(reading.ms));
    EXPECT_EQ(steps.Quantum(), c.expected);
  }
}

// The listener's clock, as the loss, the last close and its wait read it.
TEST(QueuePlanTest, WhatTheListenerHeardRunsFromTheServersLastWord) {
  using std::chrono::milliseconds;
  const SinkReport report{2048, 28'800, 12'352, 2048, 20'000, 1'000};
  const Moment answered = Moment{} + milliseconds(1000);
  // 20 ms in the sink, 1 ms on the way: 10 000 - 960 + 48.
  const HeardClock clock = HeardByAnswer(10'000, report, true, answered, 48'000);
  EXPECT_EQ(clock, (HeardClock{9'088, answered, true}));
  struct Case {
    const char* name;
    HeardClock clock;
    int msLater;
    std::uint64_t written;
    std::uint64_t expected;
  };
  // HeardAt adds the elapsed time at the stream's rate, 100 ms being 4800 frames, and holds the
  // result between 0 and the frames written: 9088 + 48 000 stops at 30 000, and −960 + 480 at 0. A
  // standing clock ignores the time.
  const Case cases[] = {
      {"at the answer", clock, 0, 30'000, 9'088},
      {"100 ms on, at the stream's rate", clock, 100, 30'000, 13'888},
      {"never past what was written", clock, 1000, 30'000, 30'000},
      {"a stream that does not play stands", {9'088, answered, false}, 100, 30'000, 9'088},
      {"a new stream's first frame not yet heard", {-960, answered, true}, 10, 30'000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeardAt(c.clock, answered + milliseconds(c.msLater), c.written, 48'000), c.expected);
  }
  // WhenHeard inverts HeardAt: 4800 frames past the clock's frame are 100 ms past the answer, a
  // frame already passed gives the answer's moment, and a standing clock gives none.
  EXPECT_EQ(WhenHeard(clock, 9'088 + 4'800, 48'000), answered + milliseconds(100));
  EXPECT_EQ(WhenHeard(clock, 5'000, 48'000), answered) << "already heard";
  EXPECT_FALSE(WhenHeard({9'088, answered, false}, 10'000, 48'000)) << "a stream that stands never gets there";
  // A request at a write index of 41 088 for 14 336 frames of a 26 752-frame
  // queue: the server had read up to 28 672.
  EXPECT_EQ(ReadAtRequest(41'088, 26'752, 14'336), 28'672U);
  // ReadAtRequest takes the queue length less the requested frames, 26 752 − 14 336 = 12 416, off
  // the write index; HeardByRequest then applies the same latency and transit as HeardByAnswer.
  EXPECT_EQ(HeardByRequest(28'672, report, answered, 48'000).frame, 28'672 - 960 + 48);
}

TEST(QueuePlanTest, AtALossTheMixerTakesBackWhatTheListenerNeverHeard) {
  using std::chrono::milliseconds;
  const Moment answered = Moment{} + milliseconds(1000);
  const HeardClock clock{10'000, answered, true};
  struct Case {
    const char* name;
    std::optional<HeardClock> clock;
    int msLater;
    std::uint64_t written;
    std::uint64_t expected;
  };
  // Unheard frames are those written less those heard: 50 ms after a clock at 10 000 gives 12 400
  // heard, leaving 17 600 of 30 000. With no clock, or a standing one at 0, the written count is
  // held to the queue's 28 800.
  const Case cases[] = {
      {"50 ms after the answer", clock, 50, 30'000, 30'000 - 12'400},
      {"everything written was heard", clock, 1000, 30'000, 0},
      {"no word of the server: all but the queue's length", std::nullopt, 0, 40'000, 28'800},
      {"no word, less than a queue written", std::nullopt, 0, 20'000, 20'000},
      {"a stale word: no more than the queue", HeardClock{0, answered, false}, 0, 100'000, 28'800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnheardAtLoss(c.clock, answered + milliseconds(c.msLater), c.written, 28'800, 48'000), c.expected);
  }
}

TEST(QueuePlanTest, TheClockOwesWhatTimeHasBroughtAndNoMoreThanItsMostAtOnce) {
  using std::chrono::milliseconds;
  const Moment since = Moment{} + milliseconds(500);
  struct Case {
    const char* name;
    ClockKeeping keeping;
    int msLater;
    CatchUp expected;
  };
  // The frames owed are the elapsed time at 48 kHz less what was rendered, so 30 ms is 1440, less
  // 960, giving 480. After 10 s, 480 000 frames are due, but only the limit of 96 000 is owed. The
  // rendered count still moves to 480 000, so the rest is never owed later.
  const Case cases[] = {
      {"20 ms later", {since, 0}, 20, {960, {since, 960}}},
      {"already rendered", {since, 960}, 20, {0, {since, 960}}},
      {"the rest of 30 ms", {since, 960}, 30, {480, {since, 1440}}},
      {"after the machine slept 10 s: two seconds, and the song falls behind",
       {since, 0},
       10'000,
       {96'000, {since, 480'000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CatchUpTo(c.keeping, since + milliseconds(c.msLater), 96'000, 48'000), c.expected);
  }
}

TEST(QueuePlanTest, AWriteMovesTheOutputOnAndARewindTakesTheMixerBack) {
  const StreamPlace place{10'000, 30'000, 30'000, 30'000};
  EXPECT_EQ(PlaceAfterRewind(place, 17'856), (StreamPlace{10'000, 30'000, 30'000, 12'144}));
  // A write first seeks to the mixer's place, then moves write index and mixer on together, 12 144
  // + 480. queuedTo stays at 30 000 until a write passes it.
  EXPECT_EQ(PlaceAfterWrite(PlaceAfterRewind(place, 17'856), 480), (StreamPlace{10'000, 12'624, 30'000, 12'624}))
      << "a rewrite's first piece: the old queue is still held past it";
  EXPECT_EQ(PlaceAfterWrite(place, 12'352), (StreamPlace{10'000, 42'352, 42'352, 42'352}));
  EXPECT_EQ(PlaceAfterWrite(StreamPlace{10'000, 30'000, 30'000, 29'000}, 0),
            (StreamPlace{10'000, 30'000, 30'000, 29'000}))
      << "a write of nothing did not seek";
}

TEST(QueuePlanTest, TheLastCloseWaitsAsLongAsTheSinkNeeds) {
  struct Case {
    const char* name;
    SinkReport report;
    long expectedMs;
  };
  // Each wait is 100 ms plus twice the read-ahead in milliseconds, rounded down: twice 2048 frames
  // is 85.3 ms, twice 8192 is 341.3, and twice 19 204.8 frames (400 100 µs reported) is 800.2.
  const Case cases[] = {
      {"PulseAudio's null sink at 43 ms", {2048, 26'752, 12'352, 2048, 40'000, 100}, 100 + 2 * 85},
      {"a graph at 8192 frames", {2048, 32'896, 12'352, 8192, 0, 100}, 100 + 2 * 341},
      {"a sink of 400 ms", {2048, 28'800, 12'352, 19'200, 400'000, 100}, 100 + 2 * 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CloseWait(c.report, 48'000).count(), c.expectedMs);
  }
}

}  // namespace
}  // namespace test
}  // namespace ombrel
