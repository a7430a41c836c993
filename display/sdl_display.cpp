#include "display/sdl_display.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "display/mode_choice.h"
#include "display/mode_guardian.h"
#include "display/x11_screen_setting.h"

namespace ombrel {
namespace {

constexpr SurfaceId kPrimaryId = 1;
constexpr SurfaceId kBackBufferId = 2;

// Whether this desktop lets a program switch the display mode at all. Only
// SDL's X11 back end does, through the X server's RandR extension. Under
// Wayland the compositor owns the display: SDL's Wayland back end merely
// scales a full-screen window, which is no mode switch, so it counts as no
// mode switching, as does an X server without RandR.
bool OffersModeSwitching() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") {
    return false;
  }
  const char* display = std::getenv("DISPLAY");
  X11Connection connection(display != nullptr ? display : "");
  return connection.Open() && connection.HasExtension("RANDR");
}

std::string DisplayName() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr ? display : "";
}

class SdlDisplayDevice final : public DisplayDevice {
 public:
  explicit SdlDisplayDevice(const std::optional<std::filesystem::path>& guardian) : guardianPath_(guardian) {}
  ~SdlDisplayDevice() override {
    if (back_ != nullptr) {
      SDL_FreeSurface(back_);
    }
    // With the desktop's mode back the guardian ends without acting; one
    // still armed (the restore failed, or never came) puts the desktop's
    // mode back now that nobody holds the display.
    if (guardian_ != nullptr && !switched_) {
      guardian_->Disarm();
    }
    guardian_.reset();
  }
  SdlDisplayDevice(const SdlDisplayDevice&) = delete;
  SdlDisplayDevice& operator=(const SdlDisplayDevice&) = delete;

  // Exclusive full screen for the set-up, or the normal level of a window
  // on the desktop, which sets no mode.
  ResultCode SetCooperativeLevel(DisplayWindow window, std::uint32_t flags) override {
    if (flags != (kDdsclExclusive | kDdsclFullscreen) && flags != kDdsclNormal) {
      return kDdErrInvalidParams;
    }
    if (window == 0 || SDL_GetWindowFromID(window) == nullptr) {
      return kDdErrNotFound;
    }
    window_ = window;
    exclusive_ = flags != kDdsclNormal;
    return kDdOk;
  }

