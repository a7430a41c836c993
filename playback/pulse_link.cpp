/*
 * Wraps libpulse's context and stream behind LinkEvents. Connect makes the context, the context's
 * READY state makes the stream, and the stream's READY state passes the server's grant to
 * StreamReady; any failure or termination along the way becomes Lost. Each static callback
 * recovers the PulseLink from userdata and runs inside Guarded. The server counts in bytes, which
 * are converted here to frames of interleaved floats. Drop clears the callbacks before
 * disconnecting, so the owner hears nothing from objects being torn down.
 */
#include "playback/pulse_link.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "playback/mix_format.h"
#include "shell/shell.h"

namespace ombrel {
namespace {

// Each frame holds one float per mixer channel, interleaved. Every byte count from the server is
// divided by this.
constexpr std::size_t kFrameBytes = sizeof(float) * kMixChannels;

// Integer division drops a partial frame, so a byte count that is not a whole number of frames
// rounds down.
std::uint64_t FramesOf(std::uint64_t bytes) { return bytes / kFrameBytes; }

// libpulse's words for what went wrong last on `context`.
std::string LastErrorOf(pa_context* context) {
  // After DropContext there is no context to ask, hence the fixed words.
  return context != nullptr ? pa_strerror(pa_context_errno(context)) : "no connection";
}

// A time in seconds to a tenth, as a note gives it.
std::string Seconds(std::int64_t milliseconds) {
  char text[32];
  // Milliseconds become seconds with one decimal, so 1500 gives "1.5 s".
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

std::string TextOf(const Note& note, const std::string& error) {
  switch (note.kind) {
    case NoteKind::WentAway: return "the sound server went away (" + error + "); the song keeps time until it is back";
    case NoteKind::BackAfter: return "the sound server is back after " + Seconds(note.milliseconds);
    case NoteKind::WriteRefused: return "the sound server refused a write (" + error + "); it is written again";
    case NoteKind::ChangeRefused:
      return "the sound server refused a song change (" + error + "); the stream is made again";
    case NoteKind::QueryFailed: return "the sound server did not say where it plays (" + error + "); it is asked again";
    case NoteKind::GrantShortfall: return "the sound server's queue falls short: " + note.text;
    case NoteKind::CloseCutShort:
      return "the sound server had not played the last fade-out after " + Seconds(note.milliseconds) +
             "; the sound is closed before it ends";
  }
  // This is reached only for a kind outside the enum's named values; the note then has no text
  // after the title.
  return {};
}

}  // namespace

PulseLink::PulseLink(const ThreadedLoop& loop, LinkEvents& events, const QueueSettings& settings)
    : loop_(loop), events_(events), settings_(settings) {}

void PulseLink::Connect() {
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Ombrel '99");
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "ombrel99");
  pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
  context_ = pa_context_new_with_proplist(loop_.Api(), "Ombrel '99", properties);
  // The context keeps its own copy of the properties, so the list is freed at once.
  pa_proplist_free(properties);
  // A context that cannot be made is reported to the owner in the same way as a lost connection.
  if (context_ == nullptr) {
    events_.Lost();
    return;
  }
  // The callback is set before connecting, so the READY state that leads to MakeStream cannot be
  // missed.
  pa_context_set_state_callback(context_, &PulseLink::OnContextState, this);
  // A refused connection may already have been told by the state callback,
  // and the context dropped with it.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && context_ != nullptr) {
    events_.Lost();
  }
}

void PulseLink::OnContextState(pa_context* context, void* userdata) {
  Guarded([&] {
    auto& self = *static_cast<PulseLink*>(userdata);
    switch (pa_context_get_state(context)) {
      // The stream is made only once the connection is READY. The intermediate states of
      // connecting are ignored.
      case PA_CONTEXT_READY: self.MakeStream(); break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED: self.events_.Lost(); break;
      default: break;
    }
  });
}

void PulseLink::MakeStream() {
  // Native-endian 32-bit floats at the mixer's rate and channel count, so mixed frames go to the
  // server without conversion.
  const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kMixRate, kMixChannels};
  stream_ = pa_stream_new(context_, "Music", &sampleFormat, nullptr);
  if (stream_ == nullptr) {
    events_.Lost();
    return;
  }
  pa_stream_set_state_callback(stream_, &PulseLink::OnStreamState, this);
  pa_stream_set_write_callback(stream_, &PulseLink::OnWritable, this);
  pa_stream_set_moved_callback(stream_, &PulseLink::OnMoved, this);
  pa_stream_set_buffer_attr_callback(stream_, &PulseLink::OnAttributes, this);
  pa_buffer_attr attributes{};
  // A value of -1 leaves a field to the server. Only the target length and the minimum request are
  // asked for, both turned from frames into bytes, and PA_STREAM_ADJUST_LATENCY lets the server
  // fit its sink latency to that target.
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(settings_.queueFrames * kFrameBytes);
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(settings_.RequestFrames() * kFrameBytes);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  if (pa_stream_connect_playback(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
    events_.Lost();
  }
}

