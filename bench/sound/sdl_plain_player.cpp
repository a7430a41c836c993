// The plain SDL reference player: SDL2 audio with 1024-frame buffers, the
// song rendered straight into SDL's buffer. Driven like pulse_song_player.
//
// Usage: plain_sdl_player FOLDER   (FOLDER holds MUSICDAT)
#include <SDL.h>

#include <span>

#include "bench/sound/plain_player.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  ombrel::bench::SongSlot slot;
  SDL_AudioDeviceID device = 0;
  const ombrel::bench::PlainPlayer player{
      .open =
          [&] {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
              return false;
            }
            SDL_AudioSpec wanted{};
            wanted.freq = 48000;
            wanted.format = AUDIO_F32SYS;
            wanted.channels = 2;
            wanted.samples = 1024;
            wanted.userdata = &slot;
            // A lambda without captures converts to the plain function pointer SDL needs. The slot
            // comes in through userdata. The byte count becomes a float count, which is exact
            // because 32-bit float samples were asked for.
            wanted.callback = [](void* userdata, Uint8* stream, int bytes) {
              static_cast<ombrel::bench::SongSlot*>(userdata)->Render(
                  std::span(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float)));
            };
            // With no obtained spec and no changes allowed, SDL converts to the device itself, so
            // the callback always gets the format asked for.
            device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
            if (device == 0) {
              return false;
            }
            // The device opens paused. Unpausing starts the callbacks, which play silence until a
            // song is loaded.
            SDL_PauseAudioDevice(device, 0);
            return true;
          },
      .close =
          [&] {
            if (device != 0) {
              SDL_CloseAudioDevice(device);
            }
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
          },
  };
  return ombrel::bench::RunCommands(argv[1], slot, player);
}
