#include "playback/openmpt_player.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "playback/player_errors.h"
#include "playback/song_files.h"
#include "playback/module_checks.h"

namespace ombrel {
namespace {

// A request from the GUI thread to the audio callback: fade over to `module`,
// or to silence when it is null. Cues live on the GUI side until the next close.
struct Cue {
  openmpt::module* module = nullptr;
  std::uint64_t sequence = 0;
};

// What the callback last reported: the sequence number of the newest cue it
// has taken, and whether it has nothing to play and nothing left to fade.
struct Progress {
  std::uint64_t sequence = 0;
  bool quiet = true;

  std::uint64_t Packed() const { return (sequence << 1U) | (quiet ? 1U : 0U); }
  static Progress Unpack(std::uint64_t packed) { return {packed >> 1U, (packed & 1U) != 0}; }
};

// A sample above this (about -80 dBFS) counts as audible.
constexpr float kAudibleLevel = 1.0e-4F;

// Keeps the output within the ceiling without clipping: the gain drops at once
// to what the loudest channel of a frame allows and recovers with a 50 ms time
// constant. Both channels share the gain, so the stereo image holds.
class PeakLimiter {
 public:
  void Process(float* frame) {
    const float peak = std::max(std::abs(frame[0]), std::abs(frame[1]));
    if (peak * gain_ > OpenMptPlayer::kOutputCeiling) {
      gain_ = OpenMptPlayer::kOutputCeiling / peak;
    }
    // The clamp only catches the rounding of the division above.
    frame[0] =
        std::clamp(frame[0] * gain_, -OpenMptPlayer::kOutputCeiling, OpenMptPlayer::kOutputCeiling);
    frame[1] =
        std::clamp(frame[1] * gain_, -OpenMptPlayer::kOutputCeiling, OpenMptPlayer::kOutputCeiling);
    gain_ += (1.0F - gain_) * kRecovery;
  }

  void Reset() { gain_ = 1.0F; }

 private:
  static constexpr float kRecovery = 1.0F / (0.050F * OpenMptPlayer::kSampleRate);
  float gain_ = 1.0F;
};

// The render step of the audio callback and the state only it touches. The
// mailbox and the published progress are the only fields both threads use.
class Mixer {
 public:
  // GUI thread: puts `cue` in the mailbox and returns the cue it replaces,
  // which the callback has then never seen (null when it took it, or when
  // there was none).
  Cue* Post(Cue* cue) { return mailbox_.exchange(cue, std::memory_order_acq_rel); }

  Progress ReadProgress() const {
    return Progress::Unpack(progress_.load(std::memory_order_acquire));
  }

  bool Sounded() const { return sounded_.load(std::memory_order_acquire); }

  // GUI thread, only while the callback cannot run (device paused or offline).
  void Reset(std::uint64_t sequence) {
    mailbox_.store(nullptr, std::memory_order_relaxed);
    current_ = nullptr;
    target_ = nullptr;
    gain_ = 0.0F;
    taken_ = sequence;
    limiter_.Reset();
    progress_.store(Progress{sequence, true}.Packed(), std::memory_order_release);
    sounded_.store(false, std::memory_order_release);
  }

  // Audio thread: fills `frames` interleaved stereo frames.
  void Render(float* out, std::size_t frames) noexcept {
    if (Cue* cue = mailbox_.exchange(nullptr, std::memory_order_acq_rel)) {
      target_ = cue->module;
      taken_ = cue->sequence;
    }
    bool audible = false;
    std::size_t done = 0;
    while (done < frames) {
      if (current_ != target_ && (gain_ <= 0.0F || current_ == nullptr)) {
        current_ = target_;
        gain_ = 0.0F;
      }
      const bool fadingOut = current_ != target_;
      std::size_t count = frames - done;
      if (fadingOut) {
        count = std::min(count, static_cast<std::size_t>(std::ceil(gain_ / kRampStep)));
      }
      float* chunk = out + 2 * done;
      RenderCurrent(chunk, count);
      for (std::size_t frame = 0; frame < count; ++frame) {
        gain_ = fadingOut ? std::max(0.0F, gain_ - kRampStep) : std::min(1.0F, gain_ + kRampStep);
        float* sample = chunk + 2 * frame;
        sample[0] *= gain_;
        sample[1] *= gain_;
        limiter_.Process(sample);
        audible =
            audible || std::abs(sample[0]) > kAudibleLevel || std::abs(sample[1]) > kAudibleLevel;
      }
      done += count;
    }
    if (audible) {
      sounded_.store(true, std::memory_order_release);
    }
    const bool quiet = current_ == nullptr && target_ == nullptr;
    progress_.store(Progress{taken_, quiet}.Packed(), std::memory_order_release);
  }

