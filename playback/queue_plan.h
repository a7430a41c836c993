// The figures of an output that keeps a deep queue on a sound server, each
// worked out from what the server said and nothing else: where a rewrite of
// the queue begins, how far the mixer is taken back for it, where the write
// seeks to and how much it writes; how far ahead the sink reads and by what
// quantum; what the listener has heard by now, on one clock, which the loss,
// the last close and its wait all go by; how much of the song the clock owes
// while no server plays it; and whether what the server granted keeps the
// queue's promises. No server is in sight here, so every figure is tested
// offline by a table (queue_machine.h decides with them; pulse_output.cpp
// carries the decisions out).
//
// Positions are frames from the stream's start.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "playback/mix_format.h"

namespace ombrel {

// The output's own clock: every moment the figures take is on it.
using OutputClock = std::chrono::steady_clock;
using Moment = OutputClock::time_point;

// Where an output stands on its stream.
struct StreamPlace {
  // Where the server reads: everything before it has gone to the sink.
  std::uint64_t read = 0;
  // The server's write index: where a write without a seek lands.
  std::uint64_t writeIndex = 0;
  // The end of what the server may still hold. It lies past the write index
  // when a rewrite that seeked back was cut short: a server that keeps what
  // lies past the end of a write (PulseAudio does) still holds the old queue
  // there.
  std::uint64_t queuedTo = 0;
  // The frame the mixer renders next. It lies before the write index when
  // the mixer was taken back for a write that then failed: the next write
  // seeks back to it, so that no frame is skipped or written twice.
  std::uint64_t mixerAt = 0;

  bool operator==(const StreamPlace&) const = default;
};

// A write the output makes, the mixer rendering from where it stands: a seek
// relative to the write index, then `frames` frames, the first piece no
// longer than `firstPiece` so that it is on its way first.
struct WriteOut {
  std::int64_t seek = 0;
  std::size_t frames = 0;
  std::size_t firstPiece = 0;

  bool operator==(const WriteOut&) const = default;
};

// A rewrite of the queue at a song change: the mixer takes back `rewind`
// frames, and the queue is written anew from `from`.
struct Rewrite {
  std::size_t rewind = 0;
  std::uint64_t from = 0;
  WriteOut write;

  bool operator==(const Rewrite&) const = default;
};

// How far past the read position a rewrite begins, beyond the sink's reading
// ahead: the time the rewrite takes to reach the server (2 ms).
inline constexpr std::size_t kRewriteTransitFrames = kMixRate / 500;
// The fade-out and the start of what follows: the least a rewrite writes,
// and what its first piece holds beyond the sink's next two takes. The first
// piece goes to the server on its own, before the rest of the queue is
// rendered.
inline constexpr std::size_t kRewriteHeadFrames = 2 * kRampFrames;

// The rewrite for a song change, given how far ahead of its read position
// the sink reads (`sinkFrames`) and how far the mixer can be taken back
// (`rewindable`). It begins as near to the read position as the sink allows,
// covers everything the server may still hold, and writes at least the
// fade-out and what follows.
Rewrite PlanRewrite(const StreamPlace& place, std::uint64_t sinkFrames, std::size_t rewindable);

// The write that answers the server's request for `requested` frames past
// its write index: from where the mixer stands, over anything a failed write
// left behind, on to the end of what the server may still hold.
WriteOut PlanWrite(const StreamPlace& place, std::size_t requested);

// Where the output stands once the mixer went back `frames` for a rewrite.
StreamPlace PlaceAfterRewind(StreamPlace place, std::size_t frames);

// Where the output stands once `frames` of a write (its seek included) have
// gone to the server: the server writes on from the end of each write. A
// write of nothing did not seek either.
StreamPlace PlaceAfterWrite(StreamPlace place, std::size_t frames);

// Where the server had read when it asked for `requested` frames: it asks
// for what its queue of `queueFrames` lacks, so it had read up to that far
// before its write index.
std::uint64_t ReadAtRequest(std::uint64_t writeIndex, std::uint64_t queueFrames, std::uint64_t requested);

// The steps of the read position between answers that came close together.
// A sink takes a stream's frames a piece at a time: a PipeWire graph a
// quantum per cycle, PulseAudio's null sink a block of its latency; so
// between two answers a few milliseconds apart the read position stands or
// moves by one such piece. The largest of the recent steps is the most the
// sink takes at once. It is learned afresh for each stream and after the
// stream moves to another sink or its attributes change; the oldest steps
// give way to new ones, so it follows a quantum that rises or falls.
class ReadSteps {
 public:
  void Note(std::uint64_t read, Moment at);
  // The largest recent step, at most kLargestQuantum; before the first step,
  // the quantum of a desktop's graph with Bluetooth or a USB device, the
  // most a sink usually takes at once.
  std::uint64_t Quantum() const;
  // How many steps are known.
  int Steps() const { return steps_; }

