/*
 * Wraps a real display library so that one chosen step answers with a set code while every other
 * call reaches the real device. The library wraps each device it creates in a device that carries
 * the same fault, so the fault holds for the whole set-up and restore.
 */
#include "testing/faulty_display.h"

namespace ombrel {
namespace {

class FaultyDevice final : public DisplayDevice {
 public:
  FaultyDevice(std::unique_ptr<DisplayDevice> real, DisplayFault fault) : real_(std::move(real)), fault_(fault) {}

  ResultCode SetCooperativeLevel(DisplayWindow window, std::uint32_t flags) override {
    return Fails(DisplayStep::CooperativeLevel) ? fault_.code : real_->SetCooperativeLevel(window, flags);
  }
  ResultCode SetDisplayMode(int width, int height, int bitsPerPixel) override {
    return Fails(DisplayStep::DisplayMode) ? fault_.code : real_->SetDisplayMode(width, height, bitsPerPixel);
  }
  ResultCode CreateSurface(const SurfaceDescription& description, SurfaceChain& made) override {
    return Fails(DisplayStep::CreateSurface) ? fault_.code : real_->CreateSurface(description, made);
  }
  ResultCode GetAttachedSurface(SurfaceId surface, std::uint32_t caps, SurfaceId& attached) override {
    return Fails(DisplayStep::AttachedSurface) ? fault_.code : real_->GetAttachedSurface(surface, caps, attached);
  }
  ResultCode GetDC(SurfaceId surface, DeviceContext& dc) override {
    return Fails(DisplayStep::GetDC) ? fault_.code : real_->GetDC(surface, dc);
  }
  // Releasing a device context is not among the steps, so it always reaches the real device and a
  // faulted set-up can still give back what it took.
  ResultCode ReleaseDC(SurfaceId surface, DeviceContext dc) override { return real_->ReleaseDC(surface, dc); }
  ResultCode RestoreDisplayMode() override {
    return Fails(DisplayStep::Restore) ? fault_.code : real_->RestoreDisplayMode();
  }
  void ReleaseSurface(SurfaceId surface) override { real_->ReleaseSurface(surface); }

 private:
  bool Fails(DisplayStep step) const { return fault_.step == step; }

  std::unique_ptr<DisplayDevice> real_;
  DisplayFault fault_;
};

}  // namespace

bool FaultyDisplayLibrary::Linked() const {
  // Only a Create fault marked unlinked makes the library look missing; any other fault leaves it
  // linked whenever the real one is.
  return !(fault_.step == DisplayStep::Create && fault_.unlinked) && real_.Linked();
}

ResultCode FaultyDisplayLibrary::CreateDevice(std::unique_ptr<DisplayDevice>& device) {
  // A Create fault answers before the real library is asked, so no real device exists to wrap.
  if (fault_.step == DisplayStep::Create) {
    return fault_.code;
  }
  std::unique_ptr<DisplayDevice> real;
  const ResultCode code = real_.CreateDevice(real);
  // The device is wrapped only on success with a device in hand; on any other answer `device` is
  // left as the caller passed it and the real code goes back.
  if (code == kDdOk && real != nullptr) {
    device = std::make_unique<FaultyDevice>(std::move(real), fault_);
  }
  return code;
}

}  // namespace ombrel
