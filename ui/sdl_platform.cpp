#include "ui/sdl_platform.h"

#include "ui/rgb565.h"
#include "ui/sdl_dialog.h"
#include "ui/x11_desktop.h"

#include <SDL.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace ui {
namespace {

// Where the desktop publishes no double-click distance: a few pixels, as the
// common desktops default to.
constexpr int kDefaultDoubleClickDistance = 5;

// The end-notice signals of the system: shut-down, log-off, Ctrl+C.
sigset_t EndNoticeSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

// Waits for an end-notice signal on a thread of its own and turns it into an
// SDL event for the GUI thread. The signals are blocked everywhere else, so
// the notice arrives here and nowhere else.
class EndNoticeWatcher {
 public:
  explicit EndNoticeWatcher(Uint32 eventType) : eventType_(eventType) {
    const sigset_t set = EndNoticeSignals();
    signalFd_ = signalfd(-1, &set, SFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (signalFd_ < 0 || stopFd_ < 0) throw PlatformError("Cannot watch for the system's end notice.");
    thread_ = std::thread([this] { Watch(); });
  }
  ~EndNoticeWatcher() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stopFd_, &one, sizeof one);
    thread_.join();
    close(signalFd_);
    close(stopFd_);
  }
  EndNoticeWatcher(const EndNoticeWatcher&) = delete;
  EndNoticeWatcher& operator=(const EndNoticeWatcher&) = delete;

 private:
  void Watch() {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      signalfd_siginfo info;
      if (read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      SDL_Event event{};
      event.type = eventType_;
      SDL_PushEvent(&event);
    }
  }

  Uint32 eventType_;
  int signalFd_ = -1, stopFd_ = -1;
  std::thread thread_;
};

// Windows virtual-key codes for the keys SDL reports; 0 for keys without one.
VirtualKey ToVirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<VirtualKey>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<VirtualKey>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<VirtualKey>(0x70 + (key - SDLK_F1));
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
  }
}

MouseButton ToMouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::Other;
  }
}

ShiftState ToShiftState(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0};
}

// Windows semantics of a monochrome pointer (AND and XOR masks) in SDL's
// terms: SDL's data bit is set for black and for inverting pixels, its mask
// bit for the opaque ones.
SDL_Cursor* CreateSdlCursor(const CursorShape& shape) {
  std::vector<Uint8> data(shape.xorMask.size()), mask(shape.andMask.size());
  for (std::size_t i = 0; i < data.size() && i < mask.size(); ++i) {
    data[i] = static_cast<Uint8>(~(shape.andMask[i] ^ shape.xorMask[i]));
    mask[i] = static_cast<Uint8>(~shape.andMask[i]);
  }
  return SDL_CreateCursor(data.data(), mask.data(), shape.width, shape.height, shape.hotX, shape.hotY);
}

}  // namespace

struct SdlPlatform::State {
  Uint32 endNoticeEvent = 0;
  std::unique_ptr<EndNoticeWatcher> watcher;
  int pixelsPerInch = 96;
  SDL_Window* window = nullptr;
  // Another program destroyed the window; SDL must not be asked to show,
  // hide or iconify it any more.
  bool windowGone = false;
  SDL_Surface* iconSurface = nullptr;
  std::map<const CursorShape*, SDL_Cursor*> cursors;
};

SdlPlatform::SdlPlatform() : state_(std::make_unique<State>()) {
  const sigset_t set = EndNoticeSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL's accelerated path would load a whole OpenGL stack to show a 640 x 480
  // picture; the plain window surface does the job.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Only a desktop's display will do. Left to itself SDL falls back to its
  // off-screen driver when there is none, and the program would run unseen.
  // Wayland is tried only in a Wayland session: probing for it elsewhere
  // prints the Wayland library's own complaints.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") != nullptr ? "x11,wayland" : "x11");
  // Before SDL opens the display, so that the handler SDL puts back when it
  // closes it is ours; and again afterwards, in place of SDL's own, which
  // would pass the errors on to Xlib's.
  KeepX11ErrorsFromEndingTheProgram();
  const DesktopSettings desktop = ReadX11DesktopSettings();
  state_->pixelsPerInch = desktop.pixelsPerInch;
  // Two presses count as a double click only as near together as the
  // desktop's own setting says, else within a few pixels as desktops have it.
  // SDL's own 32 pixels would swallow a quick click on the next title, which
  // lies 36 pixels lower, as the second press of a double click.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS,
              std::to_string(desktop.doubleClickDistance.value_or(kDefaultDoubleClickDistance)).c_str());
  if (desktop.doubleClickMilliseconds)
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, std::to_string(*desktop.doubleClickMilliseconds).c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw PlatformError("Cannot open the display: no X11 or Wayland desktop could be reached (is DISPLAY set?).");
  KeepX11ErrorsFromEndingTheProgram();
  // The raw X events show when another program destroys a window of ours,
  // which SDL itself does not report.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  state_->endNoticeEvent = SDL_RegisterEvents(1);
  state_->watcher = std::make_unique<EndNoticeWatcher>(state_->endNoticeEvent);
}

