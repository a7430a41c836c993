/*
 * Makes a new randomly named folder under the system's temporary folder and makes it the current
 * directory for the object's life; the destructor switches back and deletes the whole tree. Every
 * Add method writes below that folder's path, creating any parent folders first. AddEverySong
 * takes each path from kSongTable and turns its backslashes into slashes, so a path like
 * "songs\a.mod" becomes the nested file songs/a.mod here.
 */
#include "testing/scratch_dir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "playback/playback.h"

namespace ombrel::test {

namespace {

// A new folder of its own in the system's temporary folder. A name that is
// taken is passed over, so tests running side by side never share one.
std::filesystem::path MakeTemporaryFolder() {
  const auto base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 names(seed());
  // create_directory returns false when the name already exists, so up to 100 random names are
  // tried before giving up with an error.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto path = base / ("ombrel-playback-" + std::to_string(names()));
    if (std::filesystem::create_directory(path)) {
      return path;
    }
  }
  throw std::runtime_error("could not make a temporary folder in " + base.string());
}

}  // namespace

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()), path_(MakeTemporaryFolder()) {
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // Errors go into error_code so the destructor never throws; the old directory is restored before
  // the removal, so the process is not left inside a deleted folder.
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
