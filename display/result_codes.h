// The result codes of the display-mode layer's operations, their one-line
// meanings, and the failure the set-up raises for a code other than success.
// The codes have DirectDraw's values, so a code in an error box is the one
// DirectDraw's documentation lists, with the same meaning.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ombrel {

using ResultCode = std::uint32_t;

inline constexpr ResultCode kDdOk = 0;
inline constexpr ResultCode kDdErrUnsupported = 0x80004001;
inline constexpr ResultCode kDdErrGeneric = 0x80004005;
inline constexpr ResultCode kDdErrOutOfMemory = 0x8007000E;
inline constexpr ResultCode kDdErrInvalidParams = 0x80070057;
inline constexpr ResultCode kDdErrIncompatiblePrimary = 0x8876005F;
inline constexpr ResultCode kDdErrInvalidCaps = 0x88760064;
inline constexpr ResultCode kDdErrInvalidMode = 0x88760078;
inline constexpr ResultCode kDdErrInvalidObject = 0x88760082;
inline constexpr ResultCode kDdErrInvalidPixelFormat = 0x88760091;
inline constexpr ResultCode kDdErrLockedSurfaces = 0x887600A0;
inline constexpr ResultCode kDdErrNoCooperativeLevelSet = 0x887600D4;
inline constexpr ResultCode kDdErrNoExclusiveMode = 0x887600E1;
inline constexpr ResultCode kDdErrNoFlipHw = 0x887600E6;
inline constexpr ResultCode kDdErrNotFound = 0x887600FF;
inline constexpr ResultCode kDdErrOutOfVideoMemory = 0x8876017C;
inline constexpr ResultCode kDdErrSurfaceBusy = 0x887601AE;
inline constexpr ResultCode kDdErrSurfaceLost = 0x887601C2;
inline constexpr ResultCode kDdErrWasStillDrawing = 0x8876021C;
inline constexpr ResultCode kDdErrInvalidDirectDrawGuid = 0x88760231;
inline constexpr ResultCode kDdErrDirectDrawAlreadyCreated = 0x88760232;
inline constexpr ResultCode kDdErrNoDirectDrawHw = 0x88760233;
inline constexpr ResultCode kDdErrPrimarySurfaceAlreadyExists = 0x88760234;
inline constexpr ResultCode kDdErrNoEmulation = 0x88760235;
inline constexpr ResultCode kDdErrNoHwnd = 0x88760239;
inline constexpr ResultCode kDdErrHwndSubclassed = 0x8876023A;
inline constexpr ResultCode kDdErrHwndAlreadySet = 0x8876023B;
inline constexpr ResultCode kDdErrExclusiveModeAlreadySet = 0x88760245;
inline constexpr ResultCode kDdErrCantCreateDc = 0x88760249;
inline constexpr ResultCode kDdErrWrongMode = 0x8876024B;
inline constexpr ResultCode kDdErrUnsupportedMode = 0x8876024E;
inline constexpr ResultCode kDdErrInvalidSurfaceType = 0x88760250;
inline constexpr ResultCode kDdErrDcAlreadyCreated = 0x8876026C;

// The one-line meaning of a code, or nothing for a code outside the table.
std::optional<std::string_view> ResultCodeMeaning(ResultCode code);

// "DirectDraw call failed: " + the code in capital hexadecimal without
// leading zeros + a carriage return + its meaning ("Unrecognized error
// value." for a code outside the table).
std::string DirectDrawFailureText(ResultCode code);

// The failure of the set-up's first step when this desktop offers no mode
// switching at all: the text for a display library that cannot be found.
inline constexpr std::string_view kNoDisplayLibraryText =
    "Couldn't link to DDRAW.DLL. Check your DirectDraw installation.";

// A failed step of the display set-up or restore. The text is what the error
// box shows.
class DirectDrawError : public std::runtime_error {
 public:
  explicit DirectDrawError(const std::string& text) : std::runtime_error(text) {}
  // The failure for a step that answered `code`.
  static DirectDrawError FromCode(ResultCode code) { return DirectDrawError(DirectDrawFailureText(code)); }
};

// Throws DirectDrawError for any code other than success.
void CheckResult(ResultCode code);

}  // namespace ombrel
