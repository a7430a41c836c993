// The life of an output that keeps a deep queue on a sound server, as one
// state machine: it takes what happens (the server's answers and requests,
// the program's cues and its last close, the timers, a stream that moves or
// goes away) as events and gives back what to do as actions. No server, no
// mixer and no clock are in sight here: each event carries the moment it
// came and what the mixer said then, and every figure comes from
// queue_plan.h. So every sequence of events, the combined ones included (a
// loss while the last close waits, a move while a position query is out, a
// write refused after the cue was taken), is tested offline by tables
// (tests/playback/queue_machine_test.cpp), and pulse_output.cpp only turns
// the actions into libpulse calls and the mixer's steps.
//
// The states:
//   Connecting  the first connection; the program waits to hear whether a
//               server answers
//   Refused     none answered with a working stream in time: the output is
//               not used
//   Streaming   a stream plays; the queue is kept full, and rewritten from as
//               near to the sink as it allows when a cue waits
//   Away        no server: the song keeps time by the clock, a cue is taken
//               at once, and a server is looked for ten times a second; a
//               connection that gives no ready stream in two seconds is
//               dropped and made anew
//   Rejoining   a new stream is ready; the clock keeps the song until the
//               stream has asked for its first frames and the server has
//               said how long its sink holds them (or has not, for a
//               moment), and the stream then takes the song up from where
//               the clock will have it when the listener hears it
//   Finishing   the last close: the queue was rewritten into silence and the
//               fade is on its way to the listener
//   Closed      the fade was heard, or the wait for it ran out; nothing more
//               is written
// While streaming or finishing, the queue owes nothing, a rewrite (a cue
// waits, or a rewrite's first piece was refused before the cue was taken: it
// is planned again from a fresh read position) or a write (a write was
// refused: it is made again from where the mixer stands); and the position
// query is idle, asked, or failing (asked again shortly).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "playback/queue_plan.h"

namespace ombrel {

// The figures the machine works with, and so the stream's attributes.
struct QueueSettings {
  unsigned rate = kMixRate;
  // The sink latency the stream asks for: the sink reads this far ahead of
  // what it plays, and no further, and a rewrite can reach no nearer to what
  // plays.
  std::uint64_t sinkFrames = 2048;
  // The queue kept on the server, its sink's part included: its low point, a
  // request's length below it, still bridges a stall of the program with
  // room to spare on a loaded machine.
  std::uint64_t queueFrames = kMixRate * 6 / 10;
  // The stall of the whole program the queue bridges without a gap.
  std::uint64_t stallFrames = kMixRate / 5;

  // The pieces the server asks for. With the latency adjusted to the sink,
  // a server (PulseAudio, and PipeWire's alike) gives the sink (tlength - 2 ×
  // minreq) / 2 of the queue, so this request length leaves it sinkFrames.
  // Long requests wake the program and the server seldom: about four times a
  // second.
  std::uint64_t RequestFrames() const { return (queueFrames - 2 * sinkFrames) / 2; }
};

// What the server granted: the queue and the request length, in frames.
struct Grant {
  std::uint64_t queueFrames = 0;
  std::uint64_t requestFrames = 0;

