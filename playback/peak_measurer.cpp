#include "playback/peak_measurer.h"

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "playback/mix_format.h"
#include "playback/thread_priority.h"

namespace ombrel {
namespace {

// A song whose measured peak stays this far below the ceiling needs no
// limiter; the margin covers anything the measurement could miss.
constexpr float kNoLimiterBelow = 0.95F * kOutputCeiling;

// The measurement renders the song's first pass, but never more than this
// much music. A loop played again sounds as the first pass did; the margin
// above covers notes that ring on across the jump back.
constexpr int kMaxMeasuredSeconds = 600;

constexpr std::size_t kChunkFrames = 10240;

// Whether the song stays below the ceiling, if it could be measured.
std::optional<bool> MeasureOne(const std::stop_token& stop, const PeakMeasurement& measurement) {
  if (measurement.abandoned.load(std::memory_order_relaxed)) {
    return std::nullopt;
  }
  try {
    std::ostream remarks(nullptr);
    const std::vector<std::byte>& bytes = *measurement.bytes;
    // Without the sub-song scan, as the song itself was loaded.
    openmpt::module module(bytes.data(), bytes.size(), remarks,
                           std::map<std::string, std::string>{{"load.skip_subsongs_init", "1"}});
    std::vector<float> chunk(kMixChannels * kChunkFrames);
    float peak = 0.0F;
    std::size_t total = 0;
    constexpr std::size_t kMaxFrames = static_cast<std::size_t>(kMaxMeasuredSeconds) * kMixRate;
    while (!stop.stop_requested() && !measurement.abandoned.load(std::memory_order_relaxed) && total <= kMaxFrames) {
      const std::size_t got = module.read_interleaved_stereo(kMixRate, kChunkFrames, chunk.data());
      if (got == 0) {
        return peak < kNoLimiterBelow;
      }
      for (std::size_t i = 0; i < kMixChannels * got; ++i) {
        peak = std::max(peak, std::abs(chunk[i]));
      }
      total += got;
    }
  } catch (...) {
    // A song that cannot be measured simply keeps its limiter.
  }
  return std::nullopt;
}

}  // namespace

std::size_t PeakMeasurer::HashOfFile(std::span<const std::byte> file) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

void PeakMeasurer::Measure(std::shared_ptr<PeakMeasurement> measurement) {
  const std::size_t hash = hash_(*measurement->bytes);
  {
    const std::scoped_lock lock(mutex_);
    if (const Result* known = Known(hash, *measurement->bytes)) {
      measurement->cannotClip.store(known->cannotClip, std::memory_order_release);
      measurement->finished.store(true, std::memory_order_release);
      return;
    }
    // Songs closed before their turn came are not measured at all.
    std::erase_if(
        queue_, [](const Waiting& waiting) { return waiting.measurement->abandoned.load(std::memory_order_relaxed); });
    queue_.push_back({hash, std::move(measurement)});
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

const PeakMeasurer::Result* PeakMeasurer::Known(std::size_t hash, const std::vector<std::byte>& file) const {
  const auto [first, last] = results_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    if (*it->second.file == file) {
      return &it->second;
    }
  }
  return nullptr;
}

void PeakMeasurer::Run(const std::stop_token& stop) {
  // Measuring is never urgent; the audio and GUI threads come first.
  RunThisThreadAtLowestPriority();
  while (true) {
    Waiting next{};
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) {
        return;
      }
      next = std::move(queue_.front());
      queue_.erase(queue_.begin());
    }
    PeakMeasurement& measurement = *next.measurement;
    if (const auto cannotClip = MeasureOne(stop, measurement)) {
      measurement.cannotClip.store(*cannotClip, std::memory_order_release);
      const std::scoped_lock lock(mutex_);
      if (Known(next.hash, *measurement.bytes) == nullptr) {
        results_.emplace(next.hash, Result{measurement.bytes, *cannotClip});
      }
    }
    measurement.finished.store(true, std::memory_order_release);
  }
}

}  // namespace ombrel
