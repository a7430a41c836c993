// The life of the output that keeps a queue on a sound server, as sequences
// of events: what the server, the program and the timers do, at moments
// given in milliseconds, and what the machine does in answer to each, in its
// own words. Each table runs one life; a step's expected answer is checked
// where it is given.
#include "playback/queue_machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ombrel::test {
namespace {

using namespace queue_event;
using std::chrono::milliseconds;

const char* NameOf(Timer timer) {
  switch (timer) {
    case Timer::ConnectDeadline: return "connect deadline";
    case Timer::Retry: return "retry";
    case Timer::Tick: return "tick";
    case Timer::Mend: return "mend";
    case Timer::Learn: return "learn";
    case Timer::WriteOn: return "write on";
    case Timer::Settle: return "settle";
    case Timer::CloseDeadline: return "close deadline";
    case Timer::TakeUp: return "take up";
  }
  return "?";
}

const char* NameOf(NoteKind kind) {
  switch (kind) {
    case NoteKind::WentAway: return "went away";
    case NoteKind::BackAfter: return "back after";
    case NoteKind::WriteRefused: return "write refused";
    case NoteKind::ChangeRefused: return "change refused";
    case NoteKind::QueryFailed: return "query failed";
    case NoteKind::GrantShortfall: return "grant short";
    case NoteKind::CloseCutShort: return "close cut short";
  }
  return "?";
}

std::string Describe(const WriteOut& out) {
  return "seek " + std::to_string(out.seek) + ", " + std::to_string(out.frames) + " frames";
}

std::string Describe(const QueueAction& action) {
  using namespace queue_action;
  struct Words {
    std::string operator()(const Connect&) const { return "connect"; }
    std::string operator()(const Drop&) const { return "drop"; }
    std::string operator()(const AskTiming&) const { return "ask"; }
    std::string operator()(const TakeBack& back) const { return "take back " + std::to_string(back.frames); }
    std::string operator()(const queue_action::Rewrite& rewrite) const {
      return "rewrite from " + std::to_string(rewrite.plan.from) + " (back " + std::to_string(rewrite.plan.rewind) +
             ", " + Describe(rewrite.plan.write) + ", the first " + std::to_string(rewrite.plan.write.firstPiece) + ")";
    }
    std::string operator()(const Write& write) const { return "write " + Describe(write.out); }
    std::string operator()(const KeepTime& keep) const { return "keep time " + std::to_string(keep.frames); }
    std::string operator()(const Arm& arm) const {
      return std::string("arm ") + NameOf(arm.timer) + " " + std::to_string(arm.after.count());
    }
    std::string operator()(const Cancel& cancel) const { return std::string("cancel ") + NameOf(cancel.timer); }
    std::string operator()(const Say& say) const {
      return std::string("say ") + NameOf(say.note.kind) +
             (say.note.milliseconds != 0 ? " " + std::to_string(say.note.milliseconds) : "");
    }
    std::string operator()(const Answer&) const { return "answer"; }
  };
  return std::visit(Words{}, action);
}

std::string Describe(const std::vector<QueueAction>& actions) {
  std::string text;
  for (const QueueAction& action : actions) {
    text += (text.empty() ? "" : "; ") + Describe(action);
  }
  return text;
}

// The stream timers a stream's end cancels, in the machine's order.
const std::string kStreamTimersCancelled = "cancel mend; cancel learn; cancel write on; cancel settle; cancel take up";

struct Step {
  int ms;
  QueueEvent event;
  // What the machine does, in its words; nothing when this step is not
  // checked.
  std::optional<std::string> expected = std::nullopt;
  // The state it is in after.
  std::optional<QueueMachine::State> state = std::nullopt;
};

// Lives through `steps` on a fresh machine from its first connection onward.
void Live(const std::vector<Step>& steps) {
  QueueMachine machine;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + " at " + std::to_string(step.ms) + " ms");
    const std::string got = Describe(machine.On(Moment{} + milliseconds(step.ms), step.event));
    if (step.expected) {
      EXPECT_EQ(got, *step.expected);
    }
    if (step.state) {
      EXPECT_EQ(static_cast<int>(machine.Now()), static_cast<int>(*step.state));
    }
  }
}

using State = QueueMachine::State;
constexpr Grant kGrant{28'800, 12'352};

