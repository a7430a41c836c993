// A temporary folder for one test's files, removed with the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "testing/child_process.h"

namespace ombrel::install_test {

// Owns the folder it makes. Copying is deleted so that only one object ever removes it.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp writes the unique name over the XXXXXX inside the buffer it is given, which is why
    // it receives `pattern.data()`.
    std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-install-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw e2e::HarnessError("cannot make a scratch folder");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A missing or unreadable file gives an empty string rather than an error.
inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ombrel::install_test
