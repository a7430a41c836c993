// The real module player: libopenmpt renders the modules, SDL2 audio plays them.
//
// Output: 48 kHz, stereo, 32-bit float, buffers of 1024 frames, rendered with
// libopenmpt's default interpolation and volume ramping. A stereo-linked peak
// limiter after the mixer keeps every sample within kOutputCeiling, so nothing
// is lost to clipping when SDL converts to the device's format; for modules
// that stay below the ceiling the output is libopenmpt's, sample for sample.
//
// Threads. All eight operations run on the GUI thread. The audio callback runs
// on SDL's audio thread and touches only the mixer: it takes cues from a
// one-slot mailbox (an atomic pointer exchange), renders the current module
// into a buffer allocated when the player was made, and publishes its progress
// through atomics. It never allocates, never touches a file, never takes a lock
// the GUI thread holds and never waits for the GUI thread.
//
// Hand-over of a module. Loading (file reading and parsing) happens on the GUI
// thread; the loaded modules belong to the GUI thread until MIDASclose.
// MIDASplayModule posts a cue naming the module; the callback takes it at the
// start of its next buffer, fades out what it plays (5 ms) and fades the new
// module in from its beginning, so a song change does not click. The callback
// only ever reads modules the GUI thread keeps alive until the next close.
//
// Close. MIDASclose posts a "silence" cue and waits (on the GUI thread, at most
// a few buffers) until the callback reports that it has faded to silence, then
// pauses the device, which guarantees the callback is no longer running, and
// only then frees the modules. A cue that the callback never took is simply
// taken back, so closing right after playing costs nothing. The audio device
// stays open and silent between a close and the next init, which makes song
// changes instant; it is closed when the player is destroyed.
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
enum class AudioOutput { kSdlDevice, kOffline };

class OpenMptPlayer final : public ModulePlayer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr int kBufferFrames = 1024;
  // The length of the fades at a song change and at the close.
  static constexpr int kRampFrames = kSampleRate / 200;
  static constexpr float kOutputCeiling = 0.98F;

  explicit OpenMptPlayer(AudioOutput output = AudioOutput::kSdlDevice);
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

  // True once the output has carried an audible sample since the last close.
  // Set by the audio callback; any thread may read it.
  bool SoundedSinceClose() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ombrel
