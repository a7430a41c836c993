#include "playback/pulse_output.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/unique_fd.h"
#include "playback/queue_plan.h"
#include "shell/shell.h"

namespace ombrel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kFrameBytes = sizeof(float) * kMixChannels;
// The server's sink reads this far ahead of what it plays, and no further:
// the stream asks for it as its sink latency. A rewrite can reach no nearer
// to what plays; it sets how soon a song change is heard.
constexpr std::size_t kSinkFrames = 2048;
// The queue kept on the server, its sink's part included: its low point, a
// request's length below it, still bridges a stall of 200 ms with room to
// spare on a loaded machine.
constexpr std::size_t kQueueFrames = kMixRate * 6 / 10;
// The pieces the server asks for. With the latency adjusted to the sink, a
// server (PulseAudio, and PipeWire's alike) gives the sink (tlength - 2 ×
// minreq) / 2 of the queue, so this request length leaves it kSinkFrames.
// Long requests wake the program and the server seldom: about four times a
// second, where pieces of the sink's length would wake both 23 times.
constexpr std::size_t kRequestFrames = (kQueueFrames - 2 * kSinkFrames) / 2;
// The stall of the whole program the queue bridges without a gap.
constexpr std::size_t kStallFrames = kMixRate / 5;
// How long the first connection may take before the program plays through
// SDL instead.
constexpr auto kConnectTimeout = milliseconds(2000);
// How often a lost server is looked for again.
constexpr auto kRetryInterval = milliseconds(100);
// How soon a failed write or position query is made again.
constexpr auto kMendInterval = milliseconds(10);
// How often a new stream's read position is asked for, until it has moved
// twice (its steps show the quantum a graph reads by), and for how long at
// most.
constexpr auto kLearnInterval = milliseconds(10);
constexpr int kLearnQueries = 200;
// How often the song is rendered into nowhere while no server is there, and
// how much of it at most at once.
constexpr auto kTickInterval = milliseconds(20);
constexpr std::uint64_t kMaxCatchUpFrames = 2 * kMixRate;
// How often the last close asks how far the server has played, and how long
// it waits at most.
constexpr auto kPlayOutPoll = milliseconds(4);
constexpr auto kPlayOutTimeout = milliseconds(400);

enum class Link { Connecting, Playing, Lost };

static_assert(std::atomic<Link>::is_always_lock_free);

// libpulse's threaded main loop: its thread runs from construction until the
// object goes.
class ThreadedLoop {
 public:
  ThreadedLoop() : loop_(pa_threaded_mainloop_new()) {
    if (loop_ != nullptr && pa_threaded_mainloop_start(loop_) != 0) {
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
  }
  ThreadedLoop(const ThreadedLoop&) = delete;
  ThreadedLoop& operator=(const ThreadedLoop&) = delete;
  ~ThreadedLoop() {
    if (loop_ != nullptr) {
      pa_threaded_mainloop_stop(loop_);
      pa_threaded_mainloop_free(loop_);
    }
  }

  bool Started() const { return loop_ != nullptr; }
  pa_threaded_mainloop* Get() const { return loop_; }
  pa_mainloop_api* Api() const { return loop_ != nullptr ? pa_threaded_mainloop_get_api(loop_) : nullptr; }

 private:
  pa_threaded_mainloop* loop_;
};

// The loop's lock, held by a thread other than the loop's own.
class LoopLock {
 public:
  explicit LoopLock(const ThreadedLoop& loop) : loop_(loop.Get()) { pa_threaded_mainloop_lock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }

 private:
  pa_threaded_mainloop* loop_;
};

// A timer of the loop, armed again and again; freed with its owner, on the
// loop's thread or under its lock.
class LoopTimer {
 public:
  LoopTimer(pa_mainloop_api* api, pa_time_event_cb_t callback, void* userdata)
      : api_(api), callback_(callback), userdata_(userdata) {}
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;
  ~LoopTimer() { Cancel(); }

