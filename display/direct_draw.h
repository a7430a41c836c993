// The display-mode layer's objects: the DirectDraw object and its surfaces,
// named TDirectDraw and TDirectDrawSurface. Every operation turns a result
// code other than success into a DirectDrawError with the text the user reads.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "display/display_driver.h"

namespace ombrel {

class TDirectDraw;

// A surface, owned by the DirectDraw object that made it.
class TDirectDrawSurface {
 public:
  TDirectDrawSurface(TDirectDraw& owner, SurfaceId id, std::vector<SurfaceId> attached = {})
      : owner_(owner), id_(id), attached_(std::move(attached)) {}
  TDirectDrawSurface(const TDirectDrawSurface&) = delete;
  TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

  // The surface attached to this one with the given capabilities; it must be
  // one that the same object made with this one.
  TDirectDrawSurface& GetAttachedSurface(std::uint32_t caps);
  // A device context for drawing into the surface. Nothing when the display
  // answers that earlier drawing is still going on: that is not a failure,
  // and there is then nothing to give back.
  std::optional<DeviceContext> GetDC();
  void ReleaseDC(DeviceContext dc);

  SurfaceId Id() const { return id_; }

 private:
  TDirectDraw& owner_;
  SurfaceId id_;
  std::vector<SurfaceId> attached_;  // made together with this one
};

// The DirectDraw object: the display held through one device.
class TDirectDraw {
 public:
  // Creates the object on the default display driver. Throws DirectDrawError
  // with the missing-library text when the library offers no mode switching.
  explicit TDirectDraw(DisplayLibrary& library);
  // Releases the surfaces, newest first, then the device.
  ~TDirectDraw();
  TDirectDraw(const TDirectDraw&) = delete;
  TDirectDraw& operator=(const TDirectDraw&) = delete;

  void SetCooperativeLevel(DisplayWindow window, std::uint32_t flags);
  void SetDisplayMode(int width, int height, int bitsPerPixel);
  void RestoreDisplayMode();
  // The primary surface and the back buffers attached to it, all owned here.
  TDirectDrawSurface& CreateSurface(const SurfaceDescription& description);
  // The cooperative level last set, or nothing before any was.
  std::optional<std::uint32_t> CooperativeLevel() const { return level_; }

 private:
  friend class TDirectDrawSurface;
  TDirectDrawSurface& Adopt(SurfaceId id, std::vector<SurfaceId> attached = {});
  TDirectDrawSurface* Find(SurfaceId id);

  std::unique_ptr<DisplayDevice> device_;
  // In the order they were made: the primary surface, then its back buffer.
  std::vector<std::unique_ptr<TDirectDrawSurface>> surfaces_;
  std::optional<std::uint32_t> level_;
};

}  // namespace ombrel
