// The real module player: libopenmpt renders the modules, the mixer
// (mixer.h) fades between them and keeps the output within the ceiling, and
// an output plays what the mixer renders (sound_output.h).
//
// Output: 48 kHz, stereo, 32-bit float, rendered with libopenmpt's default
// interpolation and volume ramping. A stereo-linked peak limiter after the
// mixer keeps every sample within kOutputCeiling, so nothing is lost to
// clipping when the output converts to the device's format; for modules that
// stay below the ceiling the output is libopenmpt's, sample for sample. Each
// played module is measured once on a low-priority thread (peak_measurer.h);
// when it cannot reach the ceiling the limiter's per-sample work is skipped.
//
// On Linux the output is our own stream on a PulseAudio server (PulseAudio
// itself or PipeWire's) whenever one answers: it keeps 600 ms queued on the
// server, so that a stall of the program leaves no gap, and rewrites that
// queue at a song change and at the close, so that both are heard at once
// (pulse_output.h). Everywhere else, Windows included, and whenever the user
// picks an SDL driver with SDL_AUDIODRIVER, it is SDL's audio, which hands
// over buffers of 213 ms and takes a cue at the start of the next
// (sdl_audio_output.h).
//
// Threads. All eight operations run on the GUI thread. The output's audio
// thread touches only the mixer: it takes cues from a one-slot mailbox (an
// atomic pointer exchange), renders the current module, and publishes its
// progress through lock-free atomics. It never allocates, never touches a
// file, never takes a lock of ours and never waits.
//
// Hand-over of a module. Loading (file reading and parsing) happens on the GUI
// thread. MIDASplayModule posts a cue naming the module and tells the output,
// without waiting for it; the mixer takes the cue, fades out what is queued
// to play (5 ms) and fades the new module in from its beginning, so a song
// change does not click.
//
// Close. MIDASclose never waits for the audio thread: it posts a "silence"
// cue and retires the modules. The mixer fades to silence when it takes the
// cue; nothing more of the song is rendered after that. A retired module is
// freed by a later operation once the mixer has published that it no longer
// reads it (every cue carries a sequence number, and the mixer publishes the
// oldest one whose module it may still touch). The output keeps running
// silently between songs. Destroying the player is the program's last close:
// it returns once the output has played the fade-out (on a PulseAudio server
// once the listener has heard it, as long as the sink needs; through SDL
// after the buffers it had handed over and two of silence), and then closes
// it.
//
// A lost output. An output that loses its device or server keeps the song in
// time and finds a new one on its own thread, without a message. MIDASinit
// never waits on a sound server, and a lost one is no failure: a song started
// meanwhile keeps time and is heard from its place once a server is back.
// MIDASinit fails with the audio-device message only when no output at all
// can be opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "playback/mix_format.h"
#include "playback/module_player.h"
#include "playback/sdl_audio_output.h"

namespace ombrel {

// Where the rendered sound goes: to the sound system, or nowhere until the
// caller pulls it with RenderOffline. The offline outputs run exactly the
// render step of the audio thread, so tests and benchmarks can hear minutes
// of playback in milliseconds. Offline, a close renders its fade-out at once,
// as an output that hands its buffers over plays it; OfflineQueue renders
// nothing by itself, as an output that queues sound ahead: its caller takes
// back what it had queued (RewindOffline) when a song starts or stops, and
// renders on.
enum class AudioOutput { Device, Offline, OfflineQueue };

class OpenMptPlayer final : public ModulePlayer {
 public:
  static constexpr int kSampleRate = kMixRate;
  static constexpr int kChannels = kMixChannels;
  // The SDL output's buffer, and the unit of the offline close's rendering.
  static constexpr int kBufferFrames = kSdlBufferFrames;
  // The length of the fades at a song change and at the close.
  static constexpr int kRampFrames = ombrel::kRampFrames;
  static constexpr float kOutputCeiling = ombrel::kOutputCeiling;

  explicit OpenMptPlayer(AudioOutput output = AudioOutput::Device);
  ~OpenMptPlayer();
  OpenMptPlayer(const OpenMptPlayer&) = delete;
  OpenMptPlayer& operator=(const OpenMptPlayer&) = delete;

  bool MIDASstartup() override;
  bool MIDASinit() override;
  bool MIDASstartBackgroundPlay(std::uint32_t unused) override;
  ModuleHandle MIDASloadModule(const char* path) override;
  PlayHandle MIDASplayModule(ModuleHandle module, int loop) override;
  bool MIDASclose() override;
  PlayerErrorNumber MIDASgetLastError() override;
  const char* MIDASgetErrorMessage(PlayerErrorNumber code) override;

  // Offline outputs only: renders the next interleaved stereo frames, as the
  // audio thread would. Silence until background play has first started.
  void RenderOffline(std::span<float> interleavedStereo);

  // Offline outputs only: takes back the last `frames` frames rendered, as an
  // output that rewrites its queue does; the next render begins with them
  // again, or with a fade-out of them into the change posted since.
  void RewindOffline(std::size_t frames);

  // True once a module played since the last close has been rendered
  // audibly (the fade-out of a closed song does not count). Set by the audio
  // thread; the GUI thread reads it.
  bool SoundedSinceClose() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ombrel