 private:
  static constexpr float kRampStep = 1.0F / OpenMptPlayer::kRampFrames;

  void RenderCurrent(float* out, std::size_t frames) noexcept {
    std::size_t rendered = 0;
    if (current_ != nullptr) {
      try {
        rendered = current_->read_interleaved_stereo(OpenMptPlayer::kSampleRate, frames, out);
      } catch (...) {
        // A module that cannot render any more falls silent rather than
        // taking the audio thread down with it.
        current_ = nullptr;
        target_ = nullptr;
      }
    }
    std::fill(out + 2 * rendered, out + 2 * frames, 0.0F);
  }

  std::atomic<Cue*> mailbox_{nullptr};
  std::atomic<std::uint64_t> progress_{Progress{}.Packed()};
  std::atomic<bool> sounded_{false};

  // Audio thread only (and Reset while the callback cannot run).
  openmpt::module* current_ = nullptr;
  openmpt::module* target_ = nullptr;
  float gain_ = 0.0F;
  std::uint64_t taken_ = 0;
  PeakLimiter limiter_;
};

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

// One open SDL audio device whose callback renders through a mixer. It opens
// paused; SDL converts our float format to whatever the device takes.
class SdlAudioDevice {
 public:
  // Null when no device could be opened (SDL_GetError says why).
  static std::unique_ptr<SdlAudioDevice> Open(Mixer& mixer) {
    SDL_AudioSpec wanted{};
    wanted.freq = OpenMptPlayer::kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = OpenMptPlayer::kChannels;
    wanted.samples = OpenMptPlayer::kBufferFrames;
    wanted.callback = &SdlAudioDevice::Callback;
    wanted.userdata = &mixer;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) {
      return nullptr;
    }
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(id));
  }

  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
  ~SdlAudioDevice() { SDL_CloseAudioDevice(id_); }

  void Resume() { SDL_PauseAudioDevice(id_, 0); }

  // After this returns the callback is not running and will not run again
  // until Resume: the lock waits for a callback in progress to finish.
  void Pause() {
    SDL_PauseAudioDevice(id_, 1);
    SDL_LockAudioDevice(id_);
    SDL_UnlockAudioDevice(id_);
  }

  // True when the device has gone away (unplugged, or the server died).
  bool Lost() const { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }

 private:
  explicit SdlAudioDevice(SDL_AudioDeviceID id) : id_(id) {}

  static void SDLCALL Callback(void* userdata, Uint8* stream, int bytes) {
    const auto frames =
        static_cast<std::size_t>(bytes) / (sizeof(float) * OpenMptPlayer::kChannels);
    static_cast<Mixer*>(userdata)->Render(reinterpret_cast<float*>(stream), frames);
  }

  SDL_AudioDeviceID id_;
};

// One loaded module and, once played, its play handle and the cue that handed
// it to the callback.
struct LoadedModule {
  ModuleHandle handle = 0;
  // libopenmpt writes its loading remarks to a stream it keeps for the life of
  // the module. They are not for the user, so each module gets a stream that
  // discards them (one per module, as the audio thread may log while rendering).
  std::ostream remarks{nullptr};
  std::unique_ptr<openmpt::module> module;
  PlayHandle playHandle = 0;
  Cue cue;
};

std::string NameOf(const std::filesystem::path& path) { return path.native(); }

}  // namespace

class OpenMptPlayer::Impl {
 public:
  explicit Impl(AudioOutput output) : output_(output) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // A player destroyed while a song plays fades it out like a close would,
  // rather than cutting it off with a click.
  ~Impl() { Close(); }

