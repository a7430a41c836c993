#include "ui/sdl_platform.h"

#include "ui/desktop.h"
#include "ui/end_notice.h"
#include "ui/message_box.h"
#include "ui/picture_scaling.h"
#include "ui/rgb565.h"
#include "ui/sdl_events.h"
#include "ui/sdl_handles.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace ui {
namespace {

// Where the desktop publishes no double-click distance: a few pixels, as the
// common desktops default to.
constexpr int kDefaultDoubleClickDistance = 5;

// SDL's video (and with it its event queue) for as long as the platform runs.
class VideoSubsystem {
 public:
  VideoSubsystem() {
    // The program has an entry of its own on every system, not SDL's.
    SDL_SetMainReady();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw PlatformError(NoDesktopText());
    DesktopVideoStarted();
    // The raw system events show what SDL itself does not report: a window
    // of ours destroyed by another program (X11), the end of the session
    // (Windows).
    rawEventsBefore_ = SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  ~VideoSubsystem() {
    SDL_EventState(SDL_SYSWMEVENT, rawEventsBefore_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;

 private:
  Uint8 rawEventsBefore_ = SDL_DISABLE;
};

// Windows semantics of a monochrome pointer (AND and XOR masks) in SDL's
// terms: SDL's data bit is set for black and for inverting pixels, its mask
// bit for the opaque ones.
CursorPtr CreateSdlCursor(const CursorShape& shape) {
  std::vector<Uint8> data(shape.xorMask.size()), mask(shape.andMask.size());
  for (std::size_t i = 0; i < data.size() && i < mask.size(); ++i) {
    data[i] = static_cast<Uint8>(~(shape.andMask[i] ^ shape.xorMask[i]));
    mask[i] = static_cast<Uint8>(~shape.andMask[i]);
  }
  return CursorPtr(SDL_CreateCursor(data.data(), mask.data(), shape.width, shape.height, shape.hotX, shape.hotY));
}

// The task-bar icon as an SDL surface; null when there is none or SDL cannot
// make one. SDL keeps a copy of its own once the icon is set.
SurfacePtr CreateIconSurface(const IconImage* icon) {
  if (icon == nullptr || icon->width <= 0) return nullptr;
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, icon->width, icon->height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) return nullptr;
  for (int y = 0; y < icon->height; ++y) {
    std::memcpy(static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                icon->argb.data() + static_cast<std::size_t>(y) * icon->width,
                static_cast<std::size_t>(icon->width) * 4);
  }
  return surface;
}

// The main window. Another program may destroy it under us: then SDL must not
// be asked to show, hide or iconify it any more, and needs help to let go.
class MainWindow {
 public:
  explicit MainWindow(const WindowSettings& settings)
      : window_(SDL_CreateWindow(settings.title.c_str(), settings.position.x, settings.position.y, settings.size.width,
                                 settings.size.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS)) {
    if (!window_) throw PlatformError(std::string("Cannot create the window: ") + SDL_GetError());
    if (const SurfacePtr icon = CreateIconSurface(settings.icon)) SDL_SetWindowIcon(window_.get(), icon.get());
  }
  ~MainWindow() {
    if (gone_) PrepareToDestroyGoneWindow(window_.get());
  }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  SDL_Window* Get() const { return window_.get(); }
  // The window while SDL may still act on it; null once it is gone.
  SDL_Window* Live() const { return gone_ ? nullptr : window_.get(); }
  void MarkGone() { gone_ = true; }

 private:
  WindowPtr window_;
  bool gone_ = false;
};

// Two presses count as a double click only as near together as the desktop's
// own setting says, else within a few pixels as desktops have it. SDL's own
// 32 pixels would swallow a quick click on the next title, which lies 36
// pixels lower, as the second press of a double click.
std::string DoubleClickRadius(const DesktopSettings& desktop) {
  return std::to_string(desktop.doubleClickDistance.value_or(kDefaultDoubleClickDistance));
}

std::optional<std::string> DoubleClickTime(const DesktopSettings& desktop) {
  if (!desktop.doubleClickMilliseconds) return std::nullopt;
  return std::to_string(*desktop.doubleClickMilliseconds);
}

}  // namespace

// Everything the platform takes, in the order it takes it; each member lets go
// of its part when it goes, so a failure half-way through start-up gives back
// what was taken, and shut-down undoes what start-up set.
struct SdlPlatform::State {
  EndNoticeHeld endNoticeHeld;
  ScopedHint noSignalHandlers{SDL_HINT_NO_SIGNAL_HANDLERS, "1"};
  // SDL's accelerated path would load a whole OpenGL stack to show a 640 x 480
  // picture; the plain window surface does the job.
  ScopedHint noAcceleration{SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"};
  ScopedHint keepOnFocusLoss{SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0"};
  // A click that activates the window is a click on the menu too, as it is
  // in the system's own windows.
  ScopedHint clickThrough{SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"};
  ScopedHint videoDrivers{SDL_HINT_VIDEODRIVER, DesktopVideoDrivers()};
  // On Windows the program declares no DPI awareness, as a program of its
  // kind does, and SDL must declare none either, whatever the environment
  // says: the pixels per inch the program reads are those Windows reports to
  // such a program. Other systems ignore these two hints.
  ScopedHint noDpiAwareness{SDL_HINT_WINDOWS_DPI_AWARENESS, ""};
  ScopedHint noDpiScaling{SDL_HINT_WINDOWS_DPI_SCALING, "0"};
  const DesktopSettings desktop = ReadDesktopSettings();
  ScopedHint doubleClickRadius{SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, DoubleClickRadius(desktop)};
  ScopedHint doubleClickTime{SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, DoubleClickTime(desktop)};
  VideoSubsystem video;
  const Uint32 endNoticeEvent = SDL_RegisterEvents(1);
  EndNoticeWatcher watcher{endNoticeEvent};
  // Each pointer shape as made for SDL, at each whole multiple it was drawn
  // at; the shape the program set, and the multiple it is drawn at now.
  std::map<std::pair<const CursorShape*, int>, CursorPtr> cursors;
  const CursorShape* pointerShape = nullptr;
  int pointerScale = 1;
  std::optional<MainWindow> window;

  // The window's size as it was made, and the size the scaled picture was
  // last drawn for: a new size draws the whole window, bars and all.
  Size madeAt;
  Size scaledFor;
  // The picture a window in the desktop's frame shows, and where the window
  // was put on the desktop.
  std::optional<Size> framedPicture;
  Point framedAt;
  // The Enter of an Alt+Enter is down.
  bool switchKeyHeld = false;

  SDL_Window* Window() const { return window ? window->Get() : nullptr; }
  SDL_Window* LiveWindow() const { return window ? window->Live() : nullptr; }

  // Where the picture lies in a full-screen window that the desktop made
  // another size than the mode it asked for (a Wayland compositor gives the
  // output's own size); nothing while the window has the mode's size or the
  // one it was made with (an X server that switches the mode for real leaves
  // it so where no window manager runs, and shows its top-left), where the
  // picture goes unscaled.
  // In the desktop's frame the picture fills the window as the user sizes
  // it, and a window of the picture's own size shows it unscaled.
  std::optional<PictureFit> ScaledFit() const {
    SDL_Window* w = LiveWindow();
    if (w == nullptr) return std::nullopt;
    Size size;
    SDL_GetWindowSize(w, &size.width, &size.height);
    if (framedPicture) {
      if (size == *framedPicture) return std::nullopt;
      return FitPicture(*framedPicture, size);
    }
    if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) == 0) return std::nullopt;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(w, &mode) != 0) return std::nullopt;
    if (size == Size{mode.w, mode.h} || size == madeAt) return std::nullopt;
    return FitPicture({mode.w, mode.h}, size);
  }

