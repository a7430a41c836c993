#include "playback/queue_machine.h"

#include <algorithm>
#include <utility>

namespace ombrel {
namespace {

using namespace queue_action;
using std::chrono::milliseconds;

// How soon, at the most and at the least, the last close asks again whether
// its fade has been heard: the clock says when it should have been, and the
// server's word confirms it.
constexpr auto kSettleAtLeast = milliseconds(2);
constexpr auto kSettleAtMost = milliseconds(50);

constexpr Timer kStreamTimers[] = {Timer::Mend, Timer::Learn, Timer::WriteOn, Timer::Settle, Timer::TakeUp};

Say Saying(NoteKind kind, std::int64_t ms = 0) { return Say{Note{kind, ms, {}}}; }

std::int64_t MillisecondsBetween(Moment from, Moment to) {
  return std::chrono::duration_cast<milliseconds>(to - from).count();
}

}  // namespace

QueueMachine::QueueMachine(QueueSettings settings) : settings_(settings) {}

std::vector<QueueAction> QueueMachine::On(Moment at, const QueueEvent& event) {
  Actions actions;
  std::visit([&](const auto& what) { OnEvent(at, what, actions); }, event);
  return actions;
}

void QueueMachine::OnEvent(Moment, const queue_event::Start&, Actions& actions) {
  state_ = State::Connecting;
  actions.emplace_back(Connect{});
  actions.emplace_back(Arm{Timer::ConnectDeadline, kConnectTimeout});
}

void QueueMachine::OnEvent(Moment, const queue_event::StreamReady& ready, Actions& actions) {
  switch (state_) {
    case State::Connecting:
      state_ = State::Streaming;
      actions.emplace_back(Cancel{Timer::ConnectDeadline});
      BeginStream(ready.grant, actions);
      actions.emplace_back(Answer{});
      break;
    case State::Away:
      // The clock keeps the song until the stream takes it up.
      state_ = State::Rejoining;
      actions.emplace_back(Cancel{Timer::Retry});
      BeginStream(ready.grant, actions);
      break;
    default: break;
  }
}

void QueueMachine::BeginStream(const Grant& grant, Actions& actions) {
  place_ = StreamPlace{};
  askedTo_ = 0;
  report_ = SinkReport{settings_.sinkFrames, grant.queueFrames, grant.requestFrames, ReadSteps::kUnknownQuantum};
  steps_ = ReadSteps{};
  heard_.reset();
  quietFrom_.reset();
  owed_ = Owed::Nothing;
  query_ = Query::Idle;
  rewriting_ = false;
  learnQueries_ = 0;
  learnUntil_ = kLearnSteps;
  if (auto shortfall = GrantShortfall(report_, settings_.rate, settings_.stallFrames); shortfall && !shortfallSaid_) {
    actions.emplace_back(Say{Note{NoteKind::GrantShortfall, 0, std::move(*shortfall)}});
    shortfallSaid_ = true;
  }
  // The sink's own latency comes with the first answer, its quantum with the
  // first steps.
  Ask(actions);
  actions.emplace_back(Arm{Timer::Learn, kLearnInterval});
}

void QueueMachine::Relearn(const Grant& grant, Moment, Actions& actions) {
  if (!HasStream()) {
    return;
  }
  report_.queueFrames = grant.queueFrames;
  report_.requestFrames = grant.requestFrames;
  steps_ = ReadSteps{};
  report_.quantumFrames = steps_.Quantum();
  report_.quantumLearned = false;
  learnQueries_ = 0;
  learnUntil_ = kLearnSteps;
  Ask(actions);
  actions.emplace_back(Arm{Timer::Learn, kLearnInterval});
}

void QueueMachine::Ask(Actions& actions) {
  if (query_ != Query::Asked) {
    query_ = Query::Asked;
    actions.emplace_back(AskTiming{});
  }
}

void QueueMachine::OnEvent(Moment at, const queue_event::Lost&, Actions& actions) {
  switch (state_) {
    case State::Connecting:
      state_ = State::Refused;
      actions.emplace_back(Cancel{Timer::ConnectDeadline});
      actions.emplace_back(Drop{});
      actions.emplace_back(Answer{});
      break;
    case State::Streaming:
      actions.emplace_back(Saying(NoteKind::WentAway));
      lostAt_ = at;
      KeepTimeFrom(at, actions);
      break;
    case State::Finishing:
      // Nothing more can be heard of the fade.
      actions.emplace_back(Saying(NoteKind::WentAway));
      actions.emplace_back(Drop{});
      Close(actions);
      break;
    case State::Rejoining:
      // A stream that failed before its first write never took the song
      // up: the loss goes on, and was said already.
      state_ = State::Away;
      CancelStreamTimers(actions);
      actions.emplace_back(Drop{});
      actions.emplace_back(Arm{Timer::Retry, kRetryInterval});
      break;
    case State::Away:
      // A connection that did not come up: tried again shortly.
      actions.emplace_back(Drop{});
      actions.emplace_back(Arm{Timer::Retry, kRetryInterval});
      break;
    case State::Refused:
    case State::Closed: break;
  }
}

void QueueMachine::KeepTimeFrom(Moment at, Actions& actions) {
  // The listener had heard the song up to where the clock of the server's
  // last word puts it: the mixer takes back the rest, and the song goes on
  // from there at the pace of the clock until a new stream takes it up.
  actions.emplace_back(TakeBack{
      static_cast<std::size_t>(UnheardAtLoss(heard_, at, place_.mixerAt, report_.queueFrames, settings_.rate))});
  state_ = State::Away;
  keeping_ = ClockKeeping{at, 0};
  CancelStreamTimers(actions);
  actions.emplace_back(Drop{});
  actions.emplace_back(Arm{Timer::Tick, kTickInterval});
  actions.emplace_back(Arm{Timer::Retry, kRetryInterval});
}

void QueueMachine::KeepTime(Moment at, Actions& actions) {
  const CatchUp owed = CatchUpTo(keeping_, at, kMostCatchUpFrames, settings_.rate);
  keeping_ = owed.after;
  if (owed.frames > 0) {
    actions.emplace_back(queue_action::KeepTime{owed.frames});
  }
}

void QueueMachine::OnEvent(Moment at, const queue_event::Moved& moved, Actions& actions) {
  Relearn(moved.grant, at, actions);
}

void QueueMachine::OnEvent(Moment at, const queue_event::AttributesChanged& changed, Actions& actions) {
  Relearn(changed.grant, at, actions);
}

void QueueMachine::OnEvent(Moment at, const queue_event::Writable& writable, Actions& actions) {
  if (state_ == State::Rejoining) {
    // The stream takes the song up once the server has said how long its
    // sink holds the first frame.
    askedTo_ = writable.frames;
    if (heard_) {
      TakeUp(at, actions);
    } else {
      actions.emplace_back(Arm{Timer::TakeUp, kTakeUpWait});
    }
    return;
  }
  if (!Streams()) {
    return;
  }
  // The server asks for what its queue lacks, so it has just read up to the
  // queue's length before its write index.
  heard_ = HeardByRequest(ReadAtRequest(place_.writeIndex, report_.queueFrames, writable.frames), report_, at,
                          settings_.rate);
  // A cue that waits is left for its own rewrite.
  askedTo_ = place_.writeIndex + writable.frames;
  WriteOut(OwedWrite(), actions);
  // The server's word on where the listener is, while it is awake anyway:
  // the clock a loss goes by stays fresh.
  if (query_ == Query::Idle) {
    Ask(actions);
  }
}

void QueueMachine::TakeUp(Moment at, Actions& actions) {
  // The listener hears the stream's first frame once the sink has played
  // what it holds: the song is taken up from where the clock will have it
  // then. The first piece goes out on its own, the rest on the loop's next
  // turn.
  const auto lead = heard_ ? static_cast<std::uint64_t>(std::max<std::int64_t>(0, -heard_->frame)) : 0;
  actions.emplace_back(Cancel{Timer::TakeUp});
  KeepTime(at + std::chrono::duration_cast<OutputClock::duration>(
                    std::chrono::duration<double>(static_cast<double>(lead) / settings_.rate)),
           actions);
  actions.emplace_back(Cancel{Timer::Tick});
  actions.emplace_back(Saying(NoteKind::BackAfter, MillisecondsBetween(lostAt_, at)));
  state_ = State::Streaming;
  ombrel::WriteOut head = OwedWrite();
  head.frames = std::min(head.frames, kRewriteHeadFrames);
  head.firstPiece = head.frames;
  WriteOut(head, actions);
  actions.emplace_back(Arm{Timer::WriteOn, milliseconds(0)});
}

ombrel::WriteOut QueueMachine::OwedWrite() const {
  return PlanWrite(place_, static_cast<std::size_t>(askedTo_ - std::min(askedTo_, place_.writeIndex)));
}

void QueueMachine::WriteOut(const ombrel::WriteOut& out, Actions& actions) {
  if (out.frames == 0) {
    return;
  }
  rewriting_ = false;
  actions.emplace_back(Write{out});
}

void QueueMachine::OnEvent(Moment at, const queue_event::Timing& timing, Actions& actions) {
  if (!HasStream()) {
    return;
  }
  query_ = Query::Idle;
  querySaid_ = false;
  report_.sinkUsec = timing.sinkUsec;
  report_.transportUsec = timing.transportUsec;
  steps_.Note(timing.read, at);
  report_.quantumFrames = steps_.Quantum();
  report_.quantumLearned = steps_.Steps() > 0;
  place_.read = timing.read;
  heard_ = HeardByAnswer(timing.read, report_, timing.playing, at, settings_.rate);
  if (state_ == State::Rejoining) {
    if (askedTo_ > 0) {
      TakeUp(at, actions);
    }
    return;
  }
  if (owed_ == Owed::Rewrite) {
    // The change is written from as near to the sink as it allows.
    owed_ = Owed::Nothing;
    rewriting_ = true;
    const ombrel::Rewrite plan = PlanRewrite(place_, SinkReadAhead(report_, settings_.rate), timing.rewindable);
    // What lies before the rewrite stays queued as it was: silence that
    // began there still does.
    if (quietFrom_ && *quietFrom_ > plan.from) {
      quietFrom_.reset();
    }
    actions.emplace_back(queue_action::Rewrite{plan});
    return;
  }
  CheckPlayedOut(at, true, actions);
}

void QueueMachine::OnEvent(Moment, const queue_event::TimingFailed& failed, Actions& actions) {
  if (!HasStream()) {
    return;
  }
  // A change or the last close waits on the answer: it is asked again
  // shortly. A query that fails with its connection is part of the loss,
  // which is said itself.
  if (!querySaid_ && failed.connected) {
    actions.emplace_back(Saying(NoteKind::QueryFailed));
    querySaid_ = true;
  }
  query_ = Query::Failing;
  actions.emplace_back(Arm{Timer::Mend, kMendInterval});
}

void QueueMachine::OnEvent(Moment at, const queue_event::Wrote& wrote, Actions& actions) {
  if (!Streams()) {
    return;
  }
  const bool head = std::exchange(rewriting_, false);
  const std::uint64_t start = PlaceAfterRewind(place_, wrote.rewound).mixerAt;
  place_ = PlaceAfterWrite(PlaceAfterRewind(place_, wrote.rewound), wrote.frames);
  if (wrote.frames > 0) {
    if (!wrote.silentFrom) {
      quietFrom_.reset();
    } else if (!quietFrom_) {
      quietFrom_ = start + *wrote.silentFrom;
    }
  }
  switch (wrote.end) {
    case WriteEnd::Done:
      refusalSaid_ = false;
      if (head) {
        // The rest of the rewrite is rendered once the first piece is on
        // its way: the server has it a few milliseconds sooner.
        actions.emplace_back(Arm{Timer::WriteOn, milliseconds(0)});
      }
      CheckPlayedOut(at, false, actions);
      return;
    case WriteEnd::RefusedAfterRender:
      if (head) {
        // The cue was taken and the change rendered, but the server holds
        // the old queue: the stream cannot be trusted to hold what the mixer
        // says it does. It is made again, the song keeping time from where
        // the listener heard it, as after a loss.
        actions.emplace_back(Saying(NoteKind::ChangeRefused));
        lostAt_ = at;
        if (state_ == State::Finishing) {
          actions.emplace_back(Drop{});
          Close(actions);
        } else {
          KeepTimeFrom(at, actions);
        }
        return;
      }
      break;
    case WriteEnd::RefusedBeforeRender: break;
  }
  // The refused write is made again shortly: a rewrite's first piece from a
  // fresh read position (the cue still waits), anything else from where the
  // mixer stands.
  if (owed_ != Owed::Rewrite) {
    owed_ = head ? Owed::Rewrite : Owed::Write;
  }
  if (!refusalSaid_) {
    actions.emplace_back(Saying(NoteKind::WriteRefused));
    refusalSaid_ = true;
  }
  actions.emplace_back(Arm{Timer::Mend, kMendInterval});
}

void QueueMachine::OnEvent(Moment at, const queue_event::Wake& wake, Actions& actions) {
  if (state_ == State::Away || state_ == State::Rejoining) {
    // No stream to rewrite: the song is rendered by the clock, and a cue is
    // taken at once.
    KeepTime(at, actions);
  } else if (Streams() && wake.cuePending) {
    owed_ = Owed::Rewrite;
    if (query_ == Query::Idle) {
      Ask(actions);
    }
  }
}

void QueueMachine::OnEvent(Moment at, const queue_event::Finish&, Actions& actions) {
  switch (state_) {
    case State::Streaming:
      state_ = State::Finishing;
      finishedAt_ = at;
      actions.emplace_back(Arm{Timer::CloseDeadline, CloseWait(report_, settings_.rate)});
      if (owed_ == Owed::Nothing && query_ == Query::Idle) {
        Ask(actions);
      }
      break;
    case State::Away:
    case State::Rejoining:
      // Nothing is on its way to the listener.
      Close(actions);
      break;
    case State::Finishing:
    case State::Closed: actions.emplace_back(Answer{}); break;
    case State::Connecting:
    case State::Refused: break;
  }
}

void QueueMachine::OnEvent(Moment at, const queue_event::TimerFired& fired, Actions& actions) {
  switch (fired.timer) {
    case Timer::ConnectDeadline:
      if (state_ == State::Connecting) {
        state_ = State::Refused;
        actions.emplace_back(Drop{});
        actions.emplace_back(Answer{});
      }
      break;
    case Timer::Retry:
      if (state_ == State::Away) {
        // Whatever the last connection left hanging goes first.
        actions.emplace_back(Drop{});
        actions.emplace_back(Connect{});
        actions.emplace_back(Arm{Timer::Retry, kRejoinTimeout});
      }
      break;
    case Timer::Tick:
      if (state_ == State::Away || state_ == State::Rejoining) {
        KeepTime(at, actions);
        actions.emplace_back(Arm{Timer::Tick, kTickInterval});
      }
      break;
    case Timer::Mend:
      if (!HasStream()) {
        break;
      }
      if (query_ == Query::Failing || (Streams() && owed_ == Owed::Rewrite) || state_ == State::Finishing) {
        Ask(actions);
      }
      if (Streams() && owed_ == Owed::Write) {
        // What the server asked for and did not get is written now.
        owed_ = Owed::Nothing;
        WriteOut(OwedWrite(), actions);
      }
      break;
    case Timer::Learn:
      if (!HasStream()) {
        break;
      }
      if (steps_.Steps() < learnUntil_ && ++learnQueries_ <= kLearnQueries) {
        if (query_ == Query::Idle) {
          Ask(actions);
        }
        actions.emplace_back(Arm{Timer::Learn, kLearnInterval});
      } else {
        // Learned; a step more now and then follows a quantum that changes
        // with no word to the stream (another program asking for less).
        learnUntil_ = steps_.Steps() + 1;
        learnQueries_ = 0;
        actions.emplace_back(Arm{Timer::Learn, kRelearnInterval});
      }
      break;
    case Timer::WriteOn:
      if (Streams() && owed_ == Owed::Nothing) {
        WriteOut(OwedWrite(), actions);
      }
      break;
    case Timer::Settle:
      if (state_ == State::Finishing && query_ == Query::Idle) {
        Ask(actions);
      }
      break;
    case Timer::TakeUp:
      if (state_ == State::Rejoining && askedTo_ > 0) {
        TakeUp(at, actions);
      }
      break;
    case Timer::CloseDeadline:
      if (state_ == State::Finishing) {
        actions.emplace_back(Saying(NoteKind::CloseCutShort, MillisecondsBetween(finishedAt_, at)));
        Close(actions);
      }
      break;
  }
}

void QueueMachine::CheckPlayedOut(Moment at, bool fresh, Actions& actions) {
  if (state_ != State::Finishing || owed_ != Owed::Nothing || !quietFrom_ || !heard_) {
    return;
  }
  // Done once the listener has heard up to where only silence is queued, by
  // an answer of the server; until then the clock says when to ask again.
  if (fresh && HeardNow(at) >= *quietFrom_) {
    Close(actions);
    return;
  }
  auto after = kSettleAtMost;
  if (const auto when = WhenHeard(*heard_, *quietFrom_, settings_.rate)) {
    after = std::clamp(std::chrono::duration_cast<milliseconds>(*when - at) + kSettleAtLeast, kSettleAtLeast,
                       kSettleAtMost);
  }
  actions.emplace_back(Arm{Timer::Settle, after});
}

std::uint64_t QueueMachine::HeardNow(Moment at) const {
  return heard_ ? HeardAt(*heard_, at, place_.mixerAt, settings_.rate) : 0;
}

void QueueMachine::Close(Actions& actions) {
  state_ = State::Closed;
  CancelStreamTimers(actions);
  actions.emplace_back(Cancel{Timer::Tick});
  actions.emplace_back(Cancel{Timer::Retry});
  actions.emplace_back(Cancel{Timer::CloseDeadline});
  actions.emplace_back(Answer{});
}

void QueueMachine::CancelStreamTimers(Actions& actions) {
  for (const Timer timer : kStreamTimers) {
    actions.emplace_back(Cancel{timer});
  }
}

}  // namespace ombrel
