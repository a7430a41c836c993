#include "playback/sdl_audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace ombrel {
namespace {

// SDL's audio subsystem, initialised for as long as this object lives. SDL
// counts the initialisations, so the GUI's own SDL set-up may coexist with it.
class SdlAudioSubsystem {
 public:
  // Null when SDL could not start its audio (SDL_GetError says why).
  static std::unique_ptr<SdlAudioSubsystem> Start() {
    // The program handles SIGINT, SIGTERM and SIGHUP itself; the audio
    // subsystem brings up SDL's events, which would otherwise take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return nullptr;
    }
    return std::unique_ptr<SdlAudioSubsystem>(new SdlAudioSubsystem);
  }

  SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
  SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
  ~SdlAudioSubsystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

 private:
  SdlAudioSubsystem() = default;
};

// One open SDL audio device whose callback renders through a mixer, until it
// is retired. It opens paused: SDL then runs no callback; SDL converts our
// float format to whatever the device takes.
class SdlAudioDevice {
 public:
  // Null when no device could be opened (SDL_GetError says why).
  static std::unique_ptr<SdlAudioDevice> Open(Mixer& mixer) {
    auto feed = std::make_unique<Feed>(mixer);
    SDL_AudioSpec wanted{};
    wanted.freq = kMixRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kMixChannels;
    wanted.samples = kSdlBufferFrames;
    wanted.callback = &SdlAudioDevice::Callback;
    wanted.userdata = feed.get();
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) {
      return nullptr;
    }
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(id, std::move(feed)));
  }

  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
  // Closing waits for a callback in progress and stops the audio thread.
  ~SdlAudioDevice() { SDL_CloseAudioDevice(id_); }

  void Resume() { SDL_PauseAudioDevice(id_, 0); }

  // True when the device has gone away (unplugged, or the server died). SDL
  // goes on calling the callback at the device's pace, into nowhere, so the
  // song goes on silently in time.
  bool Lost() const { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }

  // The device renders through the mixer no more: once this returns (SDL's
  // lock of the device waits for a callback in progress), another device
  // may take the mixer over at once, while this one is closed at leisure.
  void Retire() {
    SDL_LockAudioDevice(id_);
    feed_->mixer = nullptr;
    SDL_UnlockAudioDevice(id_);
  }

 private:
  // What the callback renders through; the mixer is let go at the
  // device's retirement.
  struct Feed {
    explicit Feed(Mixer& to) : mixer(&to) {}
    Mixer* mixer;
  };

  SdlAudioDevice(SDL_AudioDeviceID id, std::unique_ptr<Feed> feed) : id_(id), feed_(std::move(feed)) {}

  static void SDLCALL Callback(void* userdata, Uint8* stream, int bytes) {
    const auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * kMixChannels);
    if (Mixer* mixer = static_cast<Feed*>(userdata)->mixer) {
      mixer->Render(reinterpret_cast<float*>(stream), frames);
    } else {
      std::fill_n(reinterpret_cast<float*>(stream), kMixChannels * frames, 0.0F);
    }
  }

  SDL_AudioDeviceID id_;
  std::unique_ptr<Feed> feed_;
};

// SDL's audio with one device, and the watcher that replaces a lost device.
// `mutex_` guards the device pointer and the running flag; it is held only
// for a moment (at most, while a lost device finishes a callback), never
// while a device opens or closes, so the GUI thread never waits on a sound
// server for it.
class SdlAudioOutput final : public SoundOutput {
 public:
  SdlAudioOutput(Mixer& mixer, std::unique_ptr<SdlAudioSubsystem> system, std::unique_ptr<SdlAudioDevice> device)
      : mixer_(mixer), system_(std::move(system)), device_(std::move(device)) {
    watcher_ = std::jthread([this](const std::stop_token& stop) { Watch(stop); });
  }
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
  // The watcher is stopped and joined first, before the device and SDL's
  // audio go.
  ~SdlAudioOutput() override {
    watcher_.request_stop();
    watcher_.join();
  }

