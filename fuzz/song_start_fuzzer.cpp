// Arbitrary bytes as a song file, started the way a click on a title starts
// a song: the presence test, the player restarted, our own file checks, the
// load through libopenmpt, the play, and a moment of rendering. Whatever the
// bytes, the start either plays or ends in the audio-failure message naming
// the file and a reason; anything else (a crash, a sanitizer report, a vague
// or empty message) is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "playback/openmpt_player.h"
#include "playback/playback.h"
#include "testing/recording_shell.h"

namespace {

// A few audio buffers: enough for the first rows and the first notes.
constexpr std::size_t kRenderedFrames = 4 * ombrel::OpenMptPlayer::kBufferFrames;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

// A failed start must say which file and why, in one sentence.
void CheckFailureMessage(const std::string& message, const std::string& file) {
  const std::string prefix(ombrel::kAudioErrorPrefix);
  if (!message.starts_with(prefix)) {
    Finding("the failure message lacks its prefix: " + message);
  }
  if (message.find("\"" + file + "\"") == std::string::npos) {
    Finding("the failure message does not name the file: " + message);
  }
  if (!message.ends_with(".") || message.find('\n') != std::string::npos) {
    Finding("the failure message is not one sentence: " + message);
  }
}

// The song file lives in a private temporary folder. The start is given its
// absolute path: the libFuzzer driver reads its corpus by relative paths, so
// the current directory stays where it is.
class SongFolder {
 public:
  SongFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      Finding("cannot make a scratch folder");
    }
    root_ = pattern;
    std::filesystem::create_directory(root_ / "MUSICDAT");
  }
  SongFolder(const SongFolder&) = delete;
  SongFolder& operator=(const SongFolder&) = delete;
  ~SongFolder() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // The song file's name as the messages give it, and as a song path with
  // the Windows separator, the way the song table writes its paths.
  std::string File() const { return (root_ / "MUSICDAT" / "fuzzed.xm").string(); }
  std::string SongPath() const {
    std::string path = File();
    std::ranges::replace(path, '/', '\\');
    return path;
  }

  void Write(const std::uint8_t* data, std::size_t size) const {
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
      Finding("cannot write the song file");
    }
  }

 private:
  std::filesystem::path root_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SongFolder folder;
  folder.Write(data, size);

  ombrel::OpenMptPlayer player(ombrel::AudioOutput::Offline);
  // The orderly stop ends the program; here it ends the one start instead.
  ombrel::test::RecordingShell shell;
  ombrel::Playback playback(player, shell);
  try {
    playback.StartSong(folder.SongPath());
  } catch (const ombrel::test::OrderlyStopped&) {
    CheckFailureMessage(shell.Messages().empty() ? std::string() : shell.Messages().back(), folder.File());
    return 0;
  }
  if (playback.SongPlayHandle() == 0) {
    Finding("the start neither played nor reported a failure");
  }
  std::vector<float> frames(kRenderedFrames * ombrel::OpenMptPlayer::kChannels);
  player.RenderOffline(frames);
  player.MIDASclose();
  return 0;
}
