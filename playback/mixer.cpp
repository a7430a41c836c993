#include "playback/mixer.h"

#include <algorithm>
#include <cmath>

namespace ombrel {
namespace {

// The render step may neither wait nor lock, so every value the threads share
// must be a plain atomic that the processor exchanges without a hidden lock.
static_assert(std::atomic<Cue*>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// A sample above this (about -80 dBFS) counts as audible.
constexpr float kAudibleLevel = 1.0e-4F;

bool Audible(const float* chunk, std::size_t frames) {
  return std::any_of(chunk, chunk + kMixChannels * frames, [](float s) { return std::abs(s) > kAudibleLevel; });
}

}  // namespace

Mixer::Mixer() : history_(kMixChannels * kHistoryFrames, 0.0F) {}

void Mixer::Render(float* out, std::size_t frames, CueTaking taking) noexcept {
  if (taking == CueTaking::First) {
    TakeCue();
  }
  std::size_t done = 0;
  while (done < frames) {
    float* chunk = out + kMixChannels * done;
    const std::size_t count = replay_ > 0 ? Replay(chunk, frames - done) : RenderSource(chunk, frames - done);
    Remember(chunk, count);
    done += count;
  }
  if (replay_ == 0 && current_ != target_ && (gain_ <= 0.0F || current_ == nullptr)) {
    // A fade-out that ended with this render leaves nothing of the old song.
    SwitchToTarget();
  }
  audible_.store(audibleSequence_, std::memory_order_release);
  inUseFrom_.store(currentSequence_, std::memory_order_release);
  const bool quiet = current_ == nullptr && target_ == nullptr && replay_ == 0;
  progress_.store(Progress{taken_, quiet}.Packed(), std::memory_order_release);
  renders_.fetch_add(1, std::memory_order_acq_rel);
}

std::size_t Mixer::Rewindable() const noexcept {
  // The history holds the frames from position_ - (kHistoryFrames - replay_)
  // on; nothing before the first frame was ever rendered.
  return static_cast<std::size_t>(std::min<std::uint64_t>(position_, kHistoryFrames - replay_));
}

std::size_t Mixer::Rewind(std::size_t frames) noexcept {
  frames = std::min(frames, Rewindable());
  if (replayFaded_ > 0) {
    // A fade-out of taken-back frames is under way. Those of them it has not
    // reached yet would have faded on to silence: so they are remembered, and
    // a new fade-out that runs into them continues the sound as it would
    // have gone.
    const std::size_t start = static_cast<std::size_t>(position_ % kHistoryFrames);
    for (std::size_t frame = 0; frame < replay_; ++frame) {
      const float gain = std::max(0.0F, ReplayGain(replayFaded_ + 1 + frame));
      float* sample = &history_[kMixChannels * ((start + frame) % kHistoryFrames)];
      sample[0] *= gain;
      sample[1] *= gain;
    }
  }
  position_ -= frames;
  replay_ += frames;
  if (current_ == nullptr && target_ == nullptr) {
    // Silence plays on: of what was queued, only what is still audible (the
    // end of a fade-out) is played again; the silence after it is as well
    // rendered anew, and the mixer is quiet from there on.
    while (replay_ > 0 && !Audible(&history_[kMixChannels * ((position_ + replay_ - 1) % kHistoryFrames)], 1)) {
      --replay_;
    }
  }
  // A fade-out begins afresh from the samples now queued at this place, which
  // may themselves be part of an earlier fade.
  replayFaded_ = 0;
  return frames;
}

void Mixer::TakeCue() {
  if (Cue* cue = mailbox_.exchange(nullptr, std::memory_order_acq_rel)) {
    target_ = cue->source;
    targetCannotClip_ = cue->cannotClip;
    taken_ = cue->sequence;
  }
}

void Mixer::SwitchToTarget() {
  current_ = target_;
  currentCannotClip_ = targetCannotClip_;
  currentSequence_ = taken_;
  gain_ = 0.0F;
  // What the limiter held back belongs to the song before.
  limiter_.Reset();
}

std::size_t Mixer::Replay(float* out, std::size_t frames) {
  const std::size_t start = static_cast<std::size_t>(position_ % kHistoryFrames);
  const auto sample = [&](std::size_t frame, std::size_t channel) {
    return history_[kMixChannels * ((start + frame) % kHistoryFrames) + channel];
  };
  if (current_ == target_) {
    // Nothing changes here: the same samples are queued again.
    const std::size_t count = std::min(frames, replay_);
    for (std::size_t frame = 0; frame < count; ++frame) {
      out[2 * frame] = sample(frame, 0);
      out[2 * frame + 1] = sample(frame, 1);
    }
    replay_ -= count;
    return count;
  }
  if (replayFaded_ == 0 && current_ == nullptr && !HistoryAudible(std::min(replay_, kRampLength))) {
    // Silence is queued here: the new song begins at once.
    replay_ = 0;
    SwitchToTarget();
    return 0;
  }
  // A change waits: the samples queued here fade out, so the sound goes on
  // from exactly what the listener hears into silence.
  const std::size_t count = std::min({frames, replay_, kRampLength - replayFaded_});
  for (std::size_t frame = 0; frame < count; ++frame) {
    const float gain = ReplayGain(++replayFaded_);
    out[2 * frame] = sample(frame, 0) * gain;
    out[2 * frame + 1] = sample(frame, 1) * gain;
  }
  replay_ -= count;
  if (replayFaded_ == kRampLength) {
    // The rest of what was queued is dropped; the new song follows.
    replay_ = 0;
    replayFaded_ = 0;
    SwitchToTarget();
  } else if (replay_ == 0) {
    // Fewer frames were queued than the fade takes: the source, which stands
    // where they end, fades out the rest of the way.
    gain_ *= ReplayGain(replayFaded_);
    replayFaded_ = 0;
  }
  return count;
}

std::size_t Mixer::RenderSource(float* out, std::size_t frames) {
  // A change waits: it comes at once when nothing is left to fade out, and
  // when what plays has been silent for a fade's length, as a silent song
  // has nothing to fade either.
  if (current_ != target_ && (gain_ <= 0.0F || current_ == nullptr || !RecentlyAudible(kRampLength))) {
    SwitchToTarget();
  }
  if (current_ == nullptr && target_ == nullptr) {
    currentSequence_ = taken_;
  }
  const bool fadingOut = current_ != target_;
  std::size_t count = frames;
  if (fadingOut) {
    count = std::min(count, static_cast<std::size_t>(std::ceil(gain_ / kRampStep)));
  }
  RenderCurrent(out, count);
  if (fadingOut || gain_ < 1.0F) {
    for (std::size_t frame = 0; frame < count; ++frame) {
      gain_ = fadingOut ? std::max(0.0F, gain_ - kRampStep) : std::min(1.0F, gain_ + kRampStep);
      out[2 * frame] *= gain_;
      out[2 * frame + 1] *= gain_;
    }
  }
  if (!limiter_.Idle() || !CannotClip()) {
    for (std::size_t frame = 0; frame < count; ++frame) {
      limiter_.Process(out + 2 * frame);
    }
  }
  if (current_ != nullptr && currentSequence_ > audibleSequence_ && Audible(out, count)) {
    audibleSequence_ = currentSequence_;
  }
  return count;
}

void Mixer::RenderCurrent(float* out, std::size_t frames) noexcept {
  std::size_t rendered = 0;
  if (current_ != nullptr) {
    try {
      rendered = current_->Render(std::span(out, kMixChannels * frames));
    } catch (...) {
      // A source that cannot render any more falls silent rather than taking
      // the audio thread down with it. A change that waits still comes; the
      // source itself is let go, and with it the flag that belongs to it.
      if (target_ == current_) {
        target_ = nullptr;
        targetCannotClip_ = nullptr;
      }
      current_ = nullptr;
      currentCannotClip_ = nullptr;
    }
  }
  std::fill(out + kMixChannels * rendered, out + kMixChannels * frames, 0.0F);
}

void Mixer::Remember(const float* out, std::size_t frames) {
  if (frames > kHistoryFrames) {
    // Only the last kHistoryFrames can ever be taken back.
    const std::size_t skipped = frames - kHistoryFrames;
    position_ += skipped;
    out += kMixChannels * skipped;
    frames = kHistoryFrames;
  }
  std::size_t at = static_cast<std::size_t>(position_ % kHistoryFrames);
  for (std::size_t frame = 0; frame < frames;) {
    const std::size_t run = std::min(frames - frame, kHistoryFrames - at);
    std::copy_n(out + kMixChannels * frame, kMixChannels * run, history_.begin() + kMixChannels * at);
    frame += run;
    at = 0;
  }
  position_ += frames;
}

bool Mixer::RecentlyAudible(std::size_t frames) const {
  frames = std::min<std::uint64_t>(frames, std::min<std::uint64_t>(position_, kHistoryFrames));
  for (std::size_t frame = 1; frame <= frames; ++frame) {
    if (Audible(&history_[kMixChannels * ((position_ - frame) % kHistoryFrames)], 1)) {
      return true;
    }
  }
  return false;
}

bool Mixer::HistoryAudible(std::size_t frames) const {
  const std::size_t start = static_cast<std::size_t>(position_ % kHistoryFrames);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    if (Audible(&history_[kMixChannels * ((start + frame) % kHistoryFrames)], 1)) {
      return true;
    }
  }
  return false;
}

}  // namespace ombrel