  // The pointer drawn at `scale` times its size, made for SDL once.
  void ShowPointer(const CursorShape* shape, int scale) {
    pointerShape = shape;
    pointerScale = scale;
    if (shape == nullptr) {
      SDL_SetCursor(SDL_GetDefaultCursor());
      return;
    }
    auto [it, added] = cursors.try_emplace({shape, scale}, nullptr);
    if (added) it->second = CreateSdlCursor(scale == 1 ? *shape : ScaleCursor(*shape, scale));
    SDL_SetCursor(it->second ? it->second.get() : SDL_GetDefaultCursor());
  }

  // The pointer goes with the picture's scale: a window of a new size may
  // need it larger or smaller.
  void FollowPictureScale(const std::optional<PictureFit>& fit) {
    const int scale = fit ? PointerScale(*fit) : 1;
    if (scale != pointerScale && pointerShape != nullptr) ShowPointer(pointerShape, scale);
    pointerScale = scale;
  }
};

SdlPlatform::SdlPlatform() : state_(std::make_unique<State>()) {}

SdlPlatform::~SdlPlatform() = default;

Size SdlPlatform::ScreenSize() {
  if (const std::optional<Size> size = SystemScreenSize()) return *size;
  SDL_DisplayMode mode;
  const int index = state_->Window() != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(state_->Window())) : 0;
  if (SDL_GetCurrentDisplayMode(index, &mode) != 0) return {640, 480};
  return {mode.w, mode.h};
}

int SdlPlatform::LogicalPixelsPerInch() { return state_->desktop.pixelsPerInch; }

void SdlPlatform::CreateWindow(const WindowSettings& settings) {
  if (state_->window)
    throw std::logic_error("The platform has one main window, and it exists already; a second cannot be created.");
  state_->window.emplace(settings);
  state_->madeAt = settings.size;
}

void SdlPlatform::ShowWindow(Point topLeft) {
  SDL_Window* window = state_->LiveWindow();
  if (window == nullptr) return;
  if (state_->framedPicture) topLeft = state_->framedAt;
  SDL_SetWindowPosition(window, topLeft.x, topLeft.y);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

std::uint32_t SdlPlatform::NativeWindowId() {
  return state_->Window() != nullptr ? SDL_GetWindowID(state_->Window()) : 0;
}

void SdlPlatform::HideWindow() {
  if (SDL_Window* window = state_->LiveWindow()) SDL_HideWindow(window);
}

void SdlPlatform::MinimizeWindow() {
  SDL_Window* window = state_->LiveWindow();
  if (window == nullptr) return;
  // Iconifying is a request to the window manager, and where none runs
  // nobody acts on it; the window leaves the screen all the same once it is
  // hidden as well, which SDL does only after the X server has unmapped it.
  SDL_MinimizeWindow(window);
  SDL_HideWindow(window);
}

void SdlPlatform::DestroyWindow() { state_->window.reset(); }

void SdlPlatform::SetDesktopFrame(std::optional<Size> picture) {
  state_->framedPicture = picture;
  SDL_Window* window = state_->LiveWindow();
  if (window == nullptr) return;
  if (!picture) {
    SDL_SetWindowResizable(window, SDL_FALSE);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowSize(window, state_->madeAt.width, state_->madeAt.height);
    return;
  }
  // As large as whole multiples of the picture allow on the part of the
  // desktop that windows may use, centred on it, and never smaller than
  // the picture itself.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    SDL_GetDisplayBounds(display, &usable);
  const Size size = DesktopWindowSize(*picture, {usable.w, usable.h});
  state_->framedAt = {usable.x + std::max(0, (usable.w - size.width) / 2),
                      usable.y + std::max(0, (usable.h - size.height) / 2)};
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  SDL_SetWindowMinimumSize(window, picture->width, picture->height);
  SDL_SetWindowSize(window, size.width, size.height);
  SDL_SetWindowPosition(window, state_->framedAt.x, state_->framedAt.y);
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
      auto* row =
          reinterpret_cast<Uint32*>(static_cast<Uint8*>(target.pixels) + static_cast<std::ptrdiff_t>(y) * target.pitch);
      const std::uint16_t* source = framebuffer.Row(y);
      for (int x = area.left; x < area.Right(); ++x) {
        const Rgb888 c = FromRgb565(source[x]);
        row[x] = 0xFF000000U | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
      }
    }
    if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
    return;
  }
  const SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint16_t*>(framebuffer.pixels.data()),
                                                             framebuffer.width, framebuffer.height, 16,
                                                             framebuffer.width * 2, SDL_PIXELFORMAT_RGB565));
  if (!source) return;
  SDL_Rect from{area.left, area.top, area.width, area.height};
  SDL_Rect to = from;
  SDL_BlitSurface(source.get(), &from, &target, &to);
}

