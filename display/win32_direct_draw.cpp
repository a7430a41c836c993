#include "display/win32_direct_draw.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <ddraw.h>
#include <windows.h>

#include <string>
#include <utility>

namespace ombrel {
namespace {

// A loaded library, unloaded when its owner goes.
class LoadedModule {
 public:
  explicit LoadedModule(HMODULE module) : module_(module) {}
  ~LoadedModule() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HMODULE Get() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

// One reference to a COM interface, released once when its owner goes or is
// reset.
template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  Interface* Get() const { return p_; }
  Interface* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The place for a call that hands out a new reference.
  Interface** Receive() {
    Reset();
    return &p_;
  }
  void Reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }

 private:
  Interface* p_ = nullptr;
};

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

ResultCode ToResult(HRESULT result) { return static_cast<ResultCode>(result); }

// The main window's handle, for the window id the platform gives: SDL's id
// of the window. Null when there is no such window; DirectDraw then answers
// for itself.
HWND WindowHandle(DisplayWindow window) {
  SDL_Window* sdlWindow = window != 0 ? SDL_GetWindowFromID(window) : nullptr;
  if (sdlWindow == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

constexpr SurfaceId kPrimaryId = 1;
constexpr SurfaceId kBackBufferId = 2;

// One DirectDraw object with the surfaces made through it. Going, it
// releases the back buffer, the primary surface, then the object.
class DirectDrawDevice final : public DisplayDevice {
 public:
  explicit DirectDrawDevice(ComRef<IDirectDraw> object) : object_(std::move(object)) {
    SDL_AddEventWatch(&DirectDrawDevice::OnEvent, this);
  }
  ~DirectDrawDevice() override {
    SDL_DelEventWatch(&DirectDrawDevice::OnEvent, this);
    back_.Reset();
    primary_.Reset();
  }
  DirectDrawDevice(const DirectDrawDevice&) = delete;
  DirectDrawDevice& operator=(const DirectDrawDevice&) = delete;

  ResultCode SetCooperativeLevel(DisplayWindow window, std::uint32_t flags) override {
    window_ = WindowHandle(window);
    return ToResult(object_->SetCooperativeLevel(window_, flags));
  }

  ResultCode SetDisplayMode(int width, int height, int bitsPerPixel) override {
    return ToResult(object_->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                            static_cast<DWORD>(bitsPerPixel)));
  }

  // The layer's description in DirectDraw's own: every field but the four
  // given is zero. Its size is this build's DDSURFACEDESC: the layer's 108
  // bytes are the 32-bit layout, and a 64-bit DirectDraw takes its own.
  ResultCode CreateSurface(const SurfaceDescription& description, SurfaceChain& made) override {
    if (description.size != kSurfaceDescriptionSize) return ToResult(DDERR_INVALIDPARAMS);
    DDSURFACEDESC native{};
    native.dwSize = sizeof native;
    native.dwFlags = description.flags;
    native.dwBackBufferCount = description.backBufferCount;
    native.ddsCaps.dwCaps = description.caps;
    const HRESULT result = object_->CreateSurface(&native, primary_.Receive(), nullptr);
    if (FAILED(result)) return ToResult(result);
    made.primary = kPrimaryId;
    // The back buffer is DirectDraw's to hand out through GetAttachedSurface;
    // it goes by this id from then on.
    made.backBuffers.clear();
    if ((description.flags & kDdsdBackBufferCount) != 0 && description.backBufferCount > 0)
      made.backBuffers.push_back(kBackBufferId);
    return kDdOk;
  }

  ResultCode GetAttachedSurface(SurfaceId surface, std::uint32_t caps, SurfaceId& attached) override {
    if (surface != kPrimaryId || !primary_) return ToResult(DDERR_INVALIDOBJECT);
    DDSCAPS wanted{};
    wanted.dwCaps = caps;
    const HRESULT result = primary_->GetAttachedSurface(&wanted, back_.Receive());
    if (FAILED(result)) return ToResult(result);
    attached = kBackBufferId;
    return kDdOk;
  }

  ResultCode GetDC(SurfaceId surface, DeviceContext& dc) override {
    IDirectDrawSurface* pixels = Surface(surface);
    if (pixels == nullptr) return ToResult(DDERR_INVALIDOBJECT);
    HDC handle = nullptr;
    const HRESULT result = pixels->GetDC(&handle);
    if (result == DD_OK) dc = reinterpret_cast<DeviceContext>(handle);
    return ToResult(result);
  }

  // A device context given back on the primary surface: Wine then shows the
  // surface's pixels (black) over the window a moment later, and asks it for
  // no repaint; at the program's start the intro is black anyway, but full
  // screen taken over a window already drawn (Alt+Enter) would stay black.
  // So the window is asked to draw itself again, after whatever the surface
  // did; on Windows the screen simply keeps the window's picture.
  ResultCode ReleaseDC(SurfaceId surface, DeviceContext dc) override {
    IDirectDrawSurface* pixels = Surface(surface);
    if (pixels == nullptr) return ToResult(DDERR_INVALIDOBJECT);
    const HRESULT result = pixels->ReleaseDC(reinterpret_cast<HDC>(dc));
    if (result == DD_OK && surface == kPrimaryId && window_ != nullptr) ::InvalidateRect(window_, nullptr, FALSE);
    return ToResult(result);
  }

  ResultCode RestoreDisplayMode() override { return ToResult(object_->RestoreDisplayMode()); }

  void ReleaseSurface(SurfaceId surface) override {
    if (surface == kBackBufferId) back_.Reset();
    if (surface == kPrimaryId) primary_.Reset();
  }

 private:
  // Once the main window has answered WM_ENDSESSION, Windows may end the
  // process at any moment, before the program's own orderly end comes to
  // restoring the mode. So the mode goes back here, as SDL hands the message
  // on, inside the window's answer; the orderly end restores it again, which
  // does nothing more. SDL calls this for every event it queues, from the
  // thread that queues it; window messages come on the GUI thread.
  static int SDLCALL OnEvent(void* device, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
        event->syswm.msg->subsystem != SDL_SYSWM_WINDOWS)
      return 0;
    const auto& message = event->syswm.msg->msg.win;
    if (message.msg == WM_ENDSESSION && message.wParam != FALSE)
      static_cast<DirectDrawDevice*>(device)->object_->RestoreDisplayMode();
    return 0;
  }

  IDirectDrawSurface* Surface(SurfaceId surface) const {
    if (surface == kPrimaryId) return primary_.Get();
    if (surface == kBackBufferId) return back_.Get();
    return nullptr;
  }

  // The window the cooperative level was last set for.
  HWND window_ = nullptr;
  // Declared first, released last.
  ComRef<IDirectDraw> object_;
  ComRef<IDirectDrawSurface> primary_;
  ComRef<IDirectDrawSurface> back_;
};

// Loads the library from the system folder by its full path; null when it is
// not there or the folder cannot be read.
HMODULE LoadFromSystemFolder(const std::string& library) {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + std::wstring(library.begin(), library.end());
  return ::LoadLibraryW(path.c_str());
}

}  // namespace

