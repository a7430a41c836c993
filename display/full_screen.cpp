#include "display/full_screen.h"

#include <exception>

namespace ombrel {

SurfaceDescription PrimarySurfaceDescription() {
  return {.size = kSurfaceDescriptionSize,
          .flags = kDdsdCaps | kDdsdBackBufferCount,
          .backBufferCount = 1,
          .caps = kDdscapsPrimarySurface | kDdscapsFlip | kDdscapsComplex};
}

namespace {

// A failure of the set-up: the user is told while the display may still be
// at 640 x 480, as the failure left it; then the display is given back.
void AnswerFailedSetUp(const FullScreenFields& fields, Shell& shell) {
  shell.ShowMessageDialog(kFullScreenFailedMessage);
  EndFullScreen(fields);
}

}  // namespace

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
    // std::exception and must reach the shell as it is.
    AnswerFailedSetUp(fields, shell);
    throw;
  }
}

void EndFullScreen(const FullScreenFields& fields) {
  if (fields.DirectDrawObject == nullptr) {
    return;
  }
  // At the normal level DirectDraw would refuse the restore; the way to the
  // window made it already.
  if (!FullScreenLeft(fields)) {
    fields.DirectDrawObject->RestoreDisplayMode();
  }
  fields.DirectDrawObject.reset();
  fields.PrimarySurface = nullptr;
  fields.BackSurface = nullptr;
}

bool FullScreenLeft(const FullScreenFields& fields) {
  return fields.DirectDrawObject != nullptr && fields.DirectDrawObject->CooperativeLevel() == kDdsclNormal;
}

void LeaveFullScreen(const FullScreenFields& fields, DisplayWindow window) {
  if (fields.DirectDrawObject == nullptr || FullScreenLeft(fields)) {
    return;
  }
  fields.DirectDrawObject->RestoreDisplayMode();
  fields.DirectDrawObject->SetCooperativeLevel(window, kDdsclNormal);
}

void ReturnToFullScreen(const FullScreenFields& fields, DisplayWindow window, Shell& shell) {
  if (!FullScreenLeft(fields)) {
    return;
  }
  try {
    fields.DirectDrawObject->SetCooperativeLevel(window, kDdsclExclusive | kDdsclFullscreen);
    fields.DirectDrawObject->SetDisplayMode(kFullScreenWidth, kFullScreenHeight, kFullScreenBitsPerPixel);
  } catch (const std::exception&) {
    AnswerFailedSetUp(fields, shell);
    throw;
  }
}

}  // namespace ombrel