  bool Init() {
    if (ready_) {
      return true;
    }
    if (output_ == AudioOutput::kSdlDevice) {
      if (!audioSystem_) {
        audioSystem_ = SdlAudioSubsystem::Start();
        if (!audioSystem_) {
          return Fail(DescribeFailure(PlayerError::kAudioSystemUnavailable, {}, SDL_GetError()));
        }
      }
      if (device_ && device_->Lost()) {
        device_.reset();
      }
      if (!device_) {
        device_ = SdlAudioDevice::Open(mixer_);
        if (!device_) {
          return Fail(DescribeFailure(PlayerError::kNoAudioDevice, {}, SDL_GetError()));
        }
      }
    }
    ready_ = true;
    return true;
  }

  bool StartBackgroundPlay() {
    if (!ready_) {
      return Fail(DescribeFailure(PlayerError::kNotStarted, {}, "start playing"));
    }
    if (device_) {
      device_->Resume();
    }
    backgroundPlay_ = true;
    return true;
  }

  ModuleHandle Load(const char* windowsPath) {
    if (!ready_) {
      Fail(DescribeFailure(PlayerError::kNotStarted, {}, "load a song"));
      return 0;
    }
    const auto path = MapSongPath(windowsPath != nullptr ? windowsPath : "");
    auto contents = ReadSongFile(path);
    if (auto* failure = std::get_if<PlayerFailure>(&contents)) {
      Fail(std::move(*failure));
      return 0;
    }
    const auto& bytes = std::get<std::vector<std::byte>>(contents);
    if (auto truncation = FindTruncation(bytes)) {
      Fail(DescribeFailure(PlayerError::kModuleDamaged, NameOf(path), *truncation));
      return 0;
    }
    // Given the whole file, a probe that still wants more data means the file
    // is too short to be any module libopenmpt knows.
    if (openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, bytes.data(),
                                   bytes.size(),
                                   bytes.size()) != openmpt::probe_file_header_result_success) {
      Fail(DescribeFailure(PlayerError::kNotAModule, NameOf(path)));
      return 0;
    }
    auto loaded = std::make_unique<LoadedModule>();
    try {
      // The sub-song scan works out every song's length, which nothing here
      // needs, and a damaged file can keep it busy for many seconds.
      loaded->module = std::make_unique<openmpt::module>(
          bytes.data(), bytes.size(), loaded->remarks,
          std::map<std::string, std::string>{{"load.skip_subsongs_init", "1"}});
    } catch (const std::bad_alloc&) {
      Fail(DescribeFailure(PlayerError::kModuleDamaged, NameOf(path), "out of memory"));
      return 0;
    } catch (const std::exception& error) {
      Fail(DescribeFailure(PlayerError::kModuleDamaged, NameOf(path), ReasonFrom(error)));
      return 0;
    }
    if (auto damage = FindDamageInLoadMessages(loaded->module->get_metadata("warnings"))) {
      Fail(DescribeFailure(PlayerError::kModuleDamaged, NameOf(path), *damage));
      return 0;
    }
    loaded->handle = NextHandle();
    modules_.push_back(std::move(loaded));
    return modules_.back()->handle;
  }

  PlayHandle Play(ModuleHandle handle, int loop) {
    if (!ready_) {
      Fail(DescribeFailure(PlayerError::kNotStarted, {}, "play a song"));
      return 0;
    }
    const auto found = std::ranges::find(modules_, handle, &LoadedModule::handle);
    if (handle == 0 || found == modules_.end()) {
      Fail(DescribeFailure(PlayerError::kUnknownModule, {}, std::to_string(handle)));
      return 0;
    }
    LoadedModule& loaded = **found;
    if (loaded.playHandle != 0) {
      Fail(DescribeFailure(PlayerError::kModuleAlreadyPlaying));
      return 0;
    }
    // The callback has never seen this module, so it is still ours to set up.
    loaded.module->set_repeat_count(loop != 0 ? -1 : 0);
    loaded.cue = Cue{loaded.module.get(), ++sequence_};
    Post(&loaded.cue);
    loaded.playHandle = NextHandle();
    return loaded.playHandle;
  }

  bool Close() {
    if (device_ && backgroundPlay_) {
      FadeOutAndPause();
    }
    mixer_.Reset(sequence_);
    lastPosted_ = nullptr;
    cueTaken_ = false;
    modules_.clear();
    ready_ = false;
    backgroundPlay_ = false;
    return true;
  }

  PlayerErrorNumber LastError() const { return static_cast<PlayerErrorNumber>(lastFailure_.code); }

  const char* ErrorMessage(PlayerErrorNumber code) const {
    if (code != 0 && code == LastError()) {
      return lastFailure_.text.c_str();
    }
    return PlayerErrorSummary(code);
  }

  void RenderOffline(std::span<float> interleaved) {
    assert(output_ == AudioOutput::kOffline &&
           "RenderOffline would race the audio callback of a device output");
    if (!backgroundPlay_) {
      std::ranges::fill(interleaved, 0.0F);
      return;
    }
    mixer_.Render(interleaved.data(), interleaved.size() / kChannels);
  }

  bool Sounded() const { return mixer_.Sounded(); }

 private:
  // How long the close waits for the callback to fade out: far more than the
  // few buffers it needs, so it only runs out when the device has stopped.
  static constexpr auto kFadeOutTimeout = std::chrono::milliseconds(500);

  bool Fail(PlayerFailure failure) {
    lastFailure_ = std::move(failure);
    return false;
  }

  static std::string ReasonFrom(const std::exception& error) {
    std::string reason = error.what();
    return reason.empty() ? std::string("libopenmpt gave no reason") : "libopenmpt: " + reason;
  }

  ModuleHandle NextHandle() {
    if (++handles_ == 0) {
      ++handles_;
    }
    return handles_;
  }

  // Every exchange of the mailbox hands back either our previous cue, which
  // the callback then never saw, or nothing, when it took it. So the GUI
  // thread knows without asking whether the callback may be making sound.
  void Post(Cue* cue) {
    if (mixer_.Post(cue) == nullptr && lastPosted_ != nullptr) {
      cueTaken_ = true;
    }
    lastPosted_ = cue;
  }

  void FadeOutAndPause() {
    silence_ = Cue{nullptr, ++sequence_};
    Post(&silence_);
    if (cueTaken_) {
      const auto deadline = std::chrono::steady_clock::now() + kFadeOutTimeout;
      while (std::chrono::steady_clock::now() < deadline) {
        const Progress progress = mixer_.ReadProgress();
        if (progress.sequence == silence_.sequence && progress.quiet) {
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    device_->Pause();
  }

  AudioOutput output_;
  // Declared in the order of their lifetimes: the device goes first, so the
  // callback has stopped before the modules it reads and the mixer are freed.
  Mixer mixer_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
  Cue silence_;
  Cue* lastPosted_ = nullptr;
  bool cueTaken_ = false;
  std::uint64_t sequence_ = 0;
  std::uint32_t handles_ = 0;
  bool ready_ = false;
  bool backgroundPlay_ = false;
  PlayerFailure lastFailure_;
  std::unique_ptr<SdlAudioSubsystem> audioSystem_;
  std::unique_ptr<SdlAudioDevice> device_;
};

OpenMptPlayer::OpenMptPlayer(AudioOutput output) : impl_(std::make_unique<Impl>(output)) {}

OpenMptPlayer::~OpenMptPlayer() = default;

bool OpenMptPlayer::MIDASstartup() { return true; }

bool OpenMptPlayer::MIDASinit() { return impl_->Init(); }

bool OpenMptPlayer::MIDASstartBackgroundPlay(std::uint32_t) { return impl_->StartBackgroundPlay(); }

ModuleHandle OpenMptPlayer::MIDASloadModule(const char* path) { return impl_->Load(path); }

PlayHandle OpenMptPlayer::MIDASplayModule(ModuleHandle module, int loop) {
  return impl_->Play(module, loop);
}

bool OpenMptPlayer::MIDASclose() { return impl_->Close(); }

PlayerErrorNumber OpenMptPlayer::MIDASgetLastError() { return impl_->LastError(); }

const char* OpenMptPlayer::MIDASgetErrorMessage(PlayerErrorNumber code) {
  return impl_->ErrorMessage(code);
}

void OpenMptPlayer::RenderOffline(std::span<float> interleavedStereo) {
  impl_->RenderOffline(interleavedStereo);
}

bool OpenMptPlayer::SoundedSinceClose() const { return impl_->Sounded(); }

}  // namespace ombrel
