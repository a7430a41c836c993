// The render step of the module player: it plays one song source at a time,
// fades between songs, keeps the output within the ceiling and remembers what
// it rendered, so that an output that queued samples ahead can take them back
// and have a song change begin earlier. It knows no audio system and no
// module format: the outputs (SDL audio, a PulseAudio stream, or a caller
// that pulls samples offline) drive it, and libopenmpt sits behind SongSource.
//
// Threads. The GUI thread posts cues and reads the published progress; the
// audio thread (whichever thread of an output renders) does everything else.
// Both meet only in lock-free atomics: the render step never locks, never
// allocates and never waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "playback/mix_format.h"
#include "playback/peak_limiter.h"

namespace ombrel {

// A song as the mixer plays it: it renders from where it stands.
class SongSource {
 public:
  // Fills `interleaved` (stereo frames) from the current place and returns how
  // many frames it rendered: fewer once the song has ended. It may throw when
  // the song cannot be rendered any further.
  virtual std::size_t Render(std::span<float> interleaved) = 0;

 protected:
  ~SongSource() = default;
};

// A request from the GUI thread to the audio thread: fade over to `source`,
// or to silence when it is null. `cannotClip` turns true once the source's
// whole output has been measured and stays below the ceiling.
struct Cue {
  SongSource* source = nullptr;
  const std::atomic<bool>* cannotClip = nullptr;
  std::uint64_t sequence = 0;
};

// What the audio thread last reported: the sequence number of the newest cue
// it has taken, and whether it has nothing to play and nothing left to fade.
struct Progress {
  std::uint64_t sequence = 0;
  bool quiet = true;

  std::uint64_t Packed() const { return (sequence << 1U) | (quiet ? 1U : 0U); }
  static Progress Unpack(std::uint64_t packed) { return {packed >> 1U, (packed & 1U) != 0}; }
};

// Whether a render step looks into the mailbox first. An output that
// rewrites its queue on a song change leaves the cue there for the rewrite.
enum class CueTaking { First, Later };

class Mixer {
 public:
  // How much of its own output the mixer remembers, and so how far back a
  // render may be taken back: 1.37 s, far more than any output queues.
  static constexpr std::size_t kHistoryFrames = std::size_t{1} << 16U;

  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // GUI thread: puts `cue` in the mailbox. The cue it replaces, if any, the
  // audio thread has never seen.
  void Post(Cue* cue) { mailbox_.exchange(cue, std::memory_order_acq_rel); }

  // True while a posted cue waits in the mailbox.
  bool CuePending() const { return mailbox_.load(std::memory_order_acquire) != nullptr; }

  Progress ReadProgress() const { return Progress::Unpack(progress_.load(std::memory_order_acquire)); }

  // Sources whose cues are older than this sequence number are no longer read
  // by the audio thread and may be freed.
  std::uint64_t InUseFrom() const { return inUseFrom_.load(std::memory_order_acquire); }

  // The newest cue sequence whose source has been rendered audibly.
  std::uint64_t AudibleSequence() const { return audible_.load(std::memory_order_acquire); }

  // How many times the render step has run.
  std::uint64_t Renders() const { return renders_.load(std::memory_order_acquire); }

  // Audio thread: fills `frames` interleaved stereo frames, the ones that
  // follow what it rendered last. With CueTaking::First a posted cue is
  // taken first, so a song change begins with these frames.
  void Render(float* out, std::size_t frames, CueTaking taking = CueTaking::First) noexcept;

  // Audio thread: takes back the last `frames` frames rendered (at most
  // kHistoryFrames), as an output does that drops them from its queue. The
  // next render begins with them again: unchanged, or, when a song change is
  // waiting, faded out from exactly those samples into the new song.
  // Returns how far it went back: less than asked only beyond Rewindable().
  std::size_t Rewind(std::size_t frames) noexcept;

  // Audio thread: how far a Rewind can go back now.
  std::size_t Rewindable() const noexcept;

  // The gain of the `faded`th frame (from 1) of the fade-out of queued
  // samples: it reaches silence on the last frame of the ramp.
  static constexpr float ReplayGain(std::size_t faded) {
    return (static_cast<float>(kRampFrames) - static_cast<float>(faded)) / static_cast<float>(kRampFrames);
  }

 private:
  static constexpr float kRampStep = 1.0F / kRampFrames;
  static constexpr std::size_t kRampLength = kRampFrames;

  bool CannotClip() const {
    return currentCannotClip_ != nullptr && currentCannotClip_->load(std::memory_order_acquire);
  }

  void TakeCue();
  // Makes the target the current source, from its beginning, faded in.
  void SwitchToTarget();
  // Renders from the frames taken back, fading them out when a change waits.
  std::size_t Replay(float* out, std::size_t frames);
  // Renders the current source, fading as the state asks.
  std::size_t RenderSource(float* out, std::size_t frames);
  void RenderCurrent(float* out, std::size_t frames) noexcept;
  void Remember(const float* out, std::size_t frames);
  bool HistoryAudible(std::size_t frames) const;
  // Whether any of the last `frames` frames rendered was audible.
  bool RecentlyAudible(std::size_t frames) const;

  std::atomic<Cue*> mailbox_{nullptr};
  std::atomic<std::uint64_t> progress_{Progress{}.Packed()};
  std::atomic<std::uint64_t> inUseFrom_{0};
  std::atomic<std::uint64_t> audible_{0};
  std::atomic<std::uint64_t> renders_{0};

  // Audio thread only.
  SongSource* current_ = nullptr;
  SongSource* target_ = nullptr;
  const std::atomic<bool>* currentCannotClip_ = nullptr;
  const std::atomic<bool>* targetCannotClip_ = nullptr;
  float gain_ = 0.0F;
  std::uint64_t taken_ = 0;
  std::uint64_t currentSequence_ = 0;
  std::uint64_t audibleSequence_ = 0;
  PeakLimiter limiter_;
  // Every frame rendered, at its position modulo kHistoryFrames.
  std::vector<float> history_;
  std::uint64_t position_ = 0;
  // Frames taken back and not yet rendered again, and how far their fade-out
  // has gone when a change waits.
  std::size_t replay_ = 0;
  std::size_t replayFaded_ = 0;
};

}  // namespace ombrel