  void Arm(milliseconds after) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(after.count()) * PA_USEC_PER_MSEC);
    if (event_ == nullptr) {
      event_ = api_->time_new(api_, &when, callback_, userdata_);
    } else {
      api_->time_restart(event_, &when);
    }
  }

  void Cancel() {
    if (event_ != nullptr) {
      api_->time_free(event_);
      event_ = nullptr;
    }
  }

 private:
  pa_mainloop_api* api_;
  pa_time_event_cb_t callback_;
  void* userdata_;
  pa_time_event* event_ = nullptr;
};

std::int64_t FramesOf(std::int64_t bytes) { return bytes / static_cast<std::int64_t>(kFrameBytes); }

// One line on stderr for something that happened to the sound server: the
// output mends it by itself, so it is no more than a note for a report.
void Note(const std::string& text) {
  const std::string line = std::string(kApplicationTitle) + ": " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// A time in seconds to a tenth, as a note gives it.
std::string Seconds(Clock::duration time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(time).count());
  return text;
}

// libpulse's words for what went wrong last on `context`.
const char* LastErrorOf(pa_context* context) {
  return context != nullptr ? pa_strerror(pa_context_errno(context)) : "no connection";
}

class PulseOutput final : public SoundOutput {
 public:
  PulseOutput(Mixer& mixer, base::UniqueFd wake) : mixer_(mixer), wake_(std::move(wake)) {}
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;
  ~PulseOutput() override {
    if (!loop_.Started()) {
      return;
    }
    {
      const LoopLock lock(loop_);
      tick_.Cancel();
      retry_.Cancel();
      mend_.Cancel();
      learn_.Cancel();
      playOutPoll_.Cancel();
      connectDeadline_.Cancel();
      if (wakeEvent_ != nullptr) {
        loop_.Api()->io_free(wakeEvent_);
      }
      DropStream();
      DropContext();
    }
    // ThreadedLoop's destructor stops and joins the thread.
  }

  // GUI thread: connects and opens the stream, awaiting both; false when no
  // server answered with a working stream in time.
  bool Connect() {
    if (!loop_.Started() || !wake_) {
      return false;
    }
    const LoopLock lock(loop_);
    wakeEvent_ = loop_.Api()->io_new(loop_.Api(), wake_.Get(), PA_IO_EVENT_INPUT, &PulseOutput::OnWake, this);
    connectDeadline_.Arm(kConnectTimeout);
    firstConnection_ = true;
    StartContext();
    while (firstConnection_) {
      pa_threaded_mainloop_wait(loop_.Get());
    }
    connectDeadline_.Cancel();
    return link_.load() == Link::Playing;
  }

  // Once it has played, the output plays on for the program: without a
  // server it keeps the song in time and looks for one on its own thread, so
  // a song start during a loss is taken like any other.
  std::optional<PlayerFailure> Check() override { return std::nullopt; }

  void Run() override { running_.store(true, std::memory_order_release); }

  void CuePosted() override { Wake(); }

