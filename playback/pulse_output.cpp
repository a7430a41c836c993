#include "playback/pulse_output.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "playback/pulse_link.h"
#include "playback/pulse_loop.h"
#include "playback/queue_machine.h"

namespace ombrel {
namespace {

// Carries out the queue machine's decisions: the link's libpulse calls, the
// mixer's steps and the loop's timers; and hands the machine everything that
// happens, with the moment it came and what the mixer says then.
class PulseOutput final : public SoundOutput, private LinkEvents {
 public:
  explicit PulseOutput(Mixer& mixer) : mixer_(mixer) {}
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;
  ~PulseOutput() override {
    if (!loop_.Started()) {
      return;
    }
    const LoopLock lock(loop_);
    for (LoopTimer& timer : timers_) {
      timer.Cancel();
    }
    wake_.reset();
    link_.Drop();
    // ThreadedLoop's destructor, the last, stops and joins the thread.
  }

  // GUI thread: connects and opens the stream, awaiting both; false when no
  // server answered with a working stream in time.
  bool Connect() {
    if (!loop_.Started()) {
      return false;
    }
    const LoopLock lock(loop_);
    wake_ = std::make_unique<LoopWake>(loop_, [this] { Feed(queue_event::Wake{mixer_.CuePending()}); });
    if (!wake_->Ready()) {
      return false;
    }
    Feed(queue_event::Start{});
    while (machine_.Now() == QueueMachine::State::Connecting) {
      loop_.Wait();
    }
    return machine_.Now() != QueueMachine::State::Refused;
  }

  // Once it has played, the output plays on for the program: without a
  // server it keeps the song in time and looks for one on its own thread, so
  // a song start during a loss is taken like any other.
  std::optional<PlayerFailure> Check() override { return std::nullopt; }

  void Run() override { running_ = true; }

  void CuePosted() override { wake_->Wake(); }

  // Waits, releasing the loop meanwhile, until the machine has seen the
  // fade-out heard or given up on it: its wait is bounded by what the sink
  // needs.
  void PlayOut(std::uint64_t) override {
    if (!running_) {
      return;
    }
    const LoopLock lock(loop_);
    Feed(queue_event::Wake{mixer_.CuePending()});
    Feed(queue_event::Finish{});
    while (machine_.Now() == QueueMachine::State::Finishing) {
      loop_.Wait();
    }
  }

 private:
  // Everything below runs on the loop's thread, or under its lock.

  // What the link hears goes to the machine.
  void StreamReady(const Grant& grant) override { Feed(queue_event::StreamReady{grant}); }
  void Lost() override { Feed(queue_event::Lost{}); }
  void Moved(const Grant& grant) override { Feed(queue_event::Moved{grant}); }
  void AttributesChanged(const Grant& grant) override { Feed(queue_event::AttributesChanged{grant}); }
  void Writable(std::size_t frames) override { Feed(queue_event::Writable{frames}); }
  void Answered(const TimingAnswer& answer) override {
    Feed(queue_event::Timing{answer.read, answer.sinkUsec, answer.transportUsec, answer.playing, mixer_.Rewindable()});
  }
  void NotAnswered(bool connected) override { Feed(queue_event::TimingFailed{connected}); }

  // Hands `event` to the machine and carries out what it decides. What
  // happens meanwhile (a connection refused at once, say) waits its turn.
  void Feed(QueueEvent event) {
    pending_.push_back(std::move(event));
    if (busy_) {
      return;
    }
    busy_ = true;
    while (!pending_.empty()) {
      const QueueEvent next = std::move(pending_.front());
      pending_.pop_front();
      CarryOut(machine_.On(OutputClock::now(), next));
    }
    busy_ = false;
  }

  void CarryOut(const std::vector<QueueAction>& actions) {
    for (const QueueAction& action : actions) {
      std::visit([this](const auto& what) { Do(what); }, action);
    }
  }

  void Do(const queue_action::Connect&) { link_.Connect(); }
  void Do(const queue_action::Drop&) { link_.Drop(); }
  void Do(const queue_action::AskTiming&) { link_.AskTiming(); }
  void Do(const queue_action::TakeBack& back) { mixer_.Rewind(back.frames); }
  void Do(const queue_action::Arm& arm) { timers_[static_cast<std::size_t>(arm.timer)].Arm(arm.after); }
  void Do(const queue_action::Cancel& cancel) { timers_[static_cast<std::size_t>(cancel.timer)].Cancel(); }
  void Do(const queue_action::Say& say) { link_.Say(say.note); }
  void Do(const queue_action::Answer&) { loop_.Signal(); }

