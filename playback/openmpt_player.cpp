#include "playback/openmpt_player.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "playback/module_checks.h"
#include "playback/player_errors.h"
#include "playback/song_files.h"
#include "playback/thread_priority.h"

namespace ombrel {
namespace {

// A request from the GUI thread to the audio callback: fade over to `module`,
// or to silence when it is null. `cannotClip` turns true once the module's
// whole output has been measured and stays below the ceiling.
struct Cue {
  openmpt::module* module = nullptr;
  const std::atomic<bool>* cannotClip = nullptr;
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

// The callback may neither wait nor lock, so every value the threads share
// must be a plain atomic that the processor exchanges without a hidden lock.
static_assert(std::atomic<Cue*>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// A sample above this (about -80 dBFS) counts as audible.
constexpr float kAudibleLevel = 1.0e-4F;

// A module whose measured peak stays this far below the ceiling needs no
// limiter; the margin covers anything the measurement could miss.
constexpr float kNoLimiterBelow = 0.95F * OpenMptPlayer::kOutputCeiling;

// The measurement renders the song's first pass, but never more than this
// much music. A loop played again sounds as the first pass did; the margin
// above covers notes that ring on across the jump back.
constexpr int kMaxMeasuredSeconds = 600;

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
    frame[0] = std::clamp(frame[0] * gain_, -OpenMptPlayer::kOutputCeiling, OpenMptPlayer::kOutputCeiling);
    frame[1] = std::clamp(frame[1] * gain_, -OpenMptPlayer::kOutputCeiling, OpenMptPlayer::kOutputCeiling);
    gain_ += (1.0F - gain_) * kRecovery;
    // The recovery only approaches 1; close enough, it is 1, so that an idle
    // limiter can be recognised and skipped.
    if (gain_ > kIdleGain) {
      gain_ = 1.0F;
    }
  }

  // True when the limiter is not reducing the gain: for output known to stay
  // below the ceiling it then changes nothing.
  bool Idle() const { return gain_ == 1.0F; }

  void Reset() { gain_ = 1.0F; }

 private:
  static constexpr float kRecovery = 1.0F / (0.050F * OpenMptPlayer::kSampleRate);
  static constexpr float kIdleGain = 0.99999F;
  float gain_ = 1.0F;
};

// The render step of the audio callback and the state only it touches. The
// mailbox and the published progress are the only fields both threads use.
class Mixer {
 public:
  // GUI thread: puts `cue` in the mailbox. The cue it replaces, if any, the
  // callback has never seen.
  void Post(Cue* cue) { mailbox_.exchange(cue, std::memory_order_acq_rel); }

  Progress ReadProgress() const { return Progress::Unpack(progress_.load(std::memory_order_acquire)); }

  // Modules whose cues are older than this sequence number are no longer
  // read by the callback and may be freed.
  std::uint64_t InUseFrom() const { return inUseFrom_.load(std::memory_order_acquire); }

  // The newest cue sequence whose module has been heard.
  std::uint64_t AudibleSequence() const { return audible_.load(std::memory_order_acquire); }

  // How many times the render step has run.
  std::uint64_t Renders() const { return renders_.load(std::memory_order_acquire); }