  static constexpr std::uint64_t kUnknownQuantum = 8192;
  // A graph at 400 ms (a slow Bluetooth link) takes 19 200 frames at once.
  static constexpr std::uint64_t kLargestQuantum = 32768;
  // Two answers this close show one take of the sink, or two of a small
  // quantum; further apart, the read position has simply flowed on.
  static constexpr auto kCloseAnswers = std::chrono::milliseconds(30);
  static constexpr int kRecentSteps = 8;

 private:
  struct Reading {
    std::uint64_t read = 0;
    Moment at;
  };
  std::optional<Reading> last_;
  std::array<std::uint64_t, kRecentSteps> recent_{};
  int steps_ = 0;
};

// What the server granted and what its sink reports.
struct SinkReport {
  // The sink latency the stream asks for: the sink may read that far ahead.
  std::uint64_t askedFrames = 0;
  // The queue and the request length granted, in frames.
  std::uint64_t queueFrames = 0;
  std::uint64_t requestFrames = 0;
  // The most the sink takes at once (ReadSteps).
  std::uint64_t quantumFrames = 0;
  // The sink's latency and the time a message takes to or from the server.
  std::uint64_t sinkUsec = 0;
  std::uint64_t transportUsec = 0;
  // Whether the quantum was learned from the read position's steps, or is
  // only assumed.
  bool quantumLearned = false;
};

// How far ahead of its read position the sink may read, in frames, before a
// rewrite sent now arrives: once its steps are known, the most it takes at
// once, or the latency it reports with the transport time if that is
// longer (what lies past the read position is not taken yet, and the sink
// takes one piece at a time); until then the longest of those, the latency
// asked for and the sink's part of the queue as the server sets it for a
// latency-adjusted stream ((queue - 2 × request) / 2).
std::uint64_t SinkReadAhead(const SinkReport& report, unsigned rate);

// What the listener has heard, by the server's word: frame `frame` of the
// stream at the moment `at`, and on from there at the stream's rate while it
// plays. One clock for the whole output: the loss, the last close and its
// wait all read it.
struct HeardClock {
  std::int64_t frame = 0;
  Moment at;
  bool running = false;

  bool operator==(const HeardClock&) const = default;
};

// The clock by an answer of the server that came at `at`: its read position
// less what the sink holds before the listener hears it, plus the time the
// answer took on its way (the server had already played on by then).
HeardClock HeardByAnswer(std::uint64_t read, const SinkReport& report, bool playing, Moment at, unsigned rate);

// The clock by a request of the server that came at `at` (ReadAtRequest
// gives its read position), with the sink's latency of the last answer.
HeardClock HeardByRequest(std::uint64_t read, const SinkReport& report, Moment at, unsigned rate);

// What the listener has heard by `at`, of a stream written up to `written`.
std::uint64_t HeardAt(const HeardClock& clock, Moment at, std::uint64_t written, unsigned rate);

// When the listener will have heard everything before `frame`, by the clock;
// nothing when the stream does not play on.
std::optional<Moment> WhenHeard(const HeardClock& clock, std::uint64_t frame, unsigned rate);

// How much of the `written` frames the listener never heard when the stream
// went at `at`: the mixer takes it back, so that the song goes on from where
// it was heard. Without any word of the server, all but the queue's length.
std::uint64_t UnheardAtLoss(const std::optional<HeardClock>& clock, Moment at, std::uint64_t written,
                            std::uint64_t queueFrames, unsigned rate);

// The song kept in time while no server plays it: since `since` the clock
// has rendered `rendered` frames.
struct ClockKeeping {
  Moment since;
  std::uint64_t rendered = 0;

  bool operator==(const ClockKeeping&) const = default;
};

// What the clock owes at `at`: `frames` to render, and the keeping after
// them. After a long sleep of the machine it owes no more than `most` at
// once: the song then falls behind rather than rendering minutes of it.
struct CatchUp {
  std::uint64_t frames = 0;
  ClockKeeping after;

  bool operator==(const CatchUp&) const = default;
};
CatchUp CatchUpTo(const ClockKeeping& keeping, Moment at, std::uint64_t most, unsigned rate);

// How long the last close waits at most for its fade to be heard: the fade
// is written past what the sink reads ahead and heard after the listener's
// lag, so the sink's latency twice over and its read-ahead, with room for a
// loaded machine and the server's answers.
std::chrono::milliseconds CloseWait(const SinkReport& report, unsigned rate);

// What the queue promises: a stall of `stallFrames` leaves no gap, and a song
// change can still be written ahead of what the sink has read. The reason,
// in words, when what the server granted cannot keep that.
std::optional<std::string> GrantShortfall(const SinkReport& report, unsigned rate, std::uint64_t stallFrames);

}  // namespace ombrel