  void PlayOut(std::uint64_t) override {
    if (!running_.load(std::memory_order_acquire)) {
      return;
    }
    finishing_.store(true, std::memory_order_release);
    Wake();
    const auto deadline = Clock::now() + kPlayOutTimeout;
    while (!playedOut_.load(std::memory_order_acquire) && Clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
  }

 private:
  void Wake() {
    const std::uint64_t one = 1;
    // A full counter already wakes the thread; nothing is lost then.
    [[maybe_unused]] const auto written = ::write(wake_.Get(), &one, sizeof one);
  }

  // Everything below runs on the loop's thread, or under its lock.

  void StartContext() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Ombrel '99");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "ombrel99");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    context_ = pa_context_new_with_proplist(loop_.Api(), "Ombrel '99", properties);
    pa_proplist_free(properties);
    if (context_ == nullptr) {
      ConnectionFailed();
      return;
    }
    pa_context_set_state_callback(context_, &PulseOutput::OnContextState, this);
    // A server that is not running is not started for us: the program then
    // plays through SDL, or waits for the server to come back. A refused
    // connection may already have been handled by the state callback, which
    // then left no context behind.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && context_ != nullptr) {
      ConnectionFailed();
    }
  }

  static void OnContextState(pa_context* context, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY: self.CreateStream(); break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED: self.ConnectionFailed(); break;
      default: break;
    }
  }

  void CreateStream() {
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kMixRate, kMixChannels};
    stream_ = pa_stream_new(context_, "Music", &sampleFormat, nullptr);
    if (stream_ == nullptr) {
      ConnectionFailed();
      return;
    }
    pa_stream_set_state_callback(stream_, &PulseOutput::OnStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::OnWritable, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(kQueueFrames * kFrameBytes);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(kRequestFrames * kFrameBytes);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    place_ = StreamPlace{};
    readSteps_ = ReadSteps{};
    report_ = SinkReport{kSinkFrames};
    report_.quantumFrames = readSteps_.Quantum();
    lastRead_.reset();
    quietFrom_.reset();
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
      ConnectionFailed();
    }
  }

  static void OnStreamState(pa_stream* stream, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    switch (pa_stream_get_state(stream)) {
      case PA_STREAM_READY: self.StreamReady(); break;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED: self.ConnectionFailed(); break;
      default: break;
    }
  }

  void StreamReady() {
    link_.store(Link::Playing, std::memory_order_release);
    if (lostAt_) {
      Note("the sound server is back after " + Seconds(Clock::now() - *lostAt_));
      lostAt_.reset();
    }
    ReadTheGrant();
    learnQueries_ = 0;
    learn_.Arm(kLearnInterval);
    if (firstConnection_) {
      firstConnection_ = false;
      pa_threaded_mainloop_signal(loop_.Get(), 0);
    }
  }

  // The connection or the stream failed: at the first connection that is the
  // answer; later the server went away, and is looked for again.
  void ConnectionFailed() {
    if (firstConnection_) {
      DropStream();
      DropContext();
      link_.store(Link::Lost, std::memory_order_release);
      firstConnection_ = false;
      pa_threaded_mainloop_signal(loop_.Get(), 0);
      return;
    }
    if (link_.load(std::memory_order_relaxed) == Link::Playing) {
      Note(std::string("the sound server went away (") + LastErrorOf(context_) +
           "); the song keeps time until it is back");
      lostAt_ = Clock::now();
      Lose();
    }
    DropStream();
    DropContext();
    link_.store(Link::Lost, std::memory_order_release);
    retry_.Arm(kRetryInterval);
  }

  // Each owner is let go of before it is torn down: tearing it down may call
  // back into this object, which then finds nothing left to drop.
  void DropStream() {
    timingInFlight_ = false;
    mend_.Cancel();
    learn_.Cancel();
    if (pa_stream* stream = std::exchange(stream_, nullptr)) {
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_set_write_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
  }

  void DropContext() {
    if (pa_context* context = std::exchange(context_, nullptr)) {
      pa_context_set_state_callback(context, nullptr, nullptr);
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
  }

  // The server went away with its queue. The listener had heard the song up
  // to about where the server last read, less its sink's reading ahead, and
  // on from there by the clock: the song goes on from that place, at the pace
  // of the clock, until a new stream takes it up. Without a reading, all but
  // a queue's length of what was written had been heard.
  void Lose() {
    const std::uint64_t rendered = place_.mixerAt;
    std::uint64_t unheard = std::min<std::uint64_t>(rendered, kQueueFrames);
    if (lastRead_) {
      const auto since =
          static_cast<std::uint64_t>(std::chrono::duration<double>(Clock::now() - lastRead_->when).count() * kMixRate);
      const std::uint64_t reached = lastRead_->frame + since;
      const std::uint64_t heard = std::min(rendered, reached - std::min(reached, SinkFrames()));
      unheard = std::min<std::uint64_t>(rendered - heard, kQueueFrames);
    }
    mixer_.Rewind(static_cast<std::size_t>(unheard));
    ticked_ = 0;
    tickedFrom_ = Clock::now();
    tick_.Arm(kTickInterval);
  }

  static void OnRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    if (self.context_ == nullptr) {
      self.link_.store(Link::Connecting, std::memory_order_release);
      self.StartContext();
    }
  }

  static void OnTick(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    self.KeepTime();
    self.tick_.Arm(kTickInterval);
  }

  // Renders, into nowhere, the song up to the clock's present. After a long
  // sleep of the machine the song falls behind rather than rendering
  // minutes at once.
  void KeepTime() {
    const auto due =
        static_cast<std::uint64_t>(std::chrono::duration<double>(Clock::now() - *tickedFrom_).count() * kMixRate);
    if (due > ticked_ + kMaxCatchUpFrames) {
      ticked_ = due - kMaxCatchUpFrames;
    }
    while (ticked_ < due) {
      const auto frames =
          static_cast<std::size_t>(std::min<std::uint64_t>(due - ticked_, scratch_.size() / kMixChannels));
      mixer_.Render(scratch_.data(), frames);
      ticked_ += frames;
    }
  }

  static void OnWritable(pa_stream*, std::size_t bytes, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    if (self.Ticking()) {
      // A new stream takes the song up where the clock has it now.
      self.KeepTime();
      self.tick_.Cancel();
      self.tickedFrom_.reset();
    }
    // The server asks for what its queue lacks: so it has just read up to
    // the queue's length before its write index.
    const std::uint64_t end = self.place_.writeIndex;
    if (const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(self.stream_)) {
      const auto queued = static_cast<std::uint64_t>(
          std::max<std::int64_t>(0, FramesOf(attributes->tlength) - FramesOf(static_cast<std::int64_t>(bytes))));
      self.NoteRead(end - std::min(end, queued));
    }
    // A cue that waits is left for the rewrite the wake-up brings.
    self.Write(PlanWrite(self.place_, bytes / kFrameBytes), CueTaking::Later);
  }

  // Notes that the server read up to `frame` just now.
  void NoteRead(std::uint64_t frame) { lastRead_ = ServerRead{frame, Clock::now()}; }

  bool Ticking() const { return tickedFrom_.has_value(); }

  // Carries out `out`: renders from where the mixer stands and writes to
  // the stream, the first piece with the seek. A write the server refuses is
  // taken back from the mixer, so that mixer and stream stay in step, and is
  // made again shortly (Mend).
  void Write(const WriteOut& out, CueTaking taking) {
    std::int64_t seek = out.seek * static_cast<std::int64_t>(kFrameBytes);
    std::size_t done = 0;
    while (done < out.frames && stream_ != nullptr) {
      const std::size_t wanted = done == 0 ? std::min(out.frames, out.firstPiece) : out.frames - done;
      void* data = nullptr;
      std::size_t bytes = wanted * kFrameBytes;
      if (pa_stream_begin_write(stream_, &data, &bytes) < 0 || data == nullptr) {
        WriteFailed();
        return;
      }
      const std::size_t count = std::min(bytes / kFrameBytes, wanted);
      mixer_.Render(static_cast<float*>(data), count, taking);
      if (pa_stream_write(stream_, data, count * kFrameBytes, nullptr, seek, PA_SEEK_RELATIVE) < 0) {
        mixer_.Rewind(count);
        WriteFailed();
        return;
      }
      seek = 0;
      done += count;
      // The server writes on from the end of each write.
      place_.mixerAt += count;
      place_.writeIndex = place_.mixerAt;
      place_.queuedTo = std::max(place_.queuedTo, place_.writeIndex);
      NoteQuiet(place_.writeIndex);
    }
    writeFailing_ = false;
  }

  void WriteFailed() {
    if (!writeFailing_) {
      Note(std::string("the sound server refused a write (") + LastErrorOf(context_) + "); it is written again");
      writeFailing_ = true;
    }
    mend_.Arm(kMendInterval);
  }

  // Notes from where on the queue holds only silence: the mixer has nothing
  // to play and nothing left to fade once `end` is written.
  void NoteQuiet(std::uint64_t end) {
    const Progress progress = mixer_.ReadProgress();
    if (!progress.quiet || mixer_.CuePending()) {
      quietFrom_.reset();
    } else if (!quietFrom_) {
      quietFrom_ = end;
    }
  }

  static void OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
    if (self.Ticking()) {
      // No stream to rewrite: the song is rendered by the clock, and a cue
      // is taken at once.
      self.KeepTime();
    } else if (self.stream_ != nullptr && self.mixer_.CuePending()) {
      self.AskWhereTheServerReads();
    }
    if (self.finishing_.load(std::memory_order_acquire)) {
      self.playOutPoll_.Arm(milliseconds(0));
    }
  }

  void AskWhereTheServerReads() {
    if (timingInFlight_) {
      return;
    }
    if (pa_operation* operation = pa_stream_update_timing_info(stream_, &PulseOutput::OnTiming, this)) {
      timingInFlight_ = true;
      pa_operation_unref(operation);
    } else {
      QueryFailed();
    }
  }

  static void OnTiming(pa_stream* stream, int success, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    if (stream != self.stream_) {
      return;
    }
    self.timingInFlight_ = false;
    const pa_timing_info* timing = success != 0 ? pa_stream_get_timing_info(stream) : nullptr;
    if (timing == nullptr || timing->read_index_corrupt != 0) {
      self.QueryFailed();
      return;
    }
    self.queryFailing_ = false;
    self.place_.read = static_cast<std::uint64_t>(std::max<std::int64_t>(0, FramesOf(timing->read_index)));
    self.NoteRead(self.place_.read);
    self.readSteps_.Note(self.place_.read);
    self.report_.quantumFrames = self.readSteps_.Quantum();
    self.report_.sinkUsec = timing->sink_usec;
    self.report_.transportUsec = timing->transport_usec;
    if (self.mixer_.CuePending() && !self.Ticking()) {
      self.Rewrite();
    }
    self.CheckPlayedOut(*timing);
  }

  // A position query failed or was not sent: a song change or the last
  // close waits on its answer, so it is asked again shortly. A query that
  // fails with its connection is part of the loss, which is said itself.
  void QueryFailed() {
    const bool connected = context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (!queryFailing_ && connected) {
      Note(std::string("the sound server did not say where it plays (") + LastErrorOf(context_) +
           "); it is asked again");
      queryFailing_ = true;
    }
    mend_.Arm(kMendInterval);
  }

  // Rewrites the queue from as near to the sink as it allows: the mixer
  // takes back what was queued there and renders the change from exactly
  // that place.
  void Rewrite() {
    const ombrel::Rewrite plan = PlanRewrite(place_, SinkFrames(), mixer_.Rewindable());
    place_.mixerAt -= mixer_.Rewind(plan.rewind);
    Write(plan.write, CueTaking::First);
  }

  // What failed is made again: a song change (or the last close) asks where
  // the server reads anew; a refused write is written again from where the
  // mixer stands.
  static void OnMend(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    if (self.stream_ == nullptr || self.Ticking()) {
      return;
    }
    if (self.mixer_.CuePending() || self.finishing_.load(std::memory_order_acquire)) {
      self.AskWhereTheServerReads();
    }
    if (!self.mixer_.CuePending()) {
      self.Write(PlanWrite(self.place_, 0), CueTaking::Later);
    }
  }

  static void OnLearn(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    if (self.stream_ == nullptr || self.readSteps_.Steps() >= 2 || ++self.learnQueries_ > kLearnQueries) {
      return;
    }
    self.AskWhereTheServerReads();
    self.learn_.Arm(kLearnInterval);
  }

  // How far ahead of the read position the sink reads, by what the server
  // has said so far.
  std::uint64_t SinkFrames() const { return SinkReadAhead(report_, kMixRate); }

  // Reads what the server granted once the stream is ready, and says once
  // when that cannot keep the queue's promises.
  void ReadTheGrant() {
    if (const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(stream_)) {
      report_.queueFrames = static_cast<std::uint64_t>(FramesOf(attributes->tlength));
      report_.requestFrames = static_cast<std::uint64_t>(FramesOf(attributes->minreq));
      if (auto shortfall = GrantShortfall(report_, kMixRate, kStallFrames); shortfall && !grantNoted_) {
        Note("the sound server's queue falls short: " + *shortfall);
        grantNoted_ = true;
      }
    }
    // The sink's own latency comes with the first answer.
    AskWhereTheServerReads();
  }

  static void OnPlayOutPoll(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    if (self.stream_ == nullptr) {
      self.playedOut_.store(true, std::memory_order_release);
      return;
    }
    if (!self.timingInFlight_) {
      self.AskWhereTheServerReads();
    }
    self.playOutPoll_.Arm(kPlayOutPoll);
  }

  // The last close is done once the server has played up to where only
  // silence is queued.
  void CheckPlayedOut(const pa_timing_info& timing) {
    if (!finishing_.load(std::memory_order_acquire) || !quietFrom_ || mixer_.CuePending()) {
      return;
    }
    const std::int64_t played =
        FramesOf(timing.read_index) - static_cast<std::int64_t>(timing.sink_usec * kMixRate / PA_USEC_PER_SEC);
    if (played >= static_cast<std::int64_t>(*quietFrom_)) {
      playedOut_.store(true, std::memory_order_release);
      playOutPoll_.Cancel();
    }
  }

  static void OnConnectDeadline(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
    auto& self = *static_cast<PulseOutput*>(userdata);
    if (self.firstConnection_) {
      self.ConnectionFailed();
    }
  }

  Mixer& mixer_;
  base::UniqueFd wake_;
  std::atomic<Link> link_{Link::Connecting};
  std::atomic<bool> running_{false};
  std::atomic<bool> finishing_{false};
  std::atomic<bool> playedOut_{false};

  // The loop's thread only, from here on.
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_io_event* wakeEvent_ = nullptr;
  bool firstConnection_ = false;
  bool timingInFlight_ = false;
  bool queryFailing_ = false;
  bool writeFailing_ = false;
  bool grantNoted_ = false;
  // Where the server reads and writes, and where the mixer stands.
  StreamPlace place_;
  // What the server granted and its sink reports, and so how far ahead of
  // the read position the sink reads.
  SinkReport report_{kSinkFrames};
  ReadSteps readSteps_;
  int learnQueries_ = 0;
  // Since when the server is away, while it is.
  std::optional<Clock::time_point> lostAt_;
  // Where the server last said it read, and when.
  struct ServerRead {
    std::uint64_t frame = 0;
    Clock::time_point when;
  };
  std::optional<ServerRead> lastRead_;
  // Where on the stream only silence is queued from, when it is.
  std::optional<std::uint64_t> quietFrom_;
  // While no server plays the song: since when the clock renders it, and how
  // much it has rendered.
  std::optional<Clock::time_point> tickedFrom_;
  std::uint64_t ticked_ = 0;
  std::vector<float> scratch_ = std::vector<float>(kMixChannels * static_cast<std::size_t>(kMixRate / 10));
  // Declared last but for the loop itself: the timers go before the loop.
  ThreadedLoop loop_;
  LoopTimer tick_{loop_.Api(), &PulseOutput::OnTick, this};
  LoopTimer retry_{loop_.Api(), &PulseOutput::OnRetry, this};
  LoopTimer mend_{loop_.Api(), &PulseOutput::OnMend, this};
  LoopTimer learn_{loop_.Api(), &PulseOutput::OnLearn, this};
  LoopTimer playOutPoll_{loop_.Api(), &PulseOutput::OnPlayOutPoll, this};
  LoopTimer connectDeadline_{loop_.Api(), &PulseOutput::OnConnectDeadline, this};
};

}  // namespace

std::unique_ptr<SoundOutput> OpenPulseOutput(Mixer& mixer) {
  base::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  auto output = std::make_unique<PulseOutput>(mixer, std::move(wake));
  if (!output->Connect()) {
    return nullptr;
  }
  return output;
}

}  // namespace ombrel