  // A lost device is no failure: SDL goes on calling it at its pace, into
  // nowhere, so a song started meanwhile keeps its clock, and the watcher's
  // new device takes it up from its place. Only an output that could open
  // no device at all fails, as it opens.
  std::optional<PlayerFailure> Check() override { return std::nullopt; }

  void Run() override {
    const std::scoped_lock lock(mutex_);
    running_ = true;
    device_->Resume();
  }

  // SDL has handed over what it rendered: a cue waits for the next buffer.
  void CuePosted() override {}

  // The fade-out is rendered at the start of the next buffer; two buffers
  // of silence after it, the fade has left the device's queue.
  void PlayOut(std::uint64_t sequence) override {
    {
      const std::scoped_lock lock(mutex_);
      if (!running_) {
        return;
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + kPlayOutTimeout;
    std::optional<std::uint64_t> quietAt;
    while (std::chrono::steady_clock::now() < deadline) {
      const Progress progress = mixer_.ReadProgress();
      if (!quietAt && progress.sequence == sequence && progress.quiet) {
        quietAt = mixer_.Renders();
      }
      if (quietAt && mixer_.Renders() >= *quietAt + kSilentBuffersBeforeClosing) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  // How often the watcher looks for a lost device. A returning server is
  // heard again within this time and the time it takes to connect.
  static constexpr auto kWatchInterval = std::chrono::milliseconds(250);
  // How long the last close waits for its silence to be heard: far more than
  // the few buffers it needs, so it only runs out when the device is stuck.
  static constexpr auto kPlayOutTimeout = std::chrono::seconds(1);
  static constexpr std::uint64_t kSilentBuffersBeforeClosing = 2;

  void Watch(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, stop, kWatchInterval, [] { return false; }) && !stop.stop_requested()) {
      lock.unlock();
      LookAfterTheDevice();
      lock.lock();
    }
  }

  // One look at the device, the watcher's whole decision: a lost device is
  // replaced by a new one, and until one opens the lost device's callback
  // keeps the song's clock. Called without the lock.
  void LookAfterTheDevice() {
    bool lost = false;
    {
      const std::scoped_lock lock(mutex_);
      lost = device_->Lost();
    }
    if (lost) {
      Replace();
    }
  }

  // Opens a new device and only then lets go of the lost one, so a failed
  // attempt leaves the lost device's callback keeping the song in time. The
  // lost device is retired before the new one plays, as the mixer has one
  // renderer at a time, and the new one plays at once, with nothing queued
  // ahead of the song but what SDL may have put there while it was paused.
  // The lost device is closed last, without the lock.
  void Replace() {
    auto fresh = SdlAudioDevice::Open(mixer_);
    if (!fresh) {
      return;
    }
    {
      const std::scoped_lock lock(mutex_);
      device_->Retire();
      std::swap(device_, fresh);
      if (running_) {
        device_->Resume();
      }
    }
    fresh.reset();
  }

  Mixer& mixer_;
  std::unique_ptr<SdlAudioSubsystem> system_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::unique_ptr<SdlAudioDevice> device_;
  bool running_ = false;
  std::jthread watcher_;
};

}  // namespace

std::variant<std::unique_ptr<SoundOutput>, PlayerFailure> OpenSdlAudioOutput(Mixer& mixer) {
  auto system = SdlAudioSubsystem::Start();
  if (!system) {
    return DescribeFailure(PlayerError::AudioSystemUnavailable, {}, SDL_GetError());
  }
  auto device = SdlAudioDevice::Open(mixer);
  if (!device) {
    return DescribeFailure(PlayerError::NoAudioDevice, {}, SDL_GetError());
  }
  return std::make_unique<SdlAudioOutput>(mixer, std::move(system), std::move(device));
}

}  // namespace ombrel