// Draws `area` of a scaled window: straight into the usual 32-bit surfaces,
// through a 32-bit copy into any other.
void DrawScaledToSurface(const Image16& framebuffer, const PictureFit& fit, const Rect& area, SDL_Surface& target) {
  const Uint32 format = target.format->format;
  if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
    if (SDL_MUSTLOCK(&target) && SDL_LockSurface(&target) != 0) return;
    auto* first = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(target.pixels) +
                                                   static_cast<std::ptrdiff_t>(area.top) * target.pitch) +
                  area.left;
    DrawScaled(framebuffer, fit, area, {first, target.pitch / 4});
    if (SDL_MUSTLOCK(&target)) SDL_UnlockSurface(&target);
    return;
  }
  const SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormat(0, area.width, area.height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!pixels) return;
  DrawScaled(framebuffer, fit, area, {static_cast<std::uint32_t*>(pixels->pixels), pixels->pitch / 4});
  SDL_Rect to{area.left, area.top, area.width, area.height};
  SDL_BlitSurface(pixels.get(), nullptr, &target, &to);
}

// The window areas a scaled window redraws for the framebuffer's dirty
// rectangles: the whole window when its size is new or the whole picture
// changed, else each rectangle's scaled reach.
std::vector<Rect> ScaledAreas(const PictureFit& fit, std::span<const Rect> dirty, bool newSize) {
  const Rect picture{0, 0, fit.picture.width, fit.picture.height};
  const Rect window{0, 0, fit.window.width, fit.window.height};
  const bool whole = newSize || std::ranges::any_of(dirty, [&](const Rect& r) { return r.Contains(picture); });
  if (whole) return {window};
  std::vector<Rect> areas;
  for (const Rect& r : dirty)
    if (const Rect area = PictureToWindow(fit, r); !area.IsEmpty()) areas.push_back(area);
  return areas;
}

}  // namespace