  // Renders, into nowhere, what the clock owes.
  void Do(const queue_action::KeepTime& keep) {
    for (std::uint64_t done = 0; done < keep.frames;) {
      const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(keep.frames - done, kScratchFrames));
      mixer_.Render(scratch_.data(), frames);
      done += frames;
    }
  }

  // The first piece of a rewrite: the mixer goes back only once the server
  // has given room for it, so that a refusal leaves the cue waiting and
  // nothing taken back.
  void Do(const queue_action::Rewrite& rewrite) {
    const std::span<float> piece = link_.BeginWrite(rewrite.plan.write.firstPiece);
    if (piece.empty()) {
      Wrote({0, 0, WriteEnd::RefusedBeforeRender, std::nullopt});
      return;
    }
    const std::size_t rewound = mixer_.Rewind(rewrite.plan.rewind);
    const std::size_t frames = piece.size() / kMixChannels;
    // The fade first, so that where silence begins is known (a close).
    const std::size_t fade = std::min(frames, kRewriteHeadFrames);
    mixer_.Render(piece.data(), fade, CueTaking::First);
    const bool silentAfterFade = Quiet();
    mixer_.Render(piece.data() + kMixChannels * fade, frames - fade, CueTaking::Later);
    if (!link_.Write(piece, rewrite.plan.write.seek)) {
      mixer_.Rewind(frames);
      Wrote({rewound, 0, WriteEnd::RefusedAfterRender, std::nullopt});
      return;
    }
    Wrote({rewound, frames, WriteEnd::Done, SilentFrom(silentAfterFade ? fade : frames)});
  }

  // A write in pieces as the server gives room, the first with the seek; a
  // piece the server refuses is taken back from the mixer.
  void Do(const queue_action::Write& write) {
    std::int64_t seek = write.out.seek;
    std::size_t done = 0;
    WriteEnd end = WriteEnd::Done;
    while (done < write.out.frames) {
      const std::size_t wanted = done == 0 ? std::min(write.out.frames, write.out.firstPiece) : write.out.frames - done;
      const std::span<float> piece = link_.BeginWrite(wanted);
      if (piece.empty()) {
        end = WriteEnd::RefusedBeforeRender;
        break;
      }
      const std::size_t frames = piece.size() / kMixChannels;
      mixer_.Render(piece.data(), frames, CueTaking::Later);
      if (!link_.Write(piece, seek)) {
        mixer_.Rewind(frames);
        end = WriteEnd::RefusedAfterRender;
        break;
      }
      seek = 0;
      done += frames;
    }
    Wrote({0, done, end, SilentFrom(done)});
  }

  // A write's outcome goes to the machine before anything else.
  void Wrote(const queue_event::Wrote& wrote) { CarryOut(machine_.On(OutputClock::now(), wrote)); }

  // Whether the mixer has nothing to play and nothing left to fade.
  bool Quiet() const { return mixer_.ReadProgress().quiet && !mixer_.CuePending(); }

  // Where silence began in a write, `at` frames in by the last look, if the
  // mixer is still quiet at its end.
  std::optional<std::size_t> SilentFrom(std::size_t at) const {
    return Quiet() ? std::optional<std::size_t>(at) : std::nullopt;
  }

  static constexpr std::size_t kScratchFrames = kMixRate / 10;

  Mixer& mixer_;
  QueueMachine machine_;
  std::deque<QueueEvent> pending_;
  bool busy_ = false;
  // GUI thread only.
  bool running_ = false;
  std::vector<float> scratch_ = std::vector<float>(kMixChannels * kScratchFrames);
  // The loop first: everything after it goes before it.
  ThreadedLoop loop_;
  std::unique_ptr<LoopWake> wake_;
  PulseLink link_{loop_, *this, machine_.Settings()};
  std::array<LoopTimer, kTimerCount> timers_ = MakeTimers(std::make_index_sequence<kTimerCount>{});

  template <std::size_t... timer>
  std::array<LoopTimer, kTimerCount> MakeTimers(std::index_sequence<timer...>) {
    return {LoopTimer(loop_, [this] { Feed(queue_event::TimerFired{static_cast<Timer>(timer)}); })...};
  }
};

}  // namespace

std::unique_ptr<SoundOutput> OpenPulseOutput(Mixer& mixer) {
  auto output = std::make_unique<PulseOutput>(mixer);
  if (!output->Connect()) {
    return nullptr;
  }
  return output;
}

}  // namespace ombrel