void PulseLink::OnStreamState(pa_stream* stream, void* userdata) {
  Guarded([&] {
    auto& self = *static_cast<PulseLink*>(userdata);
    switch (pa_stream_get_state(stream)) {
      // READY reports the grant the server actually chose, which can differ from what was asked.
      case PA_STREAM_READY: self.events_.StreamReady(self.GrantOf(stream)); break;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED: self.events_.Lost(); break;
      default: break;
    }
  });
}

void PulseLink::OnWritable(pa_stream*, std::size_t bytes, void* userdata) {
  Guarded([&] { static_cast<PulseLink*>(userdata)->events_.Writable(FramesOf(bytes)); });
}

void PulseLink::OnMoved(pa_stream* stream, void* userdata) {
  Guarded([&] {
    auto& self = *static_cast<PulseLink*>(userdata);
    self.events_.Moved(self.GrantOf(stream));
  });
}

void PulseLink::OnAttributes(pa_stream* stream, void* userdata) {
  Guarded([&] {
    auto& self = *static_cast<PulseLink*>(userdata);
    self.events_.AttributesChanged(self.GrantOf(stream));
  });
}

Grant PulseLink::GrantOf(pa_stream* stream) const {
  const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(stream);
  // A stream with no attributes yet yields a default Grant.
  if (attributes == nullptr) {
    return {};
  }
  // The target length goes first and the minimum request second, both in frames.
  return {FramesOf(attributes->tlength), FramesOf(attributes->minreq)};
}

void PulseLink::AskTiming() {
  pa_operation* operation =
      stream_ != nullptr ? pa_stream_update_timing_info(stream_, &PulseLink::OnTiming, this) : nullptr;
  if (operation == nullptr) {
    events_.NotAnswered(context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY);
    return;
  }
  // The answer arrives through OnTiming, so the operation handle is released at once.
  pa_operation_unref(operation);
}

void PulseLink::OnTiming(pa_stream* stream, int success, void* userdata) {
  Guarded([&] {
    auto& self = *static_cast<PulseLink*>(userdata);
    // An answer meant for a stream that has since been dropped and replaced is ignored.
    if (stream != self.stream_) {
      return;
    }
    const pa_timing_info* timing = success != 0 ? pa_stream_get_timing_info(stream) : nullptr;
    // A failed query or a corrupt read index cannot give a usable position, so either is treated
    // as no answer.
    if (timing == nullptr || timing->read_index_corrupt != 0) {
      self.events_.NotAnswered(self.context_ != nullptr && pa_context_get_state(self.context_) == PA_CONTEXT_READY);
      return;
    }
    // A negative read index is clamped to zero before it is turned into frames.
    self.events_.Answered({FramesOf(static_cast<std::uint64_t>(std::max<std::int64_t>(0, timing->read_index))),
                           timing->sink_usec, timing->transport_usec, timing->playing != 0});
  });
}

std::span<float> PulseLink::BeginWrite(std::size_t frames) {
  void* data = nullptr;
  std::size_t bytes = frames * kFrameBytes;
  // pa_stream_begin_write may shrink bytes to the room the server has.
  if (stream_ == nullptr || pa_stream_begin_write(stream_, &data, &bytes) < 0 || data == nullptr) {
    return {};
  }
  // The span counts floats: the smaller of the granted and the requested frames, times the channel
  // count.
  return {static_cast<float*>(data), kMixChannels * std::min(FramesOf(bytes), std::uint64_t{frames})};
}

bool PulseLink::Write(std::span<float> piece, std::int64_t seek) {
  // seek is in frames and becomes a byte offset from the current write index.
  if (pa_stream_write(stream_, piece.data(), piece.size() * sizeof(float), nullptr,
                      seek * static_cast<std::int64_t>(kFrameBytes), PA_SEEK_RELATIVE) < 0) {
    // On refusal the begun buffer is given back, so the next BeginWrite starts afresh.
    pa_stream_cancel_write(stream_);
    return false;
  }
  return true;
}

void PulseLink::Say(const Note& note) const {
  // The line is built whole, written in one call and flushed, so it appears at once and in one
  // piece.
  const std::string line = std::string(kApplicationTitle) + ": " + TextOf(note, LastErrorOf(context_)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Each owner is let go of before it is torn down: tearing it down may call
// back, which then finds nothing left to drop.
void PulseLink::Drop() {
  // The stream is dropped before the connection it runs on.
  DropStream();
  DropContext();
}

void PulseLink::DropStream() {
  if (pa_stream* stream = std::exchange(stream_, nullptr)) {
    // With its callbacks cleared, disconnecting the stream reports no Lost to the owner. unref
    // then releases this link's reference.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_set_buffer_attr_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
}

void PulseLink::DropContext() {
  if (pa_context* context = std::exchange(context_, nullptr)) {
    // As with the stream, clearing the callback keeps disconnecting from raising Lost.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
}

}  // namespace ombrel
