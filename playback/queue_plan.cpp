/*
 * Pure arithmetic over frame positions and what the sound server reports, with no server calls.
 * StreamPlace is advanced by PlaceAfterRewind and PlaceAfterWrite after the writes that
 * PlanRewrite and PlanWrite describe. SinkReadAhead combines SinkReport fields with the quantum
 * ReadSteps learns, and PlanRewrite, CloseWait and GrantShortfall build on it. A HeardClock from
 * HeardByAnswer or HeardByRequest is read by HeardAt, WhenHeard and UnheardAtLoss.
 */
#include "playback/queue_plan.h"

#include <algorithm>

namespace ombrel {
namespace {

// Truncates toward zero: 48000 frames at 48000 Hz give 1000 ms.
std::uint64_t Milliseconds(std::uint64_t frames, unsigned rate) { return frames * 1000 / rate; }

std::int64_t FramesIn(OutputClock::duration time, unsigned rate) {
  // Goes through double seconds and truncates: 10 ms at 48000 Hz gives 480 frames.
  return static_cast<std::int64_t>(std::chrono::duration<double>(time).count() * rate);
}

std::int64_t FramesInUsec(std::uint64_t usec, unsigned rate) {
  // Truncates: 2500 µs at 48000 Hz gives 120 frames.
  return static_cast<std::int64_t>(usec * rate / 1'000'000);
}

}  // namespace

Rewrite PlanRewrite(const StreamPlace& place, std::uint64_t sinkFrames, std::size_t rewindable) {
  // Floors at frame 0 instead of wrapping: mixerAt 1000 with rewindable 5000 gives 0.
  const std::uint64_t earliest = place.mixerAt - std::min<std::uint64_t>(place.mixerAt, rewindable);
  // When the sink reads past everything rendered, this clamps to mixerAt and the rewind is zero.
  const std::uint64_t from = std::clamp(place.read + sinkFrames + kRewriteTransitFrames, earliest, place.mixerAt);
  const std::uint64_t end = std::max({place.queuedTo, place.writeIndex, place.mixerAt});
  // The minimum can carry the write past `end`, so the fade is always written whole.
  const auto frames = static_cast<std::size_t>(std::max<std::uint64_t>(end - from, kRewriteHeadFrames));
  // The first piece reaches two of the sink's takes past the fade: a server
  // that drops what lies past the end of a write (PipeWire does) holds no
  // more than it until the rest arrives, a loop's turn later.
  const auto head = static_cast<std::size_t>(2 * sinkFrames) + kRewriteHeadFrames;
  // The seek is negative whenever `from` lies before the write index.
  return {static_cast<std::size_t>(place.mixerAt - from), from,
          WriteOut{static_cast<std::int64_t>(from) - static_cast<std::int64_t>(place.writeIndex), frames,
                   std::min(frames, head)}};
}

WriteOut PlanWrite(const StreamPlace& place, std::size_t requested) {
  // Example: writeIndex 1000, mixerAt 900, requested 200, queuedTo 1100 gives end 1200, 300 frames
  // and a seek of -100.
  const std::uint64_t end = std::max({place.writeIndex + requested, place.queuedTo, place.mixerAt});
  const auto frames = static_cast<std::size_t>(end - place.mixerAt);
  // The whole write is one piece; only a rewrite sends a head first.
  return {static_cast<std::int64_t>(place.mixerAt) - static_cast<std::int64_t>(place.writeIndex), frames, frames};
}

StreamPlace PlaceAfterRewind(StreamPlace place, std::size_t frames) {
  // Stops at frame 0 rather than wrapping.
  place.mixerAt -= std::min<std::uint64_t>(place.mixerAt, frames);
  return place;
}

StreamPlace PlaceAfterWrite(StreamPlace place, std::size_t frames) {
  if (frames == 0) {
    return place;
  }
  place.mixerAt += frames;
  // The write began with a seek to mixerAt, so its end is the new write index.
  place.writeIndex = place.mixerAt;
  place.queuedTo = std::max(place.queuedTo, place.writeIndex);
  return place;
}

std::uint64_t ReadAtRequest(std::uint64_t writeIndex, std::uint64_t queueFrames, std::uint64_t requested) {
  // Example: writeIndex 10000, queue 4000, requested 1000 means 3000 frames were still queued, so
  // the read was at 7000.
  const std::uint64_t queued = queueFrames > requested ? queueFrames - requested : 0;
  return writeIndex - std::min(writeIndex, queued);
}

void ReadSteps::Note(std::uint64_t read, Moment at) {
  // A step counts only if the read moved forward and the answers came close together; the reading
  // is kept either way.
  if (last_ && read > last_->read && at - last_->at <= kCloseAnswers) {
    // Ring of the last kRecentSteps steps, indexed by the running count.
    recent_[static_cast<std::size_t>(steps_ % kRecentSteps)] = read - last_->read;
    ++steps_;
  }
  last_ = Reading{read, at};
}

std::uint64_t ReadSteps::Quantum() const {
  if (steps_ == 0) {
    return kUnknownQuantum;
  }
  // Slots not yet filled hold zero and do not raise the maximum.
  return std::min(*std::max_element(recent_.begin(), recent_.end()), kLargestQuantum);
}

std::uint64_t SinkReadAhead(const SinkReport& report, unsigned rate) {
  const std::uint64_t granted =
      report.queueFrames > 2 * report.requestFrames ? (report.queueFrames - 2 * report.requestFrames) / 2 : 0;
  const auto reported = static_cast<std::uint64_t>(FramesInUsec(report.sinkUsec + report.transportUsec, rate));
  if (report.quantumLearned) {
    // A learned quantum replaces the latency asked for and the granted share.
    return std::max(reported, report.quantumFrames);
  }
  return std::max({report.askedFrames, granted, reported, report.quantumFrames});
}

HeardClock HeardByAnswer(std::uint64_t read, const SinkReport& report, bool playing, Moment at, unsigned rate) {
  return {
      static_cast<std::int64_t>(read) - FramesInUsec(report.sinkUsec, rate) + FramesInUsec(report.transportUsec, rate),
      at, playing};
}

HeardClock HeardByRequest(std::uint64_t read, const SinkReport& report, Moment at, unsigned rate) {
  return HeardByAnswer(read, report, true, at, rate);
}

std::uint64_t HeardAt(const HeardClock& clock, Moment at, std::uint64_t written, unsigned rate) {
  std::int64_t heard = clock.frame;
  if (clock.running && at > clock.at) {
    // A stopped clock, or a moment before it was set, adds nothing.
    heard += FramesIn(at - clock.at, rate);
  }
  return std::min(static_cast<std::uint64_t>(std::max<std::int64_t>(heard, 0)), written);
}

std::optional<Moment> WhenHeard(const HeardClock& clock, std::uint64_t frame, unsigned rate) {
  const auto ahead = static_cast<std::int64_t>(frame) - clock.frame;
  if (ahead <= 0) {
    // Frames already reached give the clock's own moment, which may be past.
    return clock.at;
  }
  if (!clock.running) {
    return std::nullopt;
  }
  // Example: 4800 frames ahead at 48000 Hz gives 100 ms.
  return clock.at + std::chrono::duration_cast<OutputClock::duration>(
                        std::chrono::duration<double>(static_cast<double>(ahead) / rate));
}

std::uint64_t UnheardAtLoss(const std::optional<HeardClock>& clock, Moment at, std::uint64_t written,
                            std::uint64_t queueFrames, unsigned rate) {
  // Without a clock everything written counts as unheard, then the queue length caps it.
  const std::uint64_t unheard = clock ? written - HeardAt(*clock, at, written, rate) : written;
  return std::min(unheard, queueFrames);
}

CatchUp CatchUpTo(const ClockKeeping& keeping, Moment at, std::uint64_t most, unsigned rate) {
  const auto due = static_cast<std::uint64_t>(std::max<std::int64_t>(0, FramesIn(at - keeping.since, rate)));
  // Nothing is owed, and the keeping is returned unchanged.
  if (due <= keeping.rendered) {
    return {0, keeping};
  }
  // Rendered jumps to `due`, so frames beyond `most` are skipped. Example: due 10000, rendered
  // 2000, most 4800 gives 4800 frames, and rendered becomes 10000.
  return {std::min(due - keeping.rendered, most), ClockKeeping{keeping.since, due}};
}

std::chrono::milliseconds CloseWait(const SinkReport& report, unsigned rate) {
  const std::uint64_t lag =
      std::max(report.quantumFrames, static_cast<std::uint64_t>(FramesInUsec(report.sinkUsec, rate)));
  // 100 ms of margin plus twice the read-ahead and lag together, in milliseconds.
  return std::chrono::milliseconds(100 + 2 * Milliseconds(SinkReadAhead(report, rate) + lag, rate));
}

std::optional<std::string> GrantShortfall(const SinkReport& report, unsigned rate, std::uint64_t stallFrames) {
  // The queue is lowest just before the server asks for more: a request's
  // length below its full length.
  const std::uint64_t lowest =
      report.queueFrames > report.requestFrames ? report.queueFrames - report.requestFrames : 0;
  if (lowest < stallFrames) {
    return "the server keeps at most " + std::to_string(Milliseconds(lowest, rate)) +
           " ms queued, so a stall of the program of " + std::to_string(Milliseconds(stallFrames, rate)) +
           " ms can be heard as a gap";
  }
  const std::uint64_t sink = SinkReadAhead(report, rate);
  // A rewrite needs the read-ahead, the transit and the head to fit in the queue.
  if (sink + kRewriteTransitFrames + kRewriteHeadFrames > report.queueFrames) {
    return "the sink reads " + std::to_string(Milliseconds(sink, rate)) + " ms ahead of a queue of " +
           std::to_string(Milliseconds(report.queueFrames, rate)) + " ms, so a song change is heard late";
  }
  return std::nullopt;
}

}  // namespace ombrel