  // Audio thread (or the offline caller): fills `frames` interleaved stereo frames.
  void Render(float* out, std::size_t frames) noexcept {
    if (Cue* cue = mailbox_.exchange(nullptr, std::memory_order_acq_rel)) {
      target_ = cue->module;
      targetCannotClip_ = cue->cannotClip;
      taken_ = cue->sequence;
    }
    std::size_t done = 0;
    while (done < frames) {
      if (current_ != target_ && (gain_ <= 0.0F || current_ == nullptr)) {
        current_ = target_;
        currentCannotClip_ = targetCannotClip_;
        currentSequence_ = taken_;
        gain_ = 0.0F;
      }
      if (current_ == nullptr && target_ == nullptr) {
        currentSequence_ = taken_;
      }
      const bool fadingOut = current_ != target_;
      std::size_t count = frames - done;
      if (fadingOut) {
        count = std::min(count, static_cast<std::size_t>(std::ceil(gain_ / kRampStep)));
      }
      float* chunk = out + 2 * done;
      RenderCurrent(chunk, count);
      if (fadingOut || gain_ < 1.0F) {
        Ramp(chunk, count, fadingOut);
      }
      if (!limiter_.Idle() || !CannotClip()) {
        for (std::size_t frame = 0; frame < count; ++frame) {
          limiter_.Process(chunk + 2 * frame);
        }
      }
      if (current_ != nullptr && currentSequence_ > audibleSequence_ && Audible(chunk, count)) {
        audibleSequence_ = currentSequence_;
      }
      done += count;
    }
    audible_.store(audibleSequence_, std::memory_order_release);
    inUseFrom_.store(currentSequence_, std::memory_order_release);
    const bool quiet = current_ == nullptr && target_ == nullptr;
    progress_.store(Progress{taken_, quiet}.Packed(), std::memory_order_release);
    renders_.fetch_add(1, std::memory_order_acq_rel);
  }

 private:
  static constexpr float kRampStep = 1.0F / OpenMptPlayer::kRampFrames;

  bool CannotClip() const {
    return currentCannotClip_ != nullptr && currentCannotClip_->load(std::memory_order_acquire);
  }

  void Ramp(float* chunk, std::size_t count, bool fadingOut) {
    for (std::size_t frame = 0; frame < count; ++frame) {
      gain_ = fadingOut ? std::max(0.0F, gain_ - kRampStep) : std::min(1.0F, gain_ + kRampStep);
      chunk[2 * frame] *= gain_;
      chunk[2 * frame + 1] *= gain_;
    }
  }

  static bool Audible(const float* chunk, std::size_t count) {
    float peak = 0.0F;
    for (std::size_t i = 0; i < 2 * count; ++i) {
      peak = std::max(peak, std::abs(chunk[i]));
    }
    return peak > kAudibleLevel;
  }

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
  std::atomic<std::uint64_t> inUseFrom_{0};
  std::atomic<std::uint64_t> audible_{0};
  std::atomic<std::uint64_t> renders_{0};

  // Audio thread only.
  openmpt::module* current_ = nullptr;
  openmpt::module* target_ = nullptr;
  const std::atomic<bool>* currentCannotClip_ = nullptr;
  const std::atomic<bool>* targetCannotClip_ = nullptr;
  float gain_ = 0.0F;
  std::uint64_t taken_ = 0;
  std::uint64_t currentSequence_ = 0;
  std::uint64_t audibleSequence_ = 0;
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
// paused: SDL then runs no callback; SDL converts our float format to
// whatever the device takes.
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
  // Closing waits for a callback in progress and stops the audio thread.
  ~SdlAudioDevice() { SDL_CloseAudioDevice(id_); }

  void Resume() { SDL_PauseAudioDevice(id_, 0); }

  // True when the device has gone away (unplugged, or the server died). SDL
  // goes on calling the callback at the device's pace, into nowhere.
  bool Lost() const { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }

 private:
  explicit SdlAudioDevice(SDL_AudioDeviceID id) : id_(id) {}

  static void SDLCALL Callback(void* userdata, Uint8* stream, int bytes) {
    const auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * OpenMptPlayer::kChannels);
    static_cast<Mixer*>(userdata)->Render(reinterpret_cast<float*>(stream), frames);
  }

  SDL_AudioDeviceID id_;
};

// The sound output: SDL's audio, one device rendering through the mixer, and
// a watcher thread that replaces the device when it is lost (a sound server
// that went away and came back). Only the GUI thread and the watcher touch
// the device, under `mutex_`; the callback never takes that lock.
class AudioOutputDevice {
 public:
  explicit AudioOutputDevice(Mixer& mixer) : mixer_(mixer) {}
  AudioOutputDevice(const AudioOutputDevice&) = delete;
  AudioOutputDevice& operator=(const AudioOutputDevice&) = delete;
  // The watcher, declared last, is stopped and joined first, before the
  // device and SDL's audio go.
  ~AudioOutputDevice() = default;

