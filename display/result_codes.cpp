/*
 * Maps each failure code the display layer can meet to a one-line meaning, builds the error-box
 * text from a code, and raises DirectDrawError for any code other than success. ResultCodeMeaning
 * searches the table, DirectDrawFailureText joins the hexadecimal code with that meaning or a
 * fallback line, and CheckResult throws that text after a step. Two compile-time checks keep
 * success out of the table and the rows in strictly rising code order.
 */
#include "display/result_codes.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace ombrel {
namespace {

// A code paired with the sentence the error box shows under it.
struct CodeRow {
  ResultCode code;
  std::string_view meaning;
};

// Every code the set-up and restore can meet, from the layer on Linux and
// from the real ddraw.dll for the calls it makes (DirectDrawCreate,
// SetCooperativeLevel, SetDisplayMode, CreateSurface, GetAttachedSurface,
// GetDC, ReleaseDC, RestoreDisplayMode), each with the line the error box
// shows under it. The meanings are DirectDraw's documented ones, said for a
// user.
constexpr std::array kCodeTable = {
    CodeRow{kDdErrUnsupported, "The display does not support this operation."},
    CodeRow{kDdErrGeneric, "The display failed for a reason it did not give."},
    CodeRow{kDdErrOutOfMemory, "There is not enough memory for the display surfaces."},
    CodeRow{kDdErrInvalidParams, "One of the values passed to the display is not valid."},
    CodeRow{kDdErrIncompatiblePrimary, "The surface does not match the primary surface that exists."},
    CodeRow{kDdErrInvalidCaps, "The surface capabilities asked for are not valid."},
    CodeRow{kDdErrInvalidMode, "DirectDraw does not support the requested mode."},
    CodeRow{kDdErrInvalidObject, "The surface named is not one the display made."},
    CodeRow{kDdErrInvalidPixelFormat, "The pixel format asked for is not valid."},
    CodeRow{kDdErrLockedSurfaces, "A surface is locked, so the display mode cannot change."},
    CodeRow{kDdErrNoCooperativeLevelSet, "No window has been bound to the display yet."},
    CodeRow{kDdErrNoExclusiveMode, "The display is not held in exclusive full-screen mode."},
    CodeRow{kDdErrNoFlipHw, "The display cannot flip surfaces."},
    CodeRow{kDdErrNotFound, "The window or surface asked for was not found."},
    CodeRow{kDdErrOutOfVideoMemory, "There is not enough display memory for the surfaces."},
    CodeRow{kDdErrSurfaceBusy, "The surface is in use elsewhere."},
    CodeRow{kDdErrSurfaceLost, "The surface's memory has been lost."},
    CodeRow{kDdErrWasStillDrawing, "The surface is still being drawn to."},
    CodeRow{kDdErrInvalidDirectDrawGuid, "The display device asked for does not exist."},
    CodeRow{kDdErrDirectDrawAlreadyCreated, "A DirectDraw object already exists for this display."},
    CodeRow{kDdErrNoDirectDrawHw, "The display has no DirectDraw support in hardware."},
    CodeRow{kDdErrPrimarySurfaceAlreadyExists, "The display already has a primary surface."},
    CodeRow{kDdErrNoEmulation, "The display cannot emulate what its hardware lacks."},
    CodeRow{kDdErrNoHwnd, "No window has been bound to the display."},
    CodeRow{kDdErrHwndSubclassed, "The window is taken over by another handler, so the display cannot be bound to it."},
    CodeRow{kDdErrHwndAlreadySet,
            "The display is bound to a window already and cannot change it while surfaces exist."},
    CodeRow{kDdErrExclusiveModeAlreadySet, "Another program holds the display in exclusive mode."},
    CodeRow{kDdErrCantCreateDc, "The surface's pixels could not be reached for drawing."},
    CodeRow{kDdErrWrongMode, "The surface was made in another display mode and cannot be restored."},
    CodeRow{kDdErrUnsupportedMode, "The display does not offer the requested mode."},
    CodeRow{kDdErrInvalidSurfaceType, "The surface is of the wrong kind for this operation."},
    CodeRow{kDdErrDcAlreadyCreated, "The surface's pixels are already held for drawing."},
};

static_assert(std::ranges::none_of(kCodeTable, [](const CodeRow& row) { return row.code == kDdOk; }),
              "success is not a failure and has no line in the error box");

// greater_equal stops at the first row whose code is not below the next row's, so a repeated code
// fails the build just as a backward step does; two rows both holding 0x88760232 would match.
static_assert(std::ranges::adjacent_find(kCodeTable, std::ranges::greater_equal{}, &CodeRow::code) == kCodeTable.end(),
              "the codes are listed once each, in rising order, so that a missing one is easily seen");

}  // namespace

std::optional<std::string_view> ResultCodeMeaning(ResultCode code) {
  // A linear search by code; the rising order is checked but not used to speed the search.
  const auto row = std::ranges::find(kCodeTable, code, &CodeRow::code);
  if (row == kCodeTable.end()) {
    return std::nullopt;
  }
  return row->meaning;
}

std::string DirectDrawFailureText(ResultCode code) {
  char hex[16];
  // Eight hex digits at most for a 32-bit code, so 16 bytes always hold it with its terminator;
  // kDdErrInvalidMode gives "88760078" and kDdOk would give "0".
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
  std::string text = "DirectDraw call failed: ";
  text += hex;
  // Code and meaning are split by a carriage return, not a newline.
  text += '\r';
  // For example, kDdErrInvalidMode yields "DirectDraw call failed: 88760078\rDirectDraw does not
  // support the requested mode.", and a code outside the table gets the fallback line.
  text += ResultCodeMeaning(code).value_or("Unrecognized error value.");
  return text;
}

void CheckResult(ResultCode code) {
  // Only kDdOk passes; every other value, listed or not, throws.
  if (code != kDdOk) {
    throw DirectDrawError::FromCode(code);
  }
}

}  // namespace ombrel