SdlPlatform::~SdlPlatform() {
  DestroyWindow();
  for (auto& [shape, cursor] : state_->cursors) SDL_FreeCursor(cursor);
  state_->watcher.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Size SdlPlatform::ScreenSize() {
  SDL_DisplayMode mode;
  const int index = state_->window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(state_->window)) : 0;
  if (SDL_GetCurrentDisplayMode(index, &mode) != 0) return {640, 480};
  return {mode.w, mode.h};
}

int SdlPlatform::LogicalPixelsPerInch() { return state_->pixelsPerInch; }

void SdlPlatform::CreateWindow(const WindowSettings& settings) {
  state_->window = SDL_CreateWindow(settings.title.c_str(), settings.position.x, settings.position.y,
                                    settings.size.width, settings.size.height,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (state_->window == nullptr) throw PlatformError(std::string("Cannot create the window: ") + SDL_GetError());
  if (settings.icon != nullptr && settings.icon->width > 0) {
    state_->iconSurface = SDL_CreateRGBSurfaceWithFormat(0, settings.icon->width, settings.icon->height, 32,
                                                         SDL_PIXELFORMAT_ARGB8888);
    if (state_->iconSurface != nullptr) {
      for (int y = 0; y < settings.icon->height; ++y)
        std::memcpy(static_cast<Uint8*>(state_->iconSurface->pixels) + y * state_->iconSurface->pitch,
                    settings.icon->argb.data() + static_cast<std::size_t>(y) * settings.icon->width,
                    static_cast<std::size_t>(settings.icon->width) * 4);
      SDL_SetWindowIcon(state_->window, state_->iconSurface);
    }
  }
}

void SdlPlatform::ShowWindow(Point topLeft) {
  if (state_->window == nullptr || state_->windowGone) return;
  SDL_SetWindowPosition(state_->window, topLeft.x, topLeft.y);
  SDL_ShowWindow(state_->window);
  SDL_RaiseWindow(state_->window);
}

std::uint32_t SdlPlatform::NativeWindowId() {
  return state_->window != nullptr ? SDL_GetWindowID(state_->window) : 0;
}

void SdlPlatform::HideWindow() {
  if (state_->window != nullptr && !state_->windowGone) SDL_HideWindow(state_->window);
}

void SdlPlatform::MinimizeWindow() {
  if (state_->window == nullptr || state_->windowGone) return;
  // Iconifying is a request to the window manager, and where none runs
  // nobody acts on it; the window leaves the screen all the same once it is
  // hidden as well, which SDL does only after the X server has unmapped it.
  SDL_MinimizeWindow(state_->window);
  SDL_HideWindow(state_->window);
}

void SdlPlatform::DestroyWindow() {
  if (state_->window != nullptr && state_->windowGone) PrepareToDestroyGoneWindow(state_->window);
  if (state_->window != nullptr) SDL_DestroyWindow(state_->window);
  state_->window = nullptr;
  state_->windowGone = false;
  if (state_->iconSurface != nullptr) SDL_FreeSurface(state_->iconSurface);
  state_->iconSurface = nullptr;
}

namespace {

// Copies one rectangle of the framebuffer to the window surface. The usual
// 32-bit surfaces get each pixel widened by FromRgb565, so the window shows
// exactly the colours the program defines (SDL's own blitter widens by a
// table of its own that differs by one level here and there); any other
// surface is left to SDL's conversion.
void CopyToSurface(const Image16& framebuffer, const Rect& area, SDL_Surface& target) {
  const Uint32 format = target.format->format;
  if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
    if (SDL_MUSTLOCK(&target) && SDL_LockSurface(&target) != 0) return;
    for (int y = area.top; y < area.Bottom(); ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target.pixels) + y * target.pitch);
      const std::uint16_t* source = framebuffer.Row(y);
      for (int x = area.left; x < area.Right(); ++x) {
        const Rgb888 c = FromRgb565(source[x]);
        row[x] = 0xFF000000U | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
      }
    }
    if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
    return;
  }
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint16_t*>(framebuffer.pixels.data()),
                                                           framebuffer.width, framebuffer.height, 16,
                                                           framebuffer.width * 2, SDL_PIXELFORMAT_RGB565);
  if (source == nullptr) return;
  SDL_Rect from{area.left, area.top, area.width, area.height};
  SDL_Rect to = from;
  SDL_BlitSurface(source, &from, &target, &to);
  SDL_FreeSurface(source);
}

}  // namespace

