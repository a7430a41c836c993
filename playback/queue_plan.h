// The decisions of an output that keeps a deep queue on a sound server, taken
// from what the server says and nothing else: where a rewrite of the queue
// begins, how far the mixer is taken back for it, where the write seeks to
// and how much it writes; how far ahead the sink reads; and whether what the
// server granted keeps the queue's promises. No server is in sight here, so
// every case is tested offline by a table (pulse_output.cpp carries them
// out).
//
// Positions are frames from the stream's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "playback/mix_format.h"

namespace ombrel {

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
// The first piece of a rewrite: the fade-out, and the start of what follows.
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

// The steps of the read position between the server's answers. A PipeWire
// graph takes a stream's frames a quantum at a time, so its read position
// only ever moves by whole quanta, and the largest common step of the
// answers is its quantum (or a multiple of it, while few are known); it says
// nothing of it on a null sink. PulseAudio's read position moves by any
// amount, and the common step soon falls to a few frames. The output asks
// often while a stream is new, so that the first steps are short.
class ReadSteps {
 public:
  void Note(std::uint64_t read);
  // The common step, at most kLargestQuantum; before the first step, the
  // quantum of a desktop's graph with Bluetooth or a USB device, which is
  // the most a sink may take at once that the program allows for.
  std::uint64_t Quantum() const;
  // How many steps are known.
  int Steps() const { return steps_; }

  static constexpr std::uint64_t kUnknownQuantum = 8192;
  static constexpr std::uint64_t kLargestQuantum = 16384;

 private:
  std::optional<std::uint64_t> last_;
  std::uint64_t common_ = 0;
  int steps_ = 0;
};

// What the server granted and what its sink reports.
struct SinkReport {
  // The sink latency the stream asks for: the sink may read that far ahead.
  std::uint64_t askedFrames = 0;
  // The queue and the request length granted, in frames.
  std::uint64_t queueFrames = 0;
  std::uint64_t requestFrames = 0;
  // The quantum the read position moves by (ReadSteps).
  std::uint64_t quantumFrames = 0;
  // The sink's latency and the time a message takes to or from the server.
  std::uint64_t sinkUsec = 0;
  std::uint64_t transportUsec = 0;
};

// How far ahead of its read position the sink may read, in frames, by the
// longest of: the latency asked for; the sink's part of the queue as the
// server sets it for a latency-adjusted stream ((queue - 2 × request) / 2);
// the latency the sink reports with the transport time; and a graph's
// quantum, of which it may take one more before a rewrite arrives.
std::uint64_t SinkReadAhead(const SinkReport& report, unsigned rate);

// What the queue promises: a stall of `stallFrames` leaves no gap, and a song
// change can still be written ahead of what the sink has read. The reason,
// in words, when what the server granted cannot keep that.
std::optional<std::string> GrantShortfall(const SinkReport& report, unsigned rate, std::uint64_t stallFrames);

}  // namespace ombrel
