/*
 * Records a sound server's monitor source through the PulseAudio threaded main loop, whose own
 * thread runs the callbacks that append samples and time stamps under a mutex. The constructor
 * retries the connection for up to ten seconds, then waits for a fifth of a second of data. The
 * destructor unhooks the callbacks before stopping the loop. Callers read the recording through
 * copies and counts taken under that mutex. TimeOf turns a frame index into a clock time from the
 * arrival stamps, and FrameAt searches those times the other way.
 */
#include "testing/pulse_monitor_recorder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace ombrel::test {
namespace {

constexpr double kRate = 48000.0;
// One interleaved stereo frame of 32-bit floats: 8 bytes.
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
// The pieces around a frame whose time stamps place it.
constexpr std::chrono::milliseconds kTimingWindow(1000);

// One piece as it arrived: the frame it ends at and when.
struct Arrival {
  // Frame count of the whole recording once this piece was appended, not the piece's own length.
  std::size_t end;
  Clock::time_point at;
};

}  // namespace

struct MonitorRecorder::Impl {
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  // Guards samples, arrivals and lost between the loop's thread and the callers' threads.
  mutable std::mutex mutex;
  std::vector<float> samples;
  std::vector<Arrival> arrivals;
  bool lost = false;
  bool ready = false;

  bool Connect(const std::string& server, const std::string& source, std::size_t pieceFrames);
  void Disconnect();

  static void OnContext(pa_context* context, void* userdata) {
    auto& self = *static_cast<Impl*>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
      const std::scoped_lock lock(self.mutex);
      self.lost = true;
    }
    pa_threaded_mainloop_signal(self.loop, 0);
  }

  static void OnStream(pa_stream* stream, void* userdata) {
    auto& self = *static_cast<Impl*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) {
      self.ready = true;
    } else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
      const std::scoped_lock lock(self.mutex);
      self.lost = true;
    }
    pa_threaded_mainloop_signal(self.loop, 0);
  }

  static void OnRead(pa_stream* stream, std::size_t, void* userdata) {
    auto& self = *static_cast<Impl*>(userdata);
    const auto now = Clock::now();
    const void* data = nullptr;
    std::size_t bytes = 0;
    // Every piece readable now is taken in one pass, and all of them share the one `now` read on
    // entry.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
      const std::size_t count = bytes / sizeof(float);
      {
        const std::scoped_lock lock(self.mutex);
        const std::size_t at = self.samples.size();
        self.samples.resize(at + count);
        // A piece with no data still has a size; the resize has already filled its place with
        // zeros, so the recording keeps its length and later frames keep their times.
        if (data != nullptr) {
          std::memcpy(self.samples.data() + at, data, count * sizeof(float));
        }
        self.arrivals.push_back({self.samples.size() / 2, now});
      }
      pa_stream_drop(stream);
    }
  }
};