void SdlPlatform::Present(const Image16& framebuffer, std::span<const Rect> dirty) {
  SDL_Window* window = state_->Window();
  if (window == nullptr) return;
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr) return;
  std::optional<PictureFit> fit = state_->ScaledFit();
  state_->FollowPictureScale(fit);
  if (fit) {
    // The surface is the window's size as SDL last heard it.
    *fit = FitPicture(fit->picture, {target->w, target->h});
    const bool newSize = state_->scaledFor != fit->window;
    state_->scaledFor = fit->window;
    std::vector<SDL_Rect> rects;
    for (const Rect& area : ScaledAreas(*fit, dirty, newSize)) {
      DrawScaledToSurface(framebuffer, *fit, area, *target);
      rects.push_back({area.left, area.top, area.width, area.height});
    }
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    return;
  }
  state_->scaledFor = {};
  const Rect bounds{0, 0, std::min(framebuffer.width, target->w), std::min(framebuffer.height, target->h)};
  std::vector<SDL_Rect> rects;
  rects.reserve(dirty.size());
  for (const Rect& r : dirty) {
    const Rect area = Intersect(r, bounds);
    if (area.IsEmpty()) continue;
    CopyToSurface(framebuffer, area, *target);
    rects.push_back({area.left, area.top, area.width, area.height});
  }
  SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

