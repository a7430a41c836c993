// Finds out, once per song file, whether a song's output can reach the
// output ceiling, so that the mixer can leave out the limiter's per-sample
// work for the songs that cannot.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrel {

// One song's peak measurement: its own copy of the file, what was found, and
// whether it is still wanted. Shared by the loaded song and the measurer.
struct PeakMeasurement {
  explicit PeakMeasurement(std::vector<std::byte> file)
      : bytes(std::make_shared<const std::vector<std::byte>>(std::move(file))) {}

  const std::shared_ptr<const std::vector<std::byte>> bytes;
  // Turns true once the song's output is known to stay below the ceiling.
  std::atomic<bool> cannotClip{false};
  // Set when the song is closed: it is then no longer worth measuring.
  std::atomic<bool> abandoned{false};
  // Turns true once nothing more will be found out, whatever the outcome.
  std::atomic<bool> finished{false};
};

// Renders each song's first pass on a thread of its own, at the lowest
// priority, and tells whether its output stays below the ceiling. Until it
// says so, the limiter stays on. Each song file is measured once per
// process: the result is kept with the file's contents and given again to a
// song whose file is the same, byte for byte. The GUI thread hands it work
// and never waits for it, except when the measurer goes.
class PeakMeasurer {
 public:
  // How song files are told apart quickly; files whose hashes agree are
  // compared in full.
  using FileHash = std::size_t (*)(std::span<const std::byte> file);
  static std::size_t HashOfFile(std::span<const std::byte> file);

  explicit PeakMeasurer(FileHash hash = &HashOfFile) : hash_(hash) {}
  PeakMeasurer(const PeakMeasurer&) = delete;
  PeakMeasurer& operator=(const PeakMeasurer&) = delete;
  // The thread, declared last, is stopped and joined before the rest goes.
  ~PeakMeasurer() = default;

  void Measure(std::shared_ptr<PeakMeasurement> measurement);

 private:
  struct Waiting {
    std::size_t hash;
    std::shared_ptr<PeakMeasurement> measurement;
  };
  struct Result {
    std::shared_ptr<const std::vector<std::byte>> file;
    bool cannotClip;
  };

  void Run(const std::stop_token& stop);
  // The result for a file with these contents, if it was measured.
  const Result* Known(std::size_t hash, const std::vector<std::byte>& file) const;

  FileHash hash_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<Waiting> queue_;
  std::unordered_multimap<std::size_t, Result> results_;
  std::jthread thread_;
};

}  // namespace ombrel
