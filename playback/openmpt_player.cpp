#include "playback/openmpt_player.h"

#include <algorithm>
#include <cassert>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "playback/mixer.h"
#include "playback/module_checks.h"
#include "playback/peak_measurer.h"
#include "playback/player_errors.h"
#include "playback/song_files.h"
#include "playback/sound_output.h"
#include "playback/sound_output_choice.h"

namespace ombrel {
namespace {

// A loaded module as the mixer plays it.
class OpenMptSource final : public SongSource {
 public:
  // Throws what libopenmpt throws for a file it cannot load.
  explicit OpenMptSource(const std::vector<std::byte>& bytes)
      // The sub-song scan works out every song's length, which nothing here
      // needs, and a damaged file can keep it busy for many seconds.
      : module_(bytes.data(), bytes.size(), remarks_,
                std::map<std::string, std::string>{{"load.skip_subsongs_init", "1"}}) {}

  openmpt::module& Module() { return module_; }

  std::size_t Render(std::span<float> interleaved) override {
    return module_.read_interleaved_stereo(kMixRate, interleaved.size() / kMixChannels, interleaved.data());
  }

 private:
  // libopenmpt writes its loading remarks to a stream it keeps for the life of
  // the module. They are not for the user, so each module gets a stream that
  // discards them (one per module, as the audio thread may log while
  // rendering). Declared first: the module keeps it.
  std::ostream remarks_{nullptr};
  openmpt::module module_;
};

// One loaded module and, once played, its play handle, its peak measurement
// and the cue that handed it to the mixer.
struct LoadedModule {
  ModuleHandle handle = 0;
  std::unique_ptr<OpenMptSource> source;
  PlayHandle playHandle = 0;
  std::shared_ptr<PeakMeasurement> peak;
  Cue cue;
};

std::string NameOf(const std::filesystem::path& path) { return PathText(path); }

}  // namespace

class OpenMptPlayer::Impl {
 public:
  explicit Impl(AudioOutput output) : kind_(output) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // The program's last close: whatever still plays fades out, and the output
  // is closed once that fade has been played.
  ~Impl() {
    Close();
    if (output_ && everPlayed_) {
      output_->PlayOut(closedAt_);
    }
    output_.reset();
  }

  bool Init() {
    FreeWhatTheMixerLetGo();
    if (ready_) {
      return true;
    }
    if (kind_ == AudioOutput::Device) {
      if (!output_) {
        auto opened = OpenSoundOutput(mixer_);
        if (auto* failure = std::get_if<PlayerFailure>(&opened)) {
          return Fail(std::move(*failure));
        }
        output_ = std::move(std::get<std::unique_ptr<SoundOutput>>(opened));
      } else if (auto failure = output_->Check()) {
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
    if (output_) {
      output_->Run();
    }
    backgroundPlay_ = true;
    outputRunning_ = true;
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
      loaded->source = std::make_unique<OpenMptSource>(bytes);
    } catch (const std::bad_alloc&) {
      Fail(DescribeFailure(PlayerError::ModuleDamaged, NameOf(path), "out of memory"));
      return 0;
    } catch (const std::exception& error) {
      Fail(DescribeFailure(PlayerError::ModuleDamaged, NameOf(path), ReasonFrom(error)));
      return 0;
    }
    if (auto damage = FindDamageInLoadMessages(loaded->source->Module().get_metadata("warnings"))) {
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
    // The mixer has never seen this module, so it is still ours to set up.
    loaded.source->Module().set_repeat_count(loop != 0 ? -1 : 0);
    loaded.cue = Cue{loaded.source.get(), &loaded.peak->cannotClip, ++sequence_};
    Post(&loaded.cue);
    // The song is on its way first; its measurement follows.
    measurer_.Measure(loaded.peak);
    loaded.playHandle = NextHandle();
    everPlayed_ = true;
    return loaded.playHandle;
  }

  // Never waits for the audio thread: the silence cue tells it to fade out,
  // and the modules it may still be reading are kept until it has let go of
  // them.
  bool Close() {
    auto silence = std::make_unique<Cue>(Cue{nullptr, nullptr, ++sequence_});
    Post(silence.get());
    closedAt_ = silence->sequence;
    silences_.push_back(std::move(silence));
    for (auto& loaded : modules_) {
      loaded->peak->abandoned.store(true, std::memory_order_relaxed);
      retired_.push_back(std::move(loaded));
    }
    modules_.clear();
    if (kind_ == AudioOutput::Offline && backgroundPlay_) {
      // Offline, the caller is the audio thread: the fade-out (kRampFrames,
      // when something played) is rendered here, into nowhere, as an output
      // would play it after the close.
      while (!mixer_.ReadProgress().quiet) {
        mixer_.Render(scratch_.data(), kRampFrames);
      }
    }
    FreeWhatTheMixerLetGo();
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
    assert(kind_ != AudioOutput::Device && "RenderOffline would race the audio thread of a device output");
    if (!outputRunning_) {
      std::ranges::fill(interleaved, 0.0F);
      return;
    }
    mixer_.Render(interleaved.data(), interleaved.size() / kChannels);
  }

  void RewindOffline(std::size_t frames) {
    assert(kind_ != AudioOutput::Device && "RewindOffline would race the audio thread of a device output");
    mixer_.Rewind(frames);
  }

  bool Sounded() const { return mixer_.AudibleSequence() > closedAt_; }

 private:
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

  void Post(Cue* cue) {
    mixer_.Post(cue);
    if (output_) {
      output_->CuePosted();
    }
  }

  // Frees the retired modules and cues the mixer no longer reads. A module
  // that was never played was never seen by it.
  void FreeWhatTheMixerLetGo() {
    const std::uint64_t inUseFrom = mixer_.InUseFrom();
    const std::uint64_t taken = mixer_.ReadProgress().sequence;
    std::erase_if(retired_, [&](const std::unique_ptr<LoadedModule>& loaded) {
      return loaded->cue.sequence == 0 || loaded->cue.sequence < inUseFrom;
    });
    // A silence cue holds no module; once taken, the mixer never reads it again.
    std::erase_if(silences_, [&](const std::unique_ptr<Cue>& cue) { return cue->sequence <= taken; });
  }

  AudioOutput kind_;
  // Declared in the order of their lifetimes: the output goes first, so its
  // thread has stopped before the modules it reads and the mixer are freed.
  Mixer mixer_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
  // Closed modules and silence cues the mixer may still be reading.
  std::vector<std::unique_ptr<LoadedModule>> retired_;
  std::vector<std::unique_ptr<Cue>> silences_;
  PeakMeasurer measurer_;
  std::vector<float> scratch_ = std::vector<float>(kChannels * static_cast<std::size_t>(kRampFrames));
  std::uint64_t sequence_ = 0;
  std::uint64_t closedAt_ = 0;
  std::uint32_t handles_ = 0;
  bool ready_ = false;
  bool backgroundPlay_ = false;
  // Once background play has started, the output runs until the player goes,
  // silently between songs.
  bool outputRunning_ = false;
  bool everPlayed_ = false;
  PlayerFailure lastFailure_;
  std::unique_ptr<SoundOutput> output_;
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

void OpenMptPlayer::RewindOffline(std::size_t frames) { impl_->RewindOffline(frames); }

bool OpenMptPlayer::SoundedSinceClose() const { return impl_->Sounded(); }

}  // namespace ombrel