void SdlPlatform::Present(const Image16& framebuffer, std::span<const Rect> dirty) {
  if (state_->window == nullptr) return;
  SDL_Surface* target = SDL_GetWindowSurface(state_->window);
  if (target == nullptr) return;
  const Rect bounds{0, 0, std::min(framebuffer.width, target->w), std::min(framebuffer.height, target->h)};
  std::vector<SDL_Rect> rects;
  rects.reserve(dirty.size());
  for (const Rect& r : dirty) {
    const Rect area = Intersect(r, bounds);
    if (area.IsEmpty()) continue;
    CopyToSurface(framebuffer, area, *target);
    rects.push_back({area.left, area.top, area.width, area.height});
  }
  SDL_UpdateWindowSurfaceRects(state_->window, rects.data(), static_cast<int>(rects.size()));
}

std::optional<PlatformEvent> SdlPlatform::WaitEvent(std::optional<Clock::time_point> deadline) {
  using Type = PlatformEvent::Type;
  for (;;) {
    SDL_Event e;
    int got;
    if (!deadline) {
      got = SDL_WaitEvent(&e);
    } else {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      got = left <= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(left, 1 << 30)));
    }
    if (got == 0) {
      if (deadline && Clock::now() >= *deadline) return std::nullopt;
      continue;
    }
    PlatformEvent out;
    switch (e.type) {
      case SDL_MOUSEMOTION:
        out.type = Type::PointerMove;
        out.position = {e.motion.x, e.motion.y};
        out.shift = ToShiftState(SDL_GetModState());
        return out;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        out.type = e.type == SDL_MOUSEBUTTONDOWN ? Type::ButtonPress : Type::ButtonRelease;
        out.position = {e.button.x, e.button.y};
        out.button = ToMouseButton(e.button.button);
        // SDL counts the presses of a multiple click; every second one is
        // the second press of a double click, and the one after counts anew.
        out.doubleClick = e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks % 2 == 0;
        out.shift = ToShiftState(SDL_GetModState());
        return out;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? Type::KeyDown : Type::KeyUp;
        out.key = ToVirtualKey(e.key.keysym.sym);
        out.shift = ToShiftState(e.key.keysym.mod);
        if (out.key == 0) continue;
        return out;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          out.type = Type::CloseRequest;
          return out;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          out.type = Type::Expose;
          return out;
        }
        continue;
      case SDL_SYSWMEVENT:
        // A window destroyed by another program ends the program as the
        // system's end notice does.
        if (IsWindowDestroyed(e, state_->window)) {
          state_->windowGone = true;
          out.type = Type::EndSession;
          return out;
        }
        continue;
      default:
        if (e.type == state_->endNoticeEvent) {
          out.type = Type::EndSession;
          return out;
        }
        continue;
    }
  }
}

namespace {

void RunBox(const DialogRequest& request) {
  RunDialog(request);
  // While the box was up the main window took no input; what arrived for it
  // meanwhile is dropped rather than delivered late.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
}

}  // namespace

void SdlPlatform::RunMessageDialog(std::string_view caption, std::string_view text) {
  RunBox({.caption = caption,
          .text = text,
          .icon = DialogIcon::None,
          .owner = state_->window,
          .screen = ScreenSize(),
          .pixelsPerInch = state_->pixelsPerInch,
          .endNoticeEvent = state_->endNoticeEvent});
}

void SdlPlatform::RunErrorBox(std::string_view caption, std::string_view text) {
  RunBox({.caption = caption,
          .text = text,
          .icon = DialogIcon::Stop,
          .owner = state_->window,
          .screen = ScreenSize(),
          .pixelsPerInch = state_->pixelsPerInch,
          .endNoticeEvent = state_->endNoticeEvent});
}

void SdlPlatform::SetPointerShape(const CursorShape* shape) {
  if (shape == nullptr) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    return;
  }
  auto [it, added] = state_->cursors.try_emplace(shape, nullptr);
  if (added) it->second = CreateSdlCursor(*shape);
  SDL_SetCursor(it->second != nullptr ? it->second : SDL_GetDefaultCursor());
}

void SdlPlatform::SetPointerVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace ui
