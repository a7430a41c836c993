#include "testing/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "playback/playback.h"

namespace ombrel::test {

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-playback-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("could not make a temporary folder");
  }
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  std::filesystem::current_path(previous_, error);
  std::filesystem::remove_all(path_, error);
}

void ScratchDir::AddFile(const std::filesystem::path& relative, const std::string& bytes) const {
  std::filesystem::create_directories((path_ / relative).parent_path());
  std::ofstream file(path_ / relative, std::ios::binary);
  file << bytes;
  if (!file) {
    throw std::runtime_error("could not write " + relative.string());
  }
}

void ScratchDir::AddFolder(const std::filesystem::path& relative) const {
  std::filesystem::create_directories(path_ / relative);
}

void ScratchDir::AddEverySong(const std::string& bytes) const {
  for (const SongFile& row : kSongTable) {
    std::string path(row.path);
    std::ranges::replace(path, '\\', '/');
    AddFile(path, bytes);
  }
}

}  // namespace ombrel::test