  // GUI thread: makes sure a working device is open; on failure says why.
  std::optional<PlayerFailure> Open() {
    const std::scoped_lock lock(mutex_);
    if (!system_) {
      system_ = SdlAudioSubsystem::Start();
      if (!system_) {
        return DescribeFailure(PlayerError::AudioSystemUnavailable, {}, SDL_GetError());
      }
    }
    if (device_ && !device_->Lost()) {
      return std::nullopt;
    }
    if (!Replace()) {
      return DescribeFailure(PlayerError::NoAudioDevice, {}, SDL_GetError());
    }
    if (!watcher_.joinable()) {
      watcher_ = std::jthread([this](const std::stop_token& stop) { Watch(stop); });
    }
    return std::nullopt;
  }

  // GUI thread: the callback runs from now on, until the device is closed.
  void Run() {
    const std::scoped_lock lock(mutex_);
    running_ = true;
    if (device_) {
      device_->Resume();
    }
  }

  bool Running() const { return running_; }

 private:
  // How often the watcher looks for a lost device. A returning server is
  // heard again within this time and the time it takes to connect.
  static constexpr auto kWatchInterval = std::chrono::milliseconds(250);

  // Opens a new device and only then closes the old one, so a failed attempt
  // leaves the lost device's callback keeping the song in time. The new
  // device stays paused until the old one is closed: the mixer has one
  // renderer at a time.
  bool Replace() {
    auto fresh = SdlAudioDevice::Open(mixer_);
    if (!fresh) {
      return false;
    }
    device_ = std::move(fresh);
    if (running_) {
      device_->Resume();
    }
    return true;
  }

  void Watch(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, stop, kWatchInterval, [] { return false; }) && !stop.stop_requested()) {
      if (device_ && device_->Lost()) {
        Replace();
      }
    }
  }

  Mixer& mixer_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::unique_ptr<SdlAudioSubsystem> system_;
  std::unique_ptr<SdlAudioDevice> device_;
  bool running_ = false;
  std::jthread watcher_;
};

// One module's peak measurement: its own copy of the file, what it found,
// and whether it is still wanted. Shared by the module and the measurer.
struct PeakMeasurement {
  explicit PeakMeasurement(std::vector<std::byte> file)
      : bytes(std::move(file)),
        key(std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {}

  const std::vector<std::byte> bytes;
  // Tells the same song file again, so that it is measured once per process.
  const std::size_t key;
  // Turns true once the module's output is known to stay below the ceiling.
  std::atomic<bool> cannotClip{false};
  std::atomic<bool> abandoned{false};
};

// Renders each played module's first pass on a thread of its own, at the
// lowest priority, and tells whether its output stays below the ceiling.
// Until it says so, the limiter stays on. Each song file is measured once:
// the result is kept for the next time it is played. The GUI thread hands it
// work and never waits for it, except when the player goes.
class PeakMeasurer {
 public:
  PeakMeasurer() = default;
  PeakMeasurer(const PeakMeasurer&) = delete;
  PeakMeasurer& operator=(const PeakMeasurer&) = delete;
  // The thread, declared last, is stopped and joined before the rest goes.
  ~PeakMeasurer() = default;

  void Measure(std::shared_ptr<PeakMeasurement> measurement) {
    {
      const std::scoped_lock lock(mutex_);
      if (const auto known = results_.find(measurement->key); known != results_.end()) {
        measurement->cannotClip.store(known->second, std::memory_order_release);
        return;
      }
      // Songs closed before their turn came are not measured at all.
      std::erase_if(queue_, [](const auto& waiting) { return waiting->abandoned.load(std::memory_order_relaxed); });
      queue_.push_back(std::move(measurement));
    }
    if (!thread_.joinable()) {
      try {
        thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
      } catch (const std::system_error&) {
        // Without a thread for it nothing is measured and the limiter stays on.
        return;
      }
    }
    wake_.notify_one();
  }

