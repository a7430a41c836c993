// A plain SDL2 music player for Windows, built as ombrel99.exe is
// (statically, of the GUI subsystem, with the same SDL2 and libopenmpt): the
// yardstick for the sound under Wine. A borderless 640 x 480 window at the
// screen's corner, titled as the program is; a click (on its release) in
// the left half restarts MUSICDAT\alabaste.xm of the current folder from
// its start, one in the right half plays silence; Esc closes the audio
// device and ends. SDL's audio with 1024-frame buffers (or the number of
// frames given as the one argument), the song rendered by libopenmpt
// straight into SDL's buffer, with no fades.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <vector>

#include "bench/wine/sdl_windows_black_window.h"

namespace {

// The song the audio callback plays; swapped under SDL's lock of the device.
struct Playing {
  openmpt::module* song = nullptr;
};

void SDLCALL Render(void* userdata, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<float*>(stream);
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
  openmpt::module* song = static_cast<Playing*>(userdata)->song;
  std::size_t done = song != nullptr ? song->read_interleaved_stereo(48000, frames, out) : 0;
  for (std::size_t i = 2 * done; i < 2 * frames; ++i) out[i] = 0.0F;
}

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  // The song loaded afresh from its file, looping; null when it cannot be read.
  const auto load = [] {
    std::ifstream file("MUSICDAT/alabaste.xm", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    auto song = std::make_unique<openmpt::module>(bytes);
    song->set_repeat_count(-1);
    return song;
  };
  std::unique_ptr<openmpt::module> song;

  Playing playing;
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(argc > 1 ? std::atoi(argv[1]) : 1024);
  wanted.callback = &Render;
  wanted.userdata = &playing;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) return 1;
  SDL_PauseAudioDevice(device, 0);

  SDL_Window* window = ombrel::bench::OpenBlackWindow(0, 0, 640, 480);
  if (window == nullptr) return 1;
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) break;
    if (ombrel::bench::Exposed(event)) ombrel::bench::PaintBlack(window);
    if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
      std::unique_ptr<openmpt::module> next = event.button.x < 320 ? load() : nullptr;
      SDL_LockAudioDevice(device);
      playing.song = next.get();
      SDL_UnlockAudioDevice(device);
      song = std::move(next);
    }
  }
  SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