// Connects and starts recording, under the loop's lock; false when the
// server or the source did not take the recorder.
bool MonitorRecorder::Impl::Connect(const std::string& server, const std::string& source, std::size_t pieceFrames) {
  lost = false;
  ready = false;
  context = pa_context_new(pa_threaded_mainloop_get_api(loop), "recorder");
  pa_context_set_state_callback(context, &Impl::OnContext, this);
  // With autospawn off, a missing server makes the context fail instead of starting a new one.
  pa_context_connect(context, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
  while (pa_context_get_state(context) != PA_CONTEXT_READY && !lost) {
    // The wait releases the loop lock until a state callback signals, so the caller must hold that
    // lock, as the constructor does.
    pa_threaded_mainloop_wait(loop);
  }
  if (lost) {
    return false;
  }
  const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, 48000, 2};
  stream = pa_stream_new(context, "monitor", &sampleFormat, nullptr);
  pa_stream_set_state_callback(stream, &Impl::OnStream, this);
  pa_stream_set_read_callback(stream, &Impl::OnRead, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  // One piece in bytes: 480 frames, for example, ask for 3840-byte pieces, 10 ms at 48 kHz.
  attributes.fragsize = static_cast<std::uint32_t>(pieceFrames * kFrameBytes);
  pa_stream_connect_record(stream, source.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY);
  while (!ready && !lost) {
    pa_threaded_mainloop_wait(loop);
  }
  return !lost;
}

void MonitorRecorder::Impl::Disconnect() {
  if (stream != nullptr) {
    // Callbacks are cleared first so that none reaches this Impl while the stream and context are
    // torn down.
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
  }
  if (context != nullptr) {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }
}

MonitorRecorder::MonitorRecorder(const std::string& server, const std::string& source, std::size_t pieceFrames)
    : impl_(std::make_unique<Impl>()) {
  Impl& self = *impl_;
  pa_threaded_mainloop_start(self.loop);
  // A server that has just come up may not take a recorder at once (PipeWire
  // links it through its session manager): it is asked again for a while.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  bool connected = false;
  while (!connected && Clock::now() < deadline) {
    pa_threaded_mainloop_lock(self.loop);
    connected = self.Connect(server, source, pieceFrames);
    if (!connected) {
      // A failed attempt is torn down before the next, so each try starts from a fresh context.
      self.Disconnect();
    }
    pa_threaded_mainloop_unlock(self.loop);
    if (!connected) {
      // The sleep happens outside the loop lock, so the loop thread is free to run between
      // attempts.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!connected) {
    pa_threaded_mainloop_stop(self.loop);
    pa_threaded_mainloop_free(self.loop);
    throw std::runtime_error("the recorder could not connect to " + server);
  }
  // The monitor delivers its first data a while after the recorder starts:
  // only from then on is the recording a faithful picture of the sink.
  while (Frames() < static_cast<std::size_t>(kRate / 5) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

MonitorRecorder::~MonitorRecorder() {
  Impl& self = *impl_;
  pa_threaded_mainloop_lock(self.loop);
  self.Disconnect();
  pa_threaded_mainloop_unlock(self.loop);
  // The loop is stopped only after the lock is given back.
  pa_threaded_mainloop_stop(self.loop);
  pa_threaded_mainloop_free(self.loop);
}

std::size_t MonitorRecorder::Frames() const {
  const std::scoped_lock lock(impl_->mutex);
  return impl_->samples.size() / 2;
}

std::vector<float> MonitorRecorder::Samples() const {
  const std::scoped_lock lock(impl_->mutex);
  return impl_->samples;
}

bool MonitorRecorder::Lost() const {
  const std::scoped_lock lock(impl_->mutex);
  return impl_->lost;
}

Clock::time_point MonitorRecorder::TimeOf(std::size_t frame) const {
  const std::scoped_lock lock(impl_->mutex);
  const auto& arrivals = impl_->arrivals;
  if (arrivals.empty()) {
    // With nothing recorded yet, the answer is the clock's epoch.
    return Clock::time_point{};
  }
  // A piece cannot arrive before its last frame was played into the sink;
  // the earliest arrival, measured back to each piece's last frame, shows
  // the sink's own clock with the least delay of delivery.
  const auto frameTime = [](std::size_t f) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(f) / kRate));
  };
  // The anchor is the first piece that holds `frame`, or the last piece when the frame lies beyond
  // the recording; only pieces within a second of it count.
  const auto first = std::ranges::lower_bound(arrivals, frame, {}, &Arrival::end);
  const auto anchor = first != arrivals.end() ? first->at : arrivals.back().at;
  std::optional<Clock::duration> best;
  for (const Arrival& arrival : arrivals) {
    if (arrival.at < anchor - kTimingWindow || arrival.at > anchor + kTimingWindow) {
      continue;
    }
    // Example: a piece ending at frame 9600 that arrived at 10.2 s gives offset 10.0 s, and one
    // ending at 19200 that arrived at 10.45 s gives 10.05 s. The smaller, 10.0 s, wins, so frame
    // 4800 is put at 10.1 s.
    const Clock::duration offset = arrival.at.time_since_epoch() - frameTime(arrival.end);
    best = best ? std::min(*best, offset) : offset;
  }
  // The anchor always lies within its own window, so `best` holds a value here.
  return Clock::time_point(*best + frameTime(frame));
}

std::size_t MonitorRecorder::FrameAt(Clock::time_point time) const {
  std::size_t low = 0;
  std::size_t high = Frames();
  // Binary search over frame indices, which takes TimeOf to rise with the frame. The answer is
  // Frames() when every frame was recorded before `time`. Each probe takes the lock anew.
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (TimeOf(middle) < time) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace ombrel::test