  ResultCode SetDisplayMode(int width, int height, int bitsPerPixel) override {
    SDL_Window* window = Window();
    if (window == nullptr) {
      return kDdErrNoCooperativeLevelSet;
    }
    if (!exclusive_) {
      return kDdErrNoExclusiveMode;
    }
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
      return kDdErrInvalidParams;
    }
    displayIndex_ = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetDesktopDisplayMode(displayIndex_, &desktop_) != 0) {
      return kDdErrGeneric;
    }
    std::vector<SDL_DisplayMode> modes;
    std::vector<OfferedMode> offered;
    for (int i = 0, count = SDL_GetNumDisplayModes(displayIndex_); i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(displayIndex_, i, &mode) == 0) {
        modes.push_back(mode);
        offered.push_back({mode.w, mode.h, mode.format, mode.refresh_rate});
      }
    }
    // SDL's own search for the closest mode would settle for a larger one;
    // only this very size will do. The depth is the X server's (see
    // ChooseExactMode), whatever `bitsPerPixel` asks for.
    const auto chosen = ChooseExactMode(offered, width, height, desktop_.format);
    if (!chosen) {
      return kDdErrInvalidMode;
    }
    if (guardian_ == nullptr && guardianPath_) {
      guardian_ = ModeGuardian::Start(*guardianPath_, DisplayName(), width, height);
    }
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(displayIndex_, &bounds);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    if (SDL_SetWindowDisplayMode(window, &modes[*chosen]) != 0 ||
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
      LeaveFullScreen(window);
      return kDdErrGeneric;
    }
    // SDL switches the mode as it maps a full-screen window, not before: the
    // window is mapped here, at the display's corner and before anything is
    // drawn in it, and the screen size reads 640 x 480 from now on, so the
    // placement that follows puts the window at (0, 0).
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) {
      SDL_ShowWindow(window);
      shownHere_ = true;
    }
    switched_ = true;
    SDL_DisplayMode now;
    if (SDL_GetCurrentDisplayMode(displayIndex_, &now) != 0 || now.w != width || now.h != height) {
      // The server refused the mode it listed.
      RestoreDisplayMode();
      return kDdErrInvalidMode;
    }
    return kDdOk;
  }

  ResultCode CreateSurface(const SurfaceDescription& description, SurfaceChain& made) override {
    if (description.size != kSurfaceDescriptionSize || description.flags != (kDdsdCaps | kDdsdBackBufferCount) ||
        description.backBufferCount != 1) {
      return kDdErrInvalidParams;
    }
    if (description.caps != (kDdscapsPrimarySurface | kDdscapsFlip | kDdscapsComplex)) {
      return kDdErrInvalidCaps;
    }
    if (!switched_) {
      return kDdErrNoExclusiveMode;
    }
    if (back_ != nullptr) {
      return kDdErrPrimarySurfaceAlreadyExists;
    }
    // The primary surface is the window's own, which fills the display; the
    // back buffer is one of the same size and format. The program draws into
    // neither: its pictures go through the GUI layer's window as always.
    SDL_Surface* primary = SDL_GetWindowSurface(Window());
    if (primary == nullptr) {
      return kDdErrGeneric;
    }
    back_ = SDL_CreateRGBSurfaceWithFormat(0, primary->w, primary->h, primary->format->BitsPerPixel,
                                           primary->format->format);
    if (back_ == nullptr) {
      return kDdErrOutOfMemory;
    }
    made.primary = kPrimaryId;
    made.backBuffers = {kBackBufferId};
    return kDdOk;
  }

  ResultCode GetAttachedSurface(SurfaceId surface, std::uint32_t caps, SurfaceId& attached) override {
    if (surface != kPrimaryId || back_ == nullptr) {
      return kDdErrInvalidObject;
    }
    if (caps != kDdscapsBackBuffer) {
      return kDdErrInvalidCaps;
    }
    attached = kBackBufferId;
    return kDdOk;
  }

  ResultCode GetDC(SurfaceId surface, DeviceContext& dc) override {
    SDL_Surface* pixels = Surface(surface);
    if (pixels == nullptr) {
      return surface == kPrimaryId ? kDdErrSurfaceLost : kDdErrInvalidObject;
    }
    if (locked_ != nullptr || SDL_LockSurface(pixels) != 0) {
      return kDdErrCantCreateDc;
    }
    locked_ = pixels;
    dc = reinterpret_cast<DeviceContext>(pixels->pixels);
    lockedDc_ = dc;
    return kDdOk;
  }

  ResultCode ReleaseDC(SurfaceId surface, DeviceContext dc) override {
    if (locked_ == nullptr || dc != lockedDc_ || Surface(surface) != locked_) {
      return kDdErrInvalidParams;
    }
    SDL_UnlockSurface(locked_);
    locked_ = nullptr;
    lockedDc_ = 0;
    // The probe of the primary surface is the set-up's last step: from here
    // on the window is the shell's to show, and stays shown when full screen
    // is left for a window.
    if (surface == kPrimaryId) {
      shownHere_ = false;
    }
    return kDdOk;
  }

  ResultCode RestoreDisplayMode() override {
    if (!switched_) {
      return kDdOk;
    }
    SDL_Window* window = Window();
    if (window != nullptr) {
      LeaveFullScreen(window);
    }
    SDL_DisplayMode now;
    if (SDL_GetCurrentDisplayMode(displayIndex_, &now) != 0 || now.w != desktop_.w || now.h != desktop_.h) {
      return kDdErrGeneric;
    }
    // The guardian stays armed, harmless while the desktop's mode is shown,
    // for as long as the display is held: full screen may be taken again.
    switched_ = false;
    return kDdOk;
  }

  void ReleaseSurface(SurfaceId surface) override {
    if (surface == kBackBufferId && back_ != nullptr) {
      SDL_FreeSurface(back_);
      back_ = nullptr;
    }
  }

 private:
  // Looked up each time: the platform owns the window.
  SDL_Window* Window() const { return window_ != 0 ? SDL_GetWindowFromID(window_) : nullptr; }

  SDL_Surface* Surface(SurfaceId surface) const {
    if (surface == kPrimaryId && back_ != nullptr) {
      return SDL_GetWindowSurface(Window());
    }
    return surface == kBackBufferId ? back_ : nullptr;
  }

  // SDL gives the desktop's mode back as the window leaves full screen. A
  // window mapped only for the switch is unmapped again: the shell shows it
  // where its placement says.
  void LeaveFullScreen(SDL_Window* window) {
    SDL_SetWindowFullscreen(window, 0);
    if (shownHere_) {
      SDL_HideWindow(window);
      shownHere_ = false;
    }
  }

  std::optional<std::filesystem::path> guardianPath_;
  DisplayWindow window_ = 0;
  bool exclusive_ = false;
  int displayIndex_ = 0;
  SDL_DisplayMode desktop_{};
  bool switched_ = false;
  bool shownHere_ = false;
  std::unique_ptr<ModeGuardian> guardian_;
  SDL_Surface* back_ = nullptr;
  SDL_Surface* locked_ = nullptr;
  DeviceContext lockedDc_ = 0;
};

}  // namespace

SdlDisplayLibrary::SdlDisplayLibrary(std::optional<std::filesystem::path> guardian)
    : guardian_(std::move(guardian)), linked_(OffersModeSwitching()) {}

ResultCode SdlDisplayLibrary::CreateDevice(std::unique_ptr<DisplayDevice>& device) {
  if (!linked_) {
    return kDdErrUnsupported;
  }
  device = std::make_unique<SdlDisplayDevice>(guardian_);
  return kDdOk;
}

}  // namespace ombrel