 private:
  void Run(const std::stop_token& stop) {
    // Measuring is never urgent; the audio and GUI threads come first.
    RunThisThreadAtLowestPriority();
    while (true) {
      std::shared_ptr<PeakMeasurement> next;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) {
          return;
        }
        next = std::move(queue_.front());
        queue_.erase(queue_.begin());
      }
      if (const auto cannotClip = MeasureOne(stop, *next)) {
        next->cannotClip.store(*cannotClip, std::memory_order_release);
        const std::scoped_lock lock(mutex_);
        results_.emplace(next->key, *cannotClip);
      }
    }
  }

  // Whether the song stays below the ceiling, if it could be measured.
  static std::optional<bool> MeasureOne(const std::stop_token& stop, const PeakMeasurement& measurement) {
    if (measurement.abandoned.load(std::memory_order_relaxed)) {
      return std::nullopt;
    }
    try {
      std::ostream remarks(nullptr);
      // Without the sub-song scan, as the song itself was loaded.
      openmpt::module module(measurement.bytes.data(), measurement.bytes.size(), remarks,
                             std::map<std::string, std::string>{{"load.skip_subsongs_init", "1"}});
      std::vector<float> chunk(2 * static_cast<std::size_t>(OpenMptPlayer::kBufferFrames));
      float peak = 0.0F;
      std::size_t total = 0;
      constexpr std::size_t kMaxFrames = static_cast<std::size_t>(kMaxMeasuredSeconds) * OpenMptPlayer::kSampleRate;
      while (!stop.stop_requested() && !measurement.abandoned.load(std::memory_order_relaxed) && total <= kMaxFrames) {
        const std::size_t got =
            module.read_interleaved_stereo(OpenMptPlayer::kSampleRate, OpenMptPlayer::kBufferFrames, chunk.data());
        if (got == 0) {
          return peak < kNoLimiterBelow;
        }
        for (std::size_t i = 0; i < 2 * got; ++i) {
          peak = std::max(peak, std::abs(chunk[i]));
        }
        total += got;
      }
    } catch (...) {
      // A module that cannot be measured simply keeps its limiter.
    }
    return std::nullopt;
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<std::shared_ptr<PeakMeasurement>> queue_;
  std::unordered_map<std::size_t, bool> results_;
  std::jthread thread_;
};

// One loaded module and, once played, its play handle, its peak measurement
// and the cue that handed it to the callback.
struct LoadedModule {
  ModuleHandle handle = 0;
  // libopenmpt writes its loading remarks to a stream it keeps for the life of
  // the module. They are not for the user, so each module gets a stream that
  // discards them (one per module, as the audio thread may log while rendering).
  std::ostream remarks{nullptr};
  std::unique_ptr<openmpt::module> module;
  PlayHandle playHandle = 0;
  std::shared_ptr<PeakMeasurement> peak;
  Cue cue;
};

std::string NameOf(const std::filesystem::path& path) { return PathText(path); }

}  // namespace

class OpenMptPlayer::Impl {
 public:
  explicit Impl(AudioOutput output) : output_(output) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // The program's last close: whatever still plays fades out, and the device
  // is closed only once that silence has reached it.
  ~Impl() {
    Close();
    if (device_ && device_->Running() && everPlayed_) {
      WaitForSilenceToPlayOut();
    }
    device_.reset();
  }

  bool Init() {
    FreeWhatTheCallbackLetGo();
    if (ready_) {
      return true;
    }
    if (output_ == AudioOutput::SdlDevice) {
      if (!device_) {
        device_ = std::make_unique<AudioOutputDevice>(mixer_);
      }
      if (auto failure = device_->Open()) {
        return Fail(std::move(*failure));
      }
    }
    ready_ = true;
    return true;
  }

  bool StartBackgroundPlay() {
    if (!ready_) {
      return Fail(DescribeFailure(PlayerError::NotStarted, {}, "start playing"));
    }
    if (device_) {
      device_->Run();
    }
    backgroundPlay_ = true;
    return true;
  }

