// The real module player: libopenmpt renders the modules, SDL2 audio plays them.
//
// Output: 48 kHz, stereo, 32-bit float, buffers of 10240 frames (213 ms),
// rendered with libopenmpt's default interpolation and volume ramping. On a
// sound server (PulseAudio, or PipeWire's PulseAudio server) SDL asks for one
// buffer of latency, which the server splits between its own buffer and the
// stream's queue: about 87 ms each. A server that takes its sound in blocks
// (as a null sink does) leaves less than the queue to bridge a stall, and
// only from this buffer size on did a program stopped for 50 ms at a time
// never leave a gap. The price is the song change: the new song is heard
// after the rest of the current buffer and the server's latency. A stereo-linked peak limiter after the mixer keeps
// every sample within kOutputCeiling, so nothing is lost to clipping when SDL
// converts to the device's format; for modules that stay below the ceiling the
// output is libopenmpt's, sample for sample. Each played module is rendered
// once on a low-priority thread to measure its peak; when it cannot reach the
// ceiling the limiter's per-sample work is skipped.
//
// Threads. All eight operations run on the GUI thread. The audio callback runs
// on SDL's audio thread and touches only the mixer: it takes cues from a
// one-slot mailbox (an atomic pointer exchange), renders the current module
// into SDL's buffer, and publishes its progress through lock-free atomics. It
// never allocates, never touches a file, never takes a lock and never waits.
// A watcher thread owned by the player looks at the device four times a
// second; the measuring threads read only their own copy of a module.
//
// Hand-over of a module. Loading (file reading and parsing) happens on the GUI
// thread. MIDASplayModule posts a cue naming the module; the callback takes it
// at the start of its next buffer, fades out what it plays (5 ms) and fades
// the new module in from its beginning, so a song change does not click.
//
// Close. MIDASclose never waits for the callback: it posts a "silence" cue
// and retires the modules. The callback fades to silence at its next buffer;
// nothing more of the song is rendered after that. A retired module is freed
// by a later operation once the callback has published that it no longer
// reads it (every cue carries a sequence number, and the callback publishes
// the oldest one whose module it may still touch). The device keeps running
// silently between songs. Destroying the player is the program's last close:
// it waits until the fade-out and two buffers of silence have gone to the
// device, and only then closes it, so the program ends in silence.
//
// A lost device. When the sound server goes away SDL goes on calling the
// callback at the device's pace, so the song goes on silently in time. The
// watcher opens a new device as soon as one can be opened again, and closes
// the lost one before the new one starts, so the mixer never has two
// renderers. MIDASinit also replaces a lost device, and fails with the
// audio-device message when none can be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "playback/module_player.h"

namespace ombrel {

// Where the rendered sound goes: to an SDL audio device (SDL_AUDIODRIVER picks
// the driver), or nowhere until the caller pulls it with RenderOffline. The
// offline output runs exactly the render step of the audio callback, so tests
// and benchmarks can hear minutes of playback in milliseconds.
enum class AudioOutput { SdlDevice, Offline };

class OpenMptPlayer final : public ModulePlayer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr int kBufferFrames = 10240;
  // The length of the fades at a song change and at the close.
  static constexpr int kRampFrames = kSampleRate / 200;
  static constexpr float kOutputCeiling = 0.98F;

  explicit OpenMptPlayer(AudioOutput output = AudioOutput::SdlDevice);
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

  // Offline output only: renders the next interleaved stereo frames, as the
  // audio callback would. Silence before background play has started.
  void RenderOffline(std::span<float> interleavedStereo);

  // True once a module played since the last close has been rendered
  // audibly (the fade-out of a closed song does not count). Set by the audio
  // callback; the GUI thread reads it.
  bool SoundedSinceClose() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ombrel