struct Win32DirectDrawLibrary::Loaded {
  explicit Loaded(HMODULE loaded) : module(loaded) {}
  LoadedModule module;
  DirectDrawCreateFunction create = nullptr;
  bool linked = false;
};

Win32DirectDrawLibrary::Win32DirectDrawLibrary(const std::string& library)
    : loaded_(std::make_unique<Loaded>(LoadFromSystemFolder(library))) {
  const HMODULE module = loaded_->module.Get();
  if (module == nullptr) return;
  // Only DirectDrawCreate is called; the other two belong to every
  // DirectDraw, and a library without them is not one.
  const FARPROC create = ::GetProcAddress(module, "DirectDrawCreate");
  const bool complete = create != nullptr && ::GetProcAddress(module, "DirectDrawEnumerateA") != nullptr &&
                        ::GetProcAddress(module, "DirectDrawCreateClipper") != nullptr;
  if (!complete) return;
  loaded_->create = reinterpret_cast<DirectDrawCreateFunction>(reinterpret_cast<void*>(create));
  loaded_->linked = true;
}

Win32DirectDrawLibrary::~Win32DirectDrawLibrary() = default;

bool Win32DirectDrawLibrary::Linked() const { return loaded_->linked; }

ResultCode Win32DirectDrawLibrary::CreateDevice(std::unique_ptr<DisplayDevice>& device) {
  if (!loaded_->linked) return ToResult(DDERR_GENERIC);
  ComRef<IDirectDraw> object;
  const HRESULT result = loaded_->create(nullptr, object.Receive(), nullptr);
  if (FAILED(result)) return ToResult(result);
  device = std::make_unique<DirectDrawDevice>(std::move(object));
  return kDdOk;
}

}  // namespace ombrel
