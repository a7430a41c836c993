/*
 * Wraps one DisplayDevice in TDirectDraw, which owns every surface it adopts, in the order made,
 * and turns each device result into an exception through CheckResult. A surface reaches the device
 * through its owner. Its attached surface is accepted only when the owner holds that id and it is
 * also listed among those made with the surface. The destructor releases the surfaces from the
 * newest back, then the device.
 */
#include "display/direct_draw.h"

#include <algorithm>
#include <string>

namespace ombrel {

TDirectDrawSurface& TDirectDrawSurface::GetAttachedSurface(std::uint32_t caps) {
  SurfaceId attached = 0;
  CheckResult(owner_.device_->GetAttachedSurface(id_, caps, attached));
  TDirectDrawSurface* known = owner_.Find(attached);
  if (known == nullptr || std::ranges::find(attached_, attached) == attached_.end()) {
    // The device answered success yet named a surface that was not made with
    // this one; nothing may be drawn through it.
    throw DirectDrawError("DirectDraw returned a surface that is not attached to the primary surface.");
  }
  return *known;
}

std::optional<DeviceContext> TDirectDrawSurface::GetDC() {
  DeviceContext dc = 0;
  const ResultCode code = owner_.device_->GetDC(id_, dc);
  // Still-drawing is tested before CheckResult, so it becomes an empty answer rather than a thrown
  // error.
  if (code == kDdErrWasStillDrawing) {
    return std::nullopt;
  }
  CheckResult(code);
  return dc;
}

void TDirectDrawSurface::ReleaseDC(DeviceContext dc) { CheckResult(owner_.device_->ReleaseDC(id_, dc)); }

TDirectDraw::TDirectDraw(DisplayLibrary& library) {
  if (!library.Linked()) {
    throw DirectDrawError(std::string(kNoDisplayLibraryText));
  }
  CheckResult(library.CreateDevice(device_));
  // A device that reports success yet gives none is still a failure.
  if (device_ == nullptr) {
    throw DirectDrawError::FromCode(kDdErrGeneric);
  }
}

TDirectDraw::~TDirectDraw() {
  // The back buffer goes before the primary surface it hangs on, and the
  // surfaces before the device that made them.
  while (!surfaces_.empty()) {
    device_->ReleaseSurface(surfaces_.back()->Id());
    surfaces_.pop_back();
  }
  device_.reset();
}

void TDirectDraw::SetCooperativeLevel(DisplayWindow window, std::uint32_t flags) {
  CheckResult(device_->SetCooperativeLevel(window, flags));
  // The level is kept only once the device has accepted it, since CheckResult throws first.
  level_ = flags;
}

void TDirectDraw::SetDisplayMode(int width, int height, int bitsPerPixel) {
  CheckResult(device_->SetDisplayMode(width, height, bitsPerPixel));
}

void TDirectDraw::RestoreDisplayMode() { CheckResult(device_->RestoreDisplayMode()); }

TDirectDrawSurface& TDirectDraw::CreateSurface(const SurfaceDescription& description) {
  SurfaceChain made;
  CheckResult(device_->CreateSurface(description, made));
  // Id 0 means no surface, so a success without a primary is refused.
  if (made.primary == 0) {
    throw DirectDrawError::FromCode(kDdErrGeneric);
  }
  // The primary goes in first, holding the back-buffer ids, so the back buffers follow it in
  // surfaces_ and are released before it.
  TDirectDrawSurface& primary = Adopt(made.primary, made.backBuffers);
  for (const SurfaceId back : made.backBuffers) {
    Adopt(back);
  }
  return primary;
}

TDirectDrawSurface& TDirectDraw::Adopt(SurfaceId id, std::vector<SurfaceId> attached) {
  // The reference stays valid as the vector grows, because each surface lives in its own
  // allocation.
  surfaces_.push_back(std::make_unique<TDirectDrawSurface>(*this, id, std::move(attached)));
  return *surfaces_.back();
}

TDirectDrawSurface* TDirectDraw::Find(SurfaceId id) {
  for (const auto& surface : surfaces_) {
    if (surface->Id() == id) {
      return surface.get();
    }
  }
  return nullptr;
}

}  // namespace ombrel