  bool operator==(const Grant&) const = default;
};

// How a write ended.
enum class WriteEnd {
  // Everything was written.
  Done,
  // The server gave no room for a piece: nothing of that piece was rendered
  // (for a rewrite's first piece, the mixer was not taken back either).
  RefusedBeforeRender,
  // The server refused a rendered piece; it was taken back from the mixer.
  RefusedAfterRender,
};

// The timers the machine arms; each runs once when it fires.
enum class Timer {
  ConnectDeadline,  // the first connection gives up
  Retry,            // a lost server is looked for again, or a connection that hangs is made anew
  Tick,             // the clock renders the song while no stream plays it
  Mend,             // a failed query or write is made again
  Learn,            // a new stream's read position is asked for its steps
  WriteOn,          // the rest of a rewrite follows its first piece
  Settle,           // the last close asks whether its fade has been heard
  CloseDeadline,    // the last close stops waiting
  TakeUp,           // a new stream takes the song up without waiting longer for the server's word
};
inline constexpr std::size_t kTimerCount = 9;
static_assert(static_cast<std::size_t>(Timer::TakeUp) + 1 == kTimerCount, "every timer is counted");

namespace queue_event {
// The program opens the output.
struct Start {};
// A stream is ready, with what the server granted it.
struct StreamReady {
  Grant grant;
};
// The connection or the stream failed.
struct Lost {};
// The stream moved to another sink (new headphones, the user's choice).
struct Moved {
  Grant grant;
};
// The server changed the stream's attributes (a sink whose latency changed).
struct AttributesChanged {
  Grant grant;
};
// The server asks for `frames` more.
struct Writable {
  std::uint64_t frames = 0;
};
// The server said where it reads; `rewindable` is how far the mixer can go
// back now.
struct Timing {
  std::uint64_t read = 0;
  std::uint64_t sinkUsec = 0;
  std::uint64_t transportUsec = 0;
  bool playing = true;
  std::size_t rewindable = 0;
};
// A position query failed or could not be sent; `connected` when the
// connection itself still stands.
struct TimingFailed {
  bool connected = true;
};
// A Rewrite or Write action was carried out: the mixer went back `rewound`
// frames, `frames` went to the server, and from `silentFrom` frames into
// them on the mixer had nothing to play and nothing left to fade (and no cue
// waited), when that is so at their end.
struct Wrote {
  std::size_t rewound = 0;
  std::size_t frames = 0;
  WriteEnd end = WriteEnd::Done;
  std::optional<std::size_t> silentFrom;
};
// The program posted a cue (or looked whether one waits).
struct Wake {
  bool cuePending = false;
};
// The program's last close: it waits until the fade has been heard.
struct Finish {};
struct TimerFired {
  Timer timer = Timer::Tick;
};
}  // namespace queue_event

using QueueEvent =
    std::variant<queue_event::Start, queue_event::StreamReady, queue_event::Lost, queue_event::Moved,
                 queue_event::AttributesChanged, queue_event::Writable, queue_event::Timing, queue_event::TimingFailed,
                 queue_event::Wrote, queue_event::Wake, queue_event::Finish, queue_event::TimerFired>;

// What the machine has to say on stderr: one line each, a note for a report;
// none asks anything of the user.
enum class NoteKind {
  WentAway,        // the server went away; the song keeps time
  BackAfter,       // it is back after `milliseconds`
  WriteRefused,    // a write was refused; it is made again
  ChangeRefused,   // a song change was refused after it was rendered; the stream is made again
  QueryFailed,     // the server did not say where it reads; it is asked again
  GrantShortfall,  // what the server granted falls short (`text` says how)
  CloseCutShort,   // the last close stopped waiting after `milliseconds`
};

struct Note {
  NoteKind kind = NoteKind::WentAway;
  std::int64_t milliseconds = 0;
  std::string text;

  bool operator==(const Note&) const = default;
};

namespace queue_action {
// A new connection to the server, and a stream on it.
struct Connect {};
// The stream and the connection are let go.
struct Drop {};
// Asks the server where it reads.
struct AskTiming {};
// The mixer goes back `frames` (a loss: the listener never heard them).
struct TakeBack {
  std::size_t frames = 0;
};
// The first piece of a rewrite: room for it is taken from the server, then
// the mixer goes back `plan.rewind`, renders the piece taking the cue, and it
// is written with the plan's seek. The rest follows on the loop's next turn.
struct Rewrite {
  ombrel::Rewrite plan;
};
// The mixer renders `out` (leaving a cue for its own rewrite) and it is
// written.
struct Write {
  WriteOut out;
};
// The mixer renders `frames` into nowhere, taking a cue at once.
struct KeepTime {
  std::uint64_t frames = 0;
};
struct Arm {
  Timer timer = Timer::Tick;
  std::chrono::milliseconds after{0};
};
struct Cancel {
  Timer timer = Timer::Tick;
};
struct Say {
  Note note;
};
// The program's wait (for the first connection, or for the last close) is
// over.
struct Answer {};
}  // namespace queue_action

using QueueAction =
    std::variant<queue_action::Connect, queue_action::Drop, queue_action::AskTiming, queue_action::TakeBack,
                 queue_action::Rewrite, queue_action::Write, queue_action::KeepTime, queue_action::Arm,
                 queue_action::Cancel, queue_action::Say, queue_action::Answer>;

class QueueMachine {
 public:
  enum class State { Connecting, Refused, Streaming, Away, Rejoining, Finishing, Closed };

  explicit QueueMachine(QueueSettings settings = {});

  // Takes `event`, which came at `at`, and gives what to do, in order. A
  // Rewrite or Write action is answered with a Wrote event before anything
  // else.
  std::vector<QueueAction> On(Moment at, const QueueEvent& event);

  State Now() const { return state_; }
  const QueueSettings& Settings() const { return settings_; }

