// The seam under the display-mode layer: what the display system offers, one
// call per DirectDraw operation that the set-up and the restore make, each
// answering with a result code. The SDL implementation switches the real
// display; tests put a recording fake here, and testing/faulty_display.h fails
// any step on purpose.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/result_codes.h"

namespace ombrel {

// The platform's identifier of the window that full screen is bound to.
using DisplayWindow = std::uint32_t;
// A surface made by a device; 0 is none.
using SurfaceId = std::uint32_t;
// What a device hands out for drawing into a surface; 0 is none.
using DeviceContext = std::uintptr_t;

// The cooperative levels (exclusive full screen for the set-up, normal for a
// window on the desktop), the surface description and the capabilities that
// the set-up asks for.
inline constexpr std::uint32_t kDdsclFullscreen = 0x1;
inline constexpr std::uint32_t kDdsclNormal = 0x8;
inline constexpr std::uint32_t kDdsclExclusive = 0x10;
inline constexpr std::uint32_t kDdsdCaps = 0x1;
inline constexpr std::uint32_t kDdsdBackBufferCount = 0x20;
inline constexpr std::uint32_t kDdscapsBackBuffer = 0x4;
inline constexpr std::uint32_t kDdscapsComplex = 0x8;
inline constexpr std::uint32_t kDdscapsFlip = 0x10;
inline constexpr std::uint32_t kDdscapsPrimarySurface = 0x200;
// The size of a surface description; a description of another size is
// refused.
inline constexpr std::uint32_t kSurfaceDescriptionSize = 108;

// The fields of a surface description that the set-up gives; the flags say
// which of them count.
struct SurfaceDescription {
  std::uint32_t size = 0;
  std::uint32_t flags = 0;
  std::uint32_t backBufferCount = 0;
  std::uint32_t caps = 0;
};

// The surfaces one CreateSurface call made: the primary surface and the
// back buffers attached to it.
struct SurfaceChain {
  SurfaceId primary = 0;
  std::vector<SurfaceId> backBuffers;
};

// One DirectDraw object's worth of the display. Releasing the device (its
// destructor) lets go of the display without restoring its mode.
class DisplayDevice {
 public:
  virtual ~DisplayDevice() = default;
  virtual ResultCode SetCooperativeLevel(DisplayWindow window, std::uint32_t flags) = 0;
  virtual ResultCode SetDisplayMode(int width, int height, int bitsPerPixel) = 0;
  // A primary surface with the back buffers the description asks for.
  virtual ResultCode CreateSurface(const SurfaceDescription& description, SurfaceChain& made) = 0;
  virtual ResultCode GetAttachedSurface(SurfaceId surface, std::uint32_t caps, SurfaceId& attached) = 0;
  virtual ResultCode GetDC(SurfaceId surface, DeviceContext& dc) = 0;
  virtual ResultCode ReleaseDC(SurfaceId surface, DeviceContext dc) = 0;
  virtual ResultCode RestoreDisplayMode() = 0;
  virtual void ReleaseSurface(SurfaceId surface) = 0;
};

// The display system as the program finds it when it starts.
class DisplayLibrary {
 public:
  virtual ~DisplayLibrary() = default;
  // False when this desktop offers no way to switch the display mode at all;
  // the set-up then fails at its first step, as for a display library that
  // cannot be found.
  virtual bool Linked() const = 0;
  // A device on the default display.
  virtual ResultCode CreateDevice(std::unique_ptr<DisplayDevice>& device) = 0;
};

}  // namespace ombrel