  ModuleHandle Load(const char* windowsPath) {
    if (!ready_) {
      Fail(DescribeFailure(PlayerError::NotStarted, {}, "load a song"));
      return 0;
    }
    const auto path = MapSongPath(windowsPath != nullptr ? windowsPath : "");
    auto contents = ReadSongFile(path);
    if (auto* failure = std::get_if<PlayerFailure>(&contents)) {
      Fail(std::move(*failure));
      return 0;
    }
    auto& bytes = std::get<std::vector<std::byte>>(contents);
    if (auto truncation = FindTruncation(bytes)) {
      Fail(DescribeFailure(PlayerError::ModuleDamaged, NameOf(path), *truncation));
      return 0;
    }
    // Given the whole file, a probe that still wants more data means the file
    // is too short to be any module libopenmpt knows.
    if (openmpt::probe_file_header(openmpt::probe_file_header_flags_default2, bytes.data(), bytes.size(),
                                   bytes.size()) != openmpt::probe_file_header_result_success) {
      Fail(DescribeFailure(PlayerError::NotAModule, NameOf(path)));
      return 0;
    }
    auto loaded = std::make_unique<LoadedModule>();
    try {
      // The sub-song scan works out every song's length, which nothing here
      // needs, and a damaged file can keep it busy for many seconds.
      loaded->module =
          std::make_unique<openmpt::module>(bytes.data(), bytes.size(), loaded->remarks,
                                            std::map<std::string, std::string>{{"load.skip_subsongs_init", "1"}});
    } catch (const std::bad_alloc&) {
      Fail(DescribeFailure(PlayerError::ModuleDamaged, NameOf(path), "out of memory"));
      return 0;
    } catch (const std::exception& error) {
      Fail(DescribeFailure(PlayerError::ModuleDamaged, NameOf(path), ReasonFrom(error)));
      return 0;
    }
    if (auto damage = FindDamageInLoadMessages(loaded->module->get_metadata("warnings"))) {
      Fail(DescribeFailure(PlayerError::ModuleDamaged, NameOf(path), *damage));
      return 0;
    }
    loaded->handle = NextHandle();
    loaded->peak = std::make_shared<PeakMeasurement>(std::move(bytes));
    modules_.push_back(std::move(loaded));
    return modules_.back()->handle;
  }

  PlayHandle Play(ModuleHandle handle, int loop) {
    if (!ready_) {
      Fail(DescribeFailure(PlayerError::NotStarted, {}, "play a song"));
      return 0;
    }
    const auto found = std::ranges::find(modules_, handle, &LoadedModule::handle);
    if (handle == 0 || found == modules_.end()) {
      Fail(DescribeFailure(PlayerError::UnknownModule, {}, std::to_string(handle)));
      return 0;
    }
    LoadedModule& loaded = **found;
    if (loaded.playHandle != 0) {
      Fail(DescribeFailure(PlayerError::ModuleAlreadyPlaying));
      return 0;
    }
    // The callback has never seen this module, so it is still ours to set up.
    loaded.module->set_repeat_count(loop != 0 ? -1 : 0);
    measurer_.Measure(loaded.peak);
    loaded.cue = Cue{loaded.module.get(), &loaded.peak->cannotClip, ++sequence_};
    mixer_.Post(&loaded.cue);
    loaded.playHandle = NextHandle();
    everPlayed_ = true;
    return loaded.playHandle;
  }

  // Never waits for the callback: the silence cue tells it to fade out, and
  // the modules it may still be reading are kept until it has let go of them.
  bool Close() {
    auto silence = std::make_unique<Cue>(Cue{nullptr, nullptr, ++sequence_});
    mixer_.Post(silence.get());
    closedAt_ = silence->sequence;
    silences_.push_back(std::move(silence));
    for (auto& loaded : modules_) {
      loaded->peak->abandoned.store(true, std::memory_order_relaxed);
      retired_.push_back(std::move(loaded));
    }
    modules_.clear();
    if (output_ == AudioOutput::Offline && backgroundPlay_) {
      // Offline, the caller is the callback: the fade-out is rendered here,
      // into nowhere, as a device would play it after the close.
      while (!mixer_.ReadProgress().quiet) {
        mixer_.Render(scratch_.data(), scratch_.size() / kChannels);
      }
    }
    FreeWhatTheCallbackLetGo();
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
    assert(output_ == AudioOutput::Offline && "RenderOffline would race the audio callback of a device output");
    if (!backgroundPlay_) {
      std::ranges::fill(interleaved, 0.0F);
      return;
    }
    mixer_.Render(interleaved.data(), interleaved.size() / kChannels);
  }

