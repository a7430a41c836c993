// The plain libpulse reference player: a playback stream with a 1024-frame
// target length, written in 256-frame pieces by a thread of its own through
// libpulse's simple API. Driven like pulse_song_player.
//
// Usage: plain_pulse_player FOLDER   (FOLDER holds MUSICDAT)
#include <pulse/simple.h>

#include <array>
#include <atomic>
#include <thread>

#include "bench/sound/plain_player.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  ombrel::bench::SongSlot slot;
  pa_simple* stream = nullptr;
  std::atomic<bool> stop{false};
  std::thread writer;
  const ombrel::bench::PlainPlayer player{
      .open =
          [&] {
            const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, 48000, 2};
            pa_buffer_attr attributes{};
            attributes.maxlength = static_cast<std::uint32_t>(-1);
            attributes.tlength = 1024 * 8;
            attributes.prebuf = static_cast<std::uint32_t>(-1);
            attributes.minreq = static_cast<std::uint32_t>(-1);
            attributes.fragsize = static_cast<std::uint32_t>(-1);
            stream = pa_simple_new(nullptr, "plain libpulse player", PA_STREAM_PLAYBACK, nullptr, "Music",
                                   &sampleFormat, nullptr, &attributes, nullptr);
            if (stream == nullptr) {
              return false;
            }
            writer = std::thread([&] {
              std::array<float, 2 * 256> piece{};
              while (!stop.load()) {
                slot.Render(piece);
                if (pa_simple_write(stream, piece.data(), sizeof piece, nullptr) < 0) {
                  return;
                }
              }
            });
            return true;
          },
      .close =
          [&] {
            stop.store(true);
            if (writer.joinable()) {
              writer.join();
            }
            if (stream != nullptr) {
              pa_simple_free(stream);
            }
          },
  };
  return ombrel::bench::RunCommands(argv[1], slot, player);
}