namespace {

// Takes the next SDL event, waiting for one until `deadline` (forever without
// one); false when none came in time. SDL answers a wait it cannot make (its
// event queue is gone) with the same 0 as a time-out; no event would ever
// come again, so that ends the program rather than leave its loop spinning.
bool TakeSdlEvent(SDL_Event& e, std::optional<Clock::time_point> deadline) {
  int taken = 0;
  if (!deadline) {
    taken = SDL_WaitEvent(&e);
  } else {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    taken =
        left <= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(left, 1 << 30)));
  }
  if (taken != 0) return true;
  if (!deadline || SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) < 0)
    throw PlatformError(std::string("The event loop cannot go on: SDL could not wait for the next event (") +
                        SDL_GetError() + ").");
  return false;
}

}  // namespace

std::optional<PlatformEvent> SdlPlatform::WaitEvent(std::optional<Clock::time_point> deadline) {
  for (;;) {
    SDL_Event e;
    if (!TakeSdlEvent(e, deadline)) {
      if (deadline && Clock::now() >= *deadline) return std::nullopt;
      continue;
    }
    const SdlEventContext context{.window = state_->Window(),
                                  .endNoticeEvent = state_->endNoticeEvent,
                                  .modifiers = static_cast<std::uint16_t>(SDL_GetModState()),
                                  .switchKeyHeld = state_->switchKeyHeld};
    std::optional<PlatformEvent> event = TranslateSdlEvent(e, context);
    state_->switchKeyHeld = SwitchKeyHeldAfter(e, context);
    if (!event) continue;
    if (IsPointerEvent(event->type))
      if (const std::optional<PictureFit> fit = state_->ScaledFit())
        event->position = PointerInPicture(*fit, event->type, event->position);
    // Another program destroyed the main window: SDL must leave that window
    // alone from now on.
    if (e.type == SDL_SYSWMEVENT && state_->window &&
        ReadRawEvent(e, state_->Window()) == RawEventMeaning::MainWindowDestroyed)
      state_->window->MarkGone();
    return event;
  }
}

void SdlPlatform::RunMessageBox(std::string_view caption, std::string_view text, DialogIcon icon) {
  // The box goes in the middle of what the user sees, at the picture's
  // scale: where the picture is shown scaled (a full-screen window that the
  // desktop made the output's size or scales to it, a window in the
  // desktop's frame) in the middle of it, as much larger as the picture is;
  // else in the middle of the screen.
  const Size screen = ScreenSize();
  Rect area{0, 0, screen.width, screen.height};
  double scale = 1;
  SDL_Window* window = state_->LiveWindow();
  std::optional<PictureFit> fit = state_->ScaledFit();
  Point at;
  if (window != nullptr) SDL_GetWindowPosition(window, &at.x, &at.y);
  if (!fit && state_->framedPicture && window != nullptr)
    fit = FitPicture(*state_->framedPicture, *state_->framedPicture);
  // A full-screen window of the mode's size that the desktop itself shows
  // scaled to a larger screen: the picture fills that screen.
  SDL_DisplayMode mode;
  if (!fit && window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 &&
      SDL_GetWindowDisplayMode(window, &mode) == 0)
    if (const std::optional<Size> scaling = ScreenScalingTheWindow(window);
        scaling && *scaling != Size{mode.w, mode.h}) {
      fit = FitPicture({mode.w, mode.h}, *scaling);
      at = {0, 0};
    }
  if (fit && window != nullptr) {
    area = fit->destination.Offset(at);
    scale = static_cast<double>(fit->destination.height) / fit->picture.height;
  }
  RunDialog({.caption = caption,
             .text = text,
             .icon = icon,
             .owner = state_->Window(),
             .screen = {area.width, area.height},
             .origin = {area.left, area.top},
             .pixelsPerInch = static_cast<int>(std::lround(state_->desktop.pixelsPerInch * scale)),
             .endNoticeEvent = state_->endNoticeEvent});
  // While the box was up the main window took no input; what arrived for it
  // meanwhile is dropped rather than delivered late.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
}

void SdlPlatform::SetPointerShape(const CursorShape* shape) {
  const std::optional<PictureFit> fit = state_->ScaledFit();
  state_->ShowPointer(shape, fit ? PointerScale(*fit) : 1);
}

void SdlPlatform::SetPointerVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace ui
