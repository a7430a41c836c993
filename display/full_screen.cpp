#include "display/full_screen.h"

#include <exception>

namespace ombrel {

SurfaceDescription PrimarySurfaceDescription() {
  return {.size = kSurfaceDescriptionSize,
          .flags = kDdsdCaps | kDdsdBackBufferCount,
          .backBufferCount = 1,
          .caps = kDdscapsPrimarySurface | kDdscapsFlip | kDdscapsComplex};
}

void StartFullScreen(const FullScreenFields& fields, DisplayLibrary& library, DisplayWindow window, Shell& shell) {
  try {
    fields.DirectDrawObject = std::make_unique<TDirectDraw>(library);
    fields.DirectDrawObject->SetCooperativeLevel(window, kDdsclExclusive | kDdsclFullscreen);
    fields.DirectDrawObject->SetDisplayMode(kFullScreenWidth, kFullScreenHeight, kFullScreenBitsPerPixel);
    fields.PrimarySurface = &fields.DirectDrawObject->CreateSurface(PrimarySurfaceDescription());
    fields.BackSurface = &fields.PrimarySurface->GetAttachedSurface(kDdscapsBackBuffer);
    // A probe that the display's pixels can be reached; nothing is drawn.
    if (const auto dc = fields.PrimarySurface->GetDC()) {
      fields.PrimarySurface->ReleaseDC(*dc);
    }
  } catch (const std::exception&) {
    // Only failures are caught here: the orderly stop is not a
    // std::exception and must reach the shell as it is. The dialog is shown
    // while the display may still be at 640 x 480, as the failure left it.
    shell.ShowMessageDialog(kFullScreenFailedMessage);
    EndFullScreen(fields);
    throw;
  }
}

void EndFullScreen(const FullScreenFields& fields) {
  if (fields.DirectDrawObject == nullptr) {
    return;
  }
  fields.DirectDrawObject->RestoreDisplayMode();
  fields.DirectDrawObject.reset();
  fields.PrimarySurface = nullptr;
  fields.BackSurface = nullptr;
}

}  // namespace ombrel