  // How often the clock renders while no stream plays, and how much it
  // renders at once at most.
  static constexpr auto kTickInterval = std::chrono::milliseconds(20);
  static constexpr std::uint64_t kMostCatchUpFrames = 2 * kMixRate;
  // How often a lost server is looked for, and how long the first
  // connection may take before the program plays through SDL instead.
  static constexpr auto kRetryInterval = std::chrono::milliseconds(100);
  static constexpr auto kConnectTimeout = std::chrono::milliseconds(2000);
  // How long a new connection may take to give a ready stream while the
  // server is away before it is dropped and made anew: a server that has
  // just come back may take the stream and never link it to a sink (a
  // session manager still starting), and the song would never come back.
  static constexpr auto kRejoinTimeout = std::chrono::milliseconds(2000);
  // How soon a failed query or write is made again.
  static constexpr auto kMendInterval = std::chrono::milliseconds(10);
  // How often a new stream's read position is asked for, until it has
  // stepped twice, and how often at most; and how often, from then on, it
  // is asked again until it steps once more.
  static constexpr auto kLearnInterval = std::chrono::milliseconds(10);
  static constexpr int kLearnSteps = 2;
  static constexpr int kLearnQueries = 200;
  static constexpr auto kRelearnInterval = std::chrono::milliseconds(3000);
  // How long a new stream that has asked for its first frames waits for the
  // server's word on its sink before it takes the song up all the same: a
  // stream that is not written is not started either.
  static constexpr auto kTakeUpWait = std::chrono::milliseconds(10);

 private:
  enum class Owed { Nothing, Rewrite, Write };
  enum class Query { Idle, Asked, Failing };

  using Actions = std::vector<QueueAction>;

  void OnEvent(Moment at, const queue_event::Start&, Actions& actions);
  void OnEvent(Moment at, const queue_event::StreamReady&, Actions& actions);
  void OnEvent(Moment at, const queue_event::Lost&, Actions& actions);
  void OnEvent(Moment at, const queue_event::Moved&, Actions& actions);
  void OnEvent(Moment at, const queue_event::AttributesChanged&, Actions& actions);
  void OnEvent(Moment at, const queue_event::Writable&, Actions& actions);
  void OnEvent(Moment at, const queue_event::Timing&, Actions& actions);
  void OnEvent(Moment at, const queue_event::TimingFailed&, Actions& actions);
  void OnEvent(Moment at, const queue_event::Wrote&, Actions& actions);
  void OnEvent(Moment at, const queue_event::Wake&, Actions& actions);
  void OnEvent(Moment at, const queue_event::Finish&, Actions& actions);
  void OnEvent(Moment at, const queue_event::TimerFired&, Actions& actions);

  bool Streams() const { return state_ == State::Streaming || state_ == State::Finishing; }
  bool HasStream() const { return Streams() || state_ == State::Rejoining; }

  // A new stream: everything learned of the last one is forgotten.
  void BeginStream(const Grant& grant, Actions& actions);
  // The sink is another, or its attributes are: its steps are learned anew.
  void Relearn(const Grant& grant, Moment at, Actions& actions);
  void Ask(Actions& actions);
  // The stream is gone: the song keeps time by the clock from where the
  // listener had heard it.
  void KeepTimeFrom(Moment at, Actions& actions);
  void KeepTime(Moment at, Actions& actions);
  void WriteOut(const ombrel::WriteOut& out, Actions& actions);
  // A new stream takes the song up from the clock, once it has asked for
  // its first frames and said how long its sink holds them.
  void TakeUp(Moment at, Actions& actions);
  // The write that gives the server what it asked for and has not had.
  ombrel::WriteOut OwedWrite() const;
  // The last close is over.
  void Close(Actions& actions);
  void CancelStreamTimers(Actions& actions);
  // Whether the last close's fade has been heard, by a fresh answer;
  // otherwise when to ask again.
  void CheckPlayedOut(Moment at, bool fresh, Actions& actions);
  std::uint64_t HeardNow(Moment at) const;

  QueueSettings settings_;
  State state_ = State::Connecting;
  Owed owed_ = Owed::Nothing;
  Query query_ = Query::Idle;
  // Whether the write being carried out is a rewrite's first piece.
  bool rewriting_ = false;
  // Whether a refused write has been said, until a write goes through; a
  // failing query, until an answer comes; a grant that falls short, ever.
  bool refusalSaid_ = false;
  bool querySaid_ = false;
  bool shortfallSaid_ = false;
  int learnQueries_ = 0;
  // How many steps of the read position the learning goes on to.
  int learnUntil_ = kLearnSteps;
  StreamPlace place_;
  // The end of what the server last asked to be written (on a new stream
  // that has not taken the song up yet, what it asks for first).
  std::uint64_t askedTo_ = 0;
  SinkReport report_;
  ReadSteps steps_;
  // What the listener has heard, by the server's last word on this stream.
  std::optional<HeardClock> heard_;
  // Where the queue holds only silence from, when it does.
  std::optional<std::uint64_t> quietFrom_;
  // While no stream plays the song: the clock that keeps it, and since when
  // the server is away.
  ClockKeeping keeping_;
  Moment lostAt_;
  Moment finishedAt_;
};

}  // namespace ombrel