// The first connection and the queue, with a song change on a stream that
// plays.
const std::vector<Step> kConnected = {
    {0, Start{}, "connect; arm connect deadline 2000", State::Connecting},
    {30, StreamReady{kGrant}, "cancel connect deadline; ask; arm learn 10; answer", State::Streaming},
    {31, Writable{28'800}, "write seek 0, 28800 frames"},
    {31, Wrote{0, 28'800, WriteEnd::Done, 0}, ""},
    // The read position steps by a quantum of 1024: learned.
    {32, Timing{0, 0, 0, true, 28'800}, ""},
    {40, TimerFired{Timer::Learn}, "ask; arm learn 10"},
    {41, Timing{1024, 0, 0, true, 28'800}, ""},
    {50, TimerFired{Timer::Learn}, "ask; arm learn 10"},
    {51, Timing{2048, 0, 0, true, 28'800}, ""},
    // And again once in a while, until it steps once more.
    {60, TimerFired{Timer::Learn}, "arm learn 3000"},
};

TEST(QueueMachineTest, TheFirstConnectionIsAnsweredOrRefused) {
  Live(kConnected);
  Live({{0, Start{}},
        {400, Lost{}, "cancel connect deadline; drop; answer", State::Refused},
        {401, Writable{100}, "", State::Refused}});
  Live({{0, Start{}}, {2000, TimerFired{Timer::ConnectDeadline}, "drop; answer", State::Refused}});
  // A grant that cannot keep the queue's promises is said, once.
  Live({{0, Start{}},
        {30, StreamReady{{9'600, 4'800}}, "cancel connect deadline; say grant short; ask; arm learn 10; answer"}});
}

TEST(QueueMachineTest, ASongChangeRewritesFromTheSinksReachThenTheRest) {
  std::vector<Step> steps = kConnected;
  steps.insert(steps.end(), {
                                // A request, and a word on where the listener is.
                                {600, Writable{12'352}, "write seek 0, 12352 frames; ask"},
                                {600, Wrote{0, 12'352, WriteEnd::Done, std::nullopt}, ""},
                                {601, Timing{14'000, 0, 0, true, 65'536}, ""},
                                // A cue: where does the server read?
                                {700, Wake{true}, "ask"},
                                {700, Wake{true}, ""},
                                // 20 000, a quantum of 1024 and 96 in transit.
                                {701, Timing{20'000, 0, 0, true, 65'536},
                                 "rewrite from 21120 (back 20032, seek -20032, 20032 frames, the first 2528)"},
                                {701, Wrote{20'032, 2528, WriteEnd::Done, std::nullopt}, "arm write on 0"},
                                {702, TimerFired{Timer::WriteOn}, "write seek 0, 17504 frames"},
                                {702, Wrote{0, 17'504, WriteEnd::Done, std::nullopt}, "", State::Streaming},
                            });
  Live(steps);
}

TEST(QueueMachineTest, AMoveOrNewAttributesAreLearnedAnewEvenWithAQueryOut) {
  std::vector<Step> steps = kConnected;
  steps.insert(steps.end(), {
                                {600, Wake{true}, "ask"},
                                // Bluetooth headphones: the stream moves while the query is out.
                                {601, Moved{{32'896, 12'352}}, "arm learn 10"},
                                // Until the new sink's steps are known, a large quantum is assumed.
                                {602, Timing{20'000, 0, 0, true, 65'536},
                                 "rewrite from 28288 (back 512, seek -512, 512 frames, the first 512)"},
                                {602, Wrote{512, 512, WriteEnd::Done, std::nullopt}, "arm write on 0"},
                                {611, TimerFired{Timer::Learn}, "ask; arm learn 10"},
                                {612, Timing{20'000, 0, 0, true, 65'536}, ""},
                                {621, TimerFired{Timer::Learn}, "ask; arm learn 10"},
                                {622, Timing{24'096, 0, 0, true, 65'536}, ""},
                                {630, AttributesChanged{kGrant}, "ask; arm learn 10"},
                            });
  Live(steps);
}

TEST(QueueMachineTest, AQuantumThatRisesWithNoWordIsFollowed) {
  std::vector<Step> steps = kConnected;
  steps.insert(steps.end(), {
                                // Another program makes the graph run at 8192 frames.
                                {3060, TimerFired{Timer::Learn}, "ask; arm learn 10"},
                                {3061, Timing{11'808, 0, 0, true, 65'536}, ""},
                                {3070, TimerFired{Timer::Learn}, "ask; arm learn 10"},
                                {3071, Timing{20'000, 0, 0, true, 65'536}, ""},
                                {3080, TimerFired{Timer::Learn}, "arm learn 3000"},
                                {3100, Wake{true}, "ask"},
                                {3101, Timing{20'000, 0, 0, true, 65'536},
                                 "rewrite from 28288 (back 512, seek -512, 512 frames, the first 512)"},
                            });
  Live(steps);
}

// A write the server refuses is made again shortly; a rewrite refused before
// the cue was taken is planned again from where the server then reads, and
// one refused after the cue was taken makes the stream anew.
TEST(QueueMachineTest, ARefusedWriteIsMadeAgainFromAFreshPlace) {
  std::vector<Step> refusedPlainWrite = kConnected;
  refusedPlainWrite.insert(
      refusedPlainWrite.end(),
      {
          {600, Writable{12'352}, "write seek 0, 12352 frames; ask"},
          {600, Wrote{0, 4'000, WriteEnd::RefusedAfterRender, std::nullopt}, "say write refused; arm mend 10"},
          {610, TimerFired{Timer::Mend}, "write seek 0, 8352 frames"},
          {610, Wrote{0, 0, WriteEnd::RefusedBeforeRender, std::nullopt}, "arm mend 10"},
          {620, TimerFired{Timer::Mend}, "write seek 0, 8352 frames"},
          {620, Wrote{0, 8'352, WriteEnd::Done, std::nullopt}, ""},
      });
  Live(refusedPlainWrite);

  std::vector<Step> refusedBeforeTheCue = kConnected;
  refusedBeforeTheCue.insert(
      refusedBeforeTheCue.end(),
      {
          {700, Wake{true}, "ask"},
          {701, Timing{20'000, 0, 0, true, 65'536},
           "rewrite from 21120 (back 7680, seek -7680, 7680 frames, the first 2528)"},
          {701, Wrote{0, 0, WriteEnd::RefusedBeforeRender, std::nullopt}, "say write refused; arm mend 10"},
          {711, TimerFired{Timer::Mend}, "ask"},
          // The sink has read on: the rewrite begins further on.
          {712, Timing{21'024, 0, 0, true, 65'536},
           "rewrite from 22144 (back 6656, seek -6656, 6656 frames, the first 2528)"},
          {712, Wrote{6'656, 2528, WriteEnd::Done, std::nullopt}, "arm write on 0", State::Streaming},
      });
  Live(refusedBeforeTheCue);

  std::vector<Step> refusedAfterTheCue = kConnected;
  refusedAfterTheCue.insert(
      refusedAfterTheCue.end(),
      {
          {700, Wake{true}, "ask"},
          // 20 ms in the sink: the listener has heard up to 20 000 - 960.
          {701, Timing{20'000, 20'000, 0, true, 65'536},
           "rewrite from 21120 (back 7680, seek -7680, 7680 frames, the first 2528)"},
          {701, Wrote{7'680, 0, WriteEnd::RefusedAfterRender, std::nullopt},
           ("say change refused; take back 2080; " + kStreamTimersCancelled + "; drop; arm tick 20; arm retry 100"),
           State::Away},
          {801, TimerFired{Timer::Retry}, "drop; connect; arm retry 2000"},
          {830, StreamReady{kGrant}, "cancel retry; ask; arm learn 10", State::Rejoining},
          {840, Writable{28'800}, "arm take up 10", State::Rejoining},
          // The new sink holds 20 ms before the stream's first frame.
          {841, Timing{0, 20'000, 0, false, 65'536},
           "cancel take up; keep time 7680; cancel tick; say back after 140; write seek 0, 480 frames; arm write on 0",
           State::Streaming},
          {841, Wrote{0, 480, WriteEnd::Done, std::nullopt}, ""},
          {841, TimerFired{Timer::WriteOn}, "write seek 0, 28320 frames"},
      });
  Live(refusedAfterTheCue);
}

TEST(QueueMachineTest, AFailedQueryIsAskedAgainAndSaidOnce) {
  std::vector<Step> steps = kConnected;
  steps.insert(steps.end(), {
                                {700, Wake{true}, "ask"},
                                {701, TimingFailed{true}, "say query failed; arm mend 10"},
                                {702, Wake{true}, ""},
                                {711, TimerFired{Timer::Mend}, "ask"},
                                {712, TimingFailed{true}, "arm mend 10"},
                                {722, TimerFired{Timer::Mend}, "ask"},
                                {723, Timing{20'000, 0, 0, true, 65'536},
                                 "rewrite from 21120 (back 7680, seek -7680, 7680 frames, the first 2528)"},
                            });
  Live(steps);
  // A query that fails with its connection is part of the loss.
  std::vector<Step> withTheConnection = kConnected;
  withTheConnection.insert(withTheConnection.end(),
                           {{700, Wake{true}, "ask"}, {701, TimingFailed{false}, "arm mend 10"}});
  Live(withTheConnection);
}

// The server goes away: the song goes on from where the listener heard it,
// by the clock, a click is taken at once, and a new stream takes the song up
// where the clock has it; a stream that fails before its first write is no
// return.
TEST(QueueMachineTest, ALostServerKeepsTheSongInTimeUntilAStreamTakesItUp) {
  std::vector<Step> steps = kConnected;
  steps.insert(
      steps.end(),
      {
          // The last answer at 51 ms put the listener at 2048; 49 ms later
          // the listener has heard 4400 of the 28 800 written.
          {100, Lost{},
           ("say went away; take back 24400; " + kStreamTimersCancelled + "; drop; arm tick 20; arm retry 100"),
           State::Away},
          {120, TimerFired{Timer::Tick}, "keep time 960; arm tick 20"},
          {130, Wake{true}, "keep time 480"},
          {200, TimerFired{Timer::Retry}, "drop; connect; arm retry 2000"},
          {210, Lost{}, "drop; arm retry 100", State::Away},
          {310, TimerFired{Timer::Retry}, "drop; connect; arm retry 2000"},
          {330, StreamReady{kGrant}, "cancel retry; ask; arm learn 10", State::Rejoining},
          {340, TimerFired{Timer::Tick}, "keep time 10080; arm tick 20"},
          // The new stream fails before its first write: the loss goes on,
          // unsaid, and the clock with it.
          {345, Lost{}, (kStreamTimersCancelled + "; drop; arm retry 100"), State::Away},
          {360, TimerFired{Timer::Tick}, "keep time 960; arm tick 20"},
          {445, TimerFired{Timer::Retry}, "drop; connect; arm retry 2000"},
          {460, StreamReady{kGrant}, "cancel retry; ask; arm learn 10", State::Rejoining},
          // The stream asks for its first frames; once the server says how
          // long its sink holds them, it takes the song up from the clock.
          {470, Writable{28'800}, "arm take up 10", State::Rejoining},
          {471, Timing{0, 0, 0, false, 65'536},
           "cancel take up; keep time 5328; cancel tick; say back after 371; write seek 0, 480 frames; arm write on 0",
           State::Streaming},
          {471, Wrote{0, 480, WriteEnd::Done, std::nullopt}, ""},
          {472, TimerFired{Timer::WriteOn}, "write seek 0, 28320 frames"},
          {480, TimerFired{Timer::Tick}, ""},
      });
  Live(steps);
}

// A connection made while the server is away that gives no ready stream
// (a server whose session manager, still starting, never links it) is
// dropped and made anew, while the clock keeps the song.
TEST(QueueMachineTest, AConnectionThatHangsWhileAwayIsMadeAnew) {
  std::vector<Step> steps = kConnected;
  steps.insert(steps.end(), {
                                {100, Lost{}, std::nullopt, State::Away},
                                {200, TimerFired{Timer::Retry}, "drop; connect; arm retry 2000"},
                                {2200, TimerFired{Timer::Retry}, "drop; connect; arm retry 2000", State::Away},
                                {2230, StreamReady{kGrant}, "cancel retry; ask; arm learn 10", State::Rejoining},
                                // A retry that fired all the same finds a stream.
                                {2240, TimerFired{Timer::Retry}, "", State::Rejoining},
                            });
  Live(steps);
}

// A new stream that has asked for its first frames waits for the server's
// word on its sink only for a moment: a stream that is not written does not
// start either.
TEST(QueueMachineTest, ANewStreamTakesTheSongUpWithoutTheServersWordAfterAMoment) {
  std::vector<Step> steps = kConnected;
  steps.insert(steps.end(), {
                                {100, Lost{}, std::nullopt, State::Away},
                                {200, TimerFired{Timer::Retry}, "drop; connect; arm retry 2000"},
                                {230, StreamReady{kGrant}, "cancel retry; ask; arm learn 10", State::Rejoining},
                                {240, Writable{28'800}, "arm take up 10", State::Rejoining},
                                {250, TimerFired{Timer::TakeUp},
                                 "cancel take up; keep time 7200; cancel tick; say back after 150; write seek 0, 480 "
                                 "frames; arm write on 0",
                                 State::Streaming},
                                {250, Wrote{0, 480, WriteEnd::Done, std::nullopt}, ""},
                                // The late answer is a word on the stream like any other.
                                {251, Timing{0, 20'000, 0, false, 65'536}, ""},
                            });
  Live(steps);
}

// The last close: the queue is rewritten into silence, and the wait ends
// when the server's word puts the listener past the fade; or when the wait
// runs out, said in one line; or at once when no server plays.
TEST(QueueMachineTest, TheLastCloseWaitsUntilTheFadeIsHeard) {
  // A quantum of 1024, nothing in the sink: 100 ms and twice 1024 + 1024
  // frames.
  const std::vector<Step> closing = {
      // A song plays.
      {600, Writable{12'352}, "write seek 0, 12352 frames; ask"},
      {600, Wrote{0, 12'352, WriteEnd::Done, std::nullopt}, ""},
      {601, Timing{14'000, 0, 0, true, 65'536}, ""},
      {700, Wake{true}, "ask"},
      {700, Finish{}, "arm close deadline 184", State::Finishing},
      {701, Timing{20'000, 0, 0, true, 65'536},
       "rewrite from 21120 (back 20032, seek -20032, 20032 frames, the first 2528)"},
  };
  std::vector<Step> heard = kConnected;
  heard.insert(heard.end(), closing.begin(), closing.end());
  heard.insert(heard.end(), {
                                // Silence from 21 600, after the fade: the clock puts
                                // the listener there 33 ms on.
                                {701, Wrote{20'032, 2528, WriteEnd::Done, 480}, "arm write on 0; arm settle 35"},
                                {701, TimerFired{Timer::WriteOn}, "write seek 0, 17504 frames"},
                                {701, Wrote{0, 17'504, WriteEnd::Done, 0}, "arm settle 35"},
                                {736, TimerFired{Timer::Settle}, "ask"},
                                // The server has played on less far than the clock said.
                                {737, Timing{20'600, 0, 0, true, 65'536}, "arm settle 22"},
                                {759, TimerFired{Timer::Settle}, "ask"},
                                {760, Timing{21'700, 0, 0, true, 65'536},
                                 kStreamTimersCancelled + "; cancel tick; cancel retry; cancel close deadline; answer",
                                 State::Closed},
                                {770, Writable{12'352}, "", State::Closed},
                            });
  Live(heard);

  std::vector<Step> cutShort = kConnected;
  cutShort.insert(cutShort.end(), closing.begin(), closing.end());
  cutShort.insert(cutShort.end(), {
                                      {701, Wrote{20'032, 2528, WriteEnd::Done, 480}},
                                      {884, TimerFired{Timer::CloseDeadline},
                                       "say close cut short 184; " + kStreamTimersCancelled +
                                           "; cancel tick; cancel retry; cancel close deadline; answer",
                                       State::Closed},
                                  });
  Live(cutShort);

  // A loss while the close waits: nothing more can be heard.
  std::vector<Step> lostWhileFinishing = kConnected;
  lostWhileFinishing.insert(lostWhileFinishing.end(), closing.begin(), closing.end());
  lostWhileFinishing.insert(lostWhileFinishing.end(),
                            {
                                {701, Wrote{20'032, 2528, WriteEnd::Done, 480}},
                                {705, Lost{},
                                 "say went away; drop; " + kStreamTimersCancelled +
                                     "; cancel tick; cancel retry; cancel close deadline; answer",
                                 State::Closed},
                            });
  Live(lostWhileFinishing);

  // The close while the server is away: nothing is on its way.
  std::vector<Step> closedWhileAway = kConnected;
  closedWhileAway.insert(
      closedWhileAway.end(),
      {
          {100, Lost{}, std::nullopt, State::Away},
          {110, Wake{true}, "keep time 480"},
          {110, Finish{}, kStreamTimersCancelled + "; cancel tick; cancel retry; cancel close deadline; answer",
           State::Closed},
          {120, TimerFired{Timer::Tick}, ""},
          {200, TimerFired{Timer::Retry}, ""},
      });
  Live(closedWhileAway);
}

}  // namespace
}  // namespace ombrel::test
