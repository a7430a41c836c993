#include "display/result_codes.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace ombrel {
namespace {

struct CodeRow {
  ResultCode code;
  std::string_view meaning;
};

// Every code the layer can answer with, each with the line the error box
// shows under it.
constexpr std::array kCodeTable = {
    CodeRow{kDdErrUnsupported, "The display does not support this operation."},
    CodeRow{kDdErrGeneric, "The display failed for a reason it did not give."},
    CodeRow{kDdErrOutOfMemory, "There is not enough memory for the display surfaces."},
    CodeRow{kDdErrInvalidParams, "One of the values passed to the display is not valid."},
    CodeRow{kDdErrInvalidCaps, "The surface capabilities asked for are not valid."},
    CodeRow{kDdErrInvalidMode, "DirectDraw does not support the requested mode."},
    CodeRow{kDdErrInvalidObject, "The surface named is not one the display made."},
    CodeRow{kDdErrNoCooperativeLevelSet, "No window has been bound to the display yet."},
    CodeRow{kDdErrNoExclusiveMode, "The display is not held in exclusive full-screen mode."},
    CodeRow{kDdErrNotFound, "The window to bind the display to does not exist."},
    CodeRow{kDdErrSurfaceLost, "The surface's memory has been lost."},
    CodeRow{kDdErrWasStillDrawing, "The surface is still being drawn to."},
    CodeRow{kDdErrPrimarySurfaceAlreadyExists, "The display already has a primary surface."},
    CodeRow{kDdErrCantCreateDc, "The surface's pixels could not be reached for drawing."},
};

static_assert(std::ranges::none_of(kCodeTable, [](const CodeRow& row) { return row.code == kDdOk; }),
              "success is not a failure and has no line in the error box");

}  // namespace

std::optional<std::string_view> ResultCodeMeaning(ResultCode code) {
  const auto row = std::ranges::find(kCodeTable, code, &CodeRow::code);
  if (row == kCodeTable.end()) {
    return std::nullopt;
  }
  return row->meaning;
}

std::string DirectDrawFailureText(ResultCode code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
  std::string text = "DirectDraw call failed: ";
  text += hex;
  text += '\r';
  text += ResultCodeMeaning(code).value_or("Unrecognized error value.");
  return text;
}

void CheckResult(ResultCode code) {
  if (code != kDdOk) {
    throw DirectDrawError::FromCode(code);
  }
}

}  // namespace ombrel
