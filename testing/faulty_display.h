// A display library that fails one chosen step on purpose and passes every
// other call on to the real one. Tests and test builds use it to walk the
// failure paths on a real display; the shipped program never makes one.
#pragma once

#include <cstdint>
#include <memory>

#include "display/display_driver.h"

namespace ombrel {

// The operations in the order the set-up makes them, and the restore.
enum class DisplayStep : std::uint8_t {
  Create = 1,
  CooperativeLevel,
  DisplayMode,
  CreateSurface,
  AttachedSurface,
  GetDC,
  Restore,
};

struct DisplayFault {
  DisplayStep step = DisplayStep::Create;
  ResultCode code = kDdErrGeneric;
  // For step 1 only: the library counts as missing instead of answering with
  // the code.
  bool unlinked = false;
};

class FaultyDisplayLibrary final : public DisplayLibrary {
 public:
  FaultyDisplayLibrary(DisplayLibrary& real, DisplayFault fault) : real_(real), fault_(fault) {}

  bool Linked() const override;
  ResultCode CreateDevice(std::unique_ptr<DisplayDevice>& device) override;

 private:
  DisplayLibrary& real_;
  DisplayFault fault_;
};

}  // namespace ombrel