  bool Sounded() const { return mixer_.AudibleSequence() > closedAt_; }

 private:
  // How long the last close waits for its silence to be heard: far more than
  // the few buffers it needs, so it only runs out when the device is stuck.
  static constexpr auto kPlayOutTimeout = std::chrono::seconds(1);
  // Buffers of silence that follow the fade-out before the device is closed:
  // by then the fade has left the device's queue.
  static constexpr std::uint64_t kSilentBuffersBeforeClosing = 2;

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

  // Frees the retired modules and cues the callback no longer reads. A module
  // that was never played was never seen by it.
  void FreeWhatTheCallbackLetGo() {
    const std::uint64_t inUseFrom = mixer_.InUseFrom();
    const std::uint64_t taken = mixer_.ReadProgress().sequence;
    std::erase_if(retired_, [&](const std::unique_ptr<LoadedModule>& loaded) {
      return loaded->cue.sequence == 0 || loaded->cue.sequence < inUseFrom;
    });
    // A silence cue holds no module; once taken, the callback never reads it again.
    std::erase_if(silences_, [&](const std::unique_ptr<Cue>& cue) { return cue->sequence <= taken; });
  }

  void WaitForSilenceToPlayOut() {
    const auto deadline = std::chrono::steady_clock::now() + kPlayOutTimeout;
    std::optional<std::uint64_t> quietAt;
    while (std::chrono::steady_clock::now() < deadline) {
      const Progress progress = mixer_.ReadProgress();
      if (!quietAt && progress.sequence == closedAt_ && progress.quiet) {
        quietAt = mixer_.Renders();
      }
      if (quietAt && mixer_.Renders() >= *quietAt + kSilentBuffersBeforeClosing) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  AudioOutput output_;
  // Declared in the order of their lifetimes: the device goes first, so the
  // callback has stopped before the modules it reads and the mixer are freed.
  Mixer mixer_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
  // Closed modules and silence cues the callback may still be reading.
  std::vector<std::unique_ptr<LoadedModule>> retired_;
  std::vector<std::unique_ptr<Cue>> silences_;
  PeakMeasurer measurer_;
  std::vector<float> scratch_ = std::vector<float>(2 * static_cast<std::size_t>(kBufferFrames));
  std::uint64_t sequence_ = 0;
  std::uint64_t closedAt_ = 0;
  std::uint32_t handles_ = 0;
  bool ready_ = false;
  bool backgroundPlay_ = false;
  bool everPlayed_ = false;
  PlayerFailure lastFailure_;
  std::unique_ptr<AudioOutputDevice> device_;
};

OpenMptPlayer::OpenMptPlayer(AudioOutput output) : impl_(std::make_unique<Impl>(output)) {}

OpenMptPlayer::~OpenMptPlayer() = default;

bool OpenMptPlayer::MIDASstartup() { return true; }

bool OpenMptPlayer::MIDASinit() { return impl_->Init(); }

bool OpenMptPlayer::MIDASstartBackgroundPlay(std::uint32_t) { return impl_->StartBackgroundPlay(); }

ModuleHandle OpenMptPlayer::MIDASloadModule(const char* path) { return impl_->Load(path); }

PlayHandle OpenMptPlayer::MIDASplayModule(ModuleHandle module, int loop) { return impl_->Play(module, loop); }

bool OpenMptPlayer::MIDASclose() { return impl_->Close(); }

PlayerErrorNumber OpenMptPlayer::MIDASgetLastError() { return impl_->LastError(); }

const char* OpenMptPlayer::MIDASgetErrorMessage(PlayerErrorNumber code) { return impl_->ErrorMessage(code); }

void OpenMptPlayer::RenderOffline(std::span<float> interleavedStereo) { impl_->RenderOffline(interleavedStereo); }

bool OpenMptPlayer::SoundedSinceClose() const { return impl_->Sounded(); }

}  // namespace ombrel
