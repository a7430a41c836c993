#include "playback/queue_plan.h"

#include <algorithm>
#include <numeric>

namespace ombrel {
namespace {

std::uint64_t Milliseconds(std::uint64_t frames, unsigned rate) { return frames * 1000 / rate; }

}  // namespace

Rewrite PlanRewrite(const StreamPlace& place, std::uint64_t sinkFrames, std::size_t rewindable) {
  const std::uint64_t earliest = place.mixerAt - std::min<std::uint64_t>(place.mixerAt, rewindable);
  const std::uint64_t from = std::clamp(place.read + sinkFrames + kRewriteTransitFrames, earliest, place.mixerAt);
  const std::uint64_t end = std::max({place.queuedTo, place.writeIndex, place.mixerAt});
  const auto frames = static_cast<std::size_t>(std::max<std::uint64_t>(end - from, kRewriteHeadFrames));
  return {static_cast<std::size_t>(place.mixerAt - from), from,
          WriteOut{static_cast<std::int64_t>(from) - static_cast<std::int64_t>(place.writeIndex), frames,
                   std::min(frames, kRewriteHeadFrames)}};
}

WriteOut PlanWrite(const StreamPlace& place, std::size_t requested) {
  const std::uint64_t end = std::max({place.writeIndex + requested, place.queuedTo, place.mixerAt});
  const auto frames = static_cast<std::size_t>(end - place.mixerAt);
  return {static_cast<std::int64_t>(place.mixerAt) - static_cast<std::int64_t>(place.writeIndex), frames, frames};
}

void ReadSteps::Note(std::uint64_t read) {
  if (last_ && read > *last_) {
    common_ = std::gcd(common_, read - *last_);
    ++steps_;
  }
  last_ = read;
}

std::uint64_t ReadSteps::Quantum() const { return steps_ > 0 ? std::min(common_, kLargestQuantum) : kUnknownQuantum; }

std::uint64_t SinkReadAhead(const SinkReport& report, unsigned rate) {
  const std::uint64_t granted =
      report.queueFrames > 2 * report.requestFrames ? (report.queueFrames - 2 * report.requestFrames) / 2 : 0;
  const std::uint64_t reported = (report.sinkUsec + report.transportUsec) * rate / 1'000'000;
  return std::max({report.askedFrames, granted, reported, report.quantumFrames});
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
  if (sink + kRewriteTransitFrames + kRewriteHeadFrames > report.queueFrames) {
    return "the sink reads " + std::to_string(Milliseconds(sink, rate)) + " ms ahead of a queue of " +
           std::to_string(Milliseconds(report.queueFrames, rate)) + " ms, so a song change is heard late";
  }
  return std::nullopt;
}

}  // namespace ombrel
