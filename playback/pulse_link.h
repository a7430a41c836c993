// The PulseAudio output's link to its server: the connection (libpulse's
// context) and the one playback stream on it, from their making to their
// end, made anew after each loss; the server's callbacks turned into
// LinkEvents; the stream's writes and position queries; and the notes on
// stderr, in the server's words for what went wrong. It decides nothing:
// what to make, drop, ask or write, and when, is queue_machine.h's.
//
// Everything here runs on the loop's thread, or under its lock.
#pragma once

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "playback/pulse_loop.h"
#include "playback/queue_machine.h"

namespace ombrel {

// What the server said of its position.
struct TimingAnswer {
  std::uint64_t read = 0;
  std::uint64_t sinkUsec = 0;
  std::uint64_t transportUsec = 0;
  bool playing = false;
};

// What the link hears, on the loop's thread.
class LinkEvents {
 public:
  virtual void StreamReady(const Grant& grant) = 0;
  // The connection or the stream failed.
  virtual void Lost() = 0;
  virtual void Moved(const Grant& grant) = 0;
  virtual void AttributesChanged(const Grant& grant) = 0;
  virtual void Writable(std::size_t frames) = 0;
  virtual void Answered(const TimingAnswer& answer) = 0;
  // A position query failed; `connected` while the connection still stands.
  virtual void NotAnswered(bool connected) = 0;

 protected:
  ~LinkEvents() = default;
};

class PulseLink {
 public:
  // The stream plays the mixer's format, with the queue and the sink
  // latency `settings` ask for.
  PulseLink(const ThreadedLoop& loop, LinkEvents& events, const QueueSettings& settings);
  PulseLink(const PulseLink&) = delete;
  PulseLink& operator=(const PulseLink&) = delete;
  ~PulseLink() { Drop(); }

  // Makes a connection to the server the environment names (PULSE_SERVER,
  // or the user's own) and, once it is up, the stream. A server that is not
  // running is not started for us. The outcome comes as StreamReady or Lost.
  void Connect();
  // Lets go of the stream and the connection; nothing more is heard of
  // them.
  void Drop();

  // Asks the server where it reads; the answer comes as Answered or
  // NotAnswered.
  void AskTiming();

  // Room on the server for up to `frames` frames; empty when it gives none.
  std::span<float> BeginWrite(std::size_t frames);
  // Writes `piece`, taken from BeginWrite and filled, `seek` frames from
  // the write index; false when the server refuses it (the room is given
  // back).
  bool Write(std::span<float> piece, std::int64_t seek);

  // One line on stderr: something happened to the server that the output
  // mends by itself.
  void Say(const Note& note) const;

 private:
  static void OnContextState(pa_context* context, void* userdata);
  static void OnStreamState(pa_stream* stream, void* userdata);
  static void OnWritable(pa_stream* stream, std::size_t bytes, void* userdata);
  static void OnMoved(pa_stream* stream, void* userdata);
  static void OnAttributes(pa_stream* stream, void* userdata);
  static void OnTiming(pa_stream* stream, int success, void* userdata);

  void MakeStream();
  Grant GrantOf(pa_stream* stream) const;
  void DropStream();
  void DropContext();

  const ThreadedLoop& loop_;
  LinkEvents& events_;
  QueueSettings settings_;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

}  // namespace ombrel
