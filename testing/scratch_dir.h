// A fresh temporary folder that is the current directory while the object
// lives; the song paths are relative to the current directory.
#pragma once

#include <filesystem>
#include <string>

namespace ombrel::test {

class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::filesystem::path& Path() const { return path_; }

  // Creates the folders on the way and an empty file, or a file with `bytes`.
  void AddFile(const std::filesystem::path& relative, const std::string& bytes = {}) const;
  void AddFolder(const std::filesystem::path& relative) const;
  // Every song file of the menu, each holding `bytes`; the presence test does
  // not read them.
  void AddEverySong(const std::string& bytes = "not a module: only its presence counts") const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace ombrel::test
