// The set-up and restore of full screen against a recording display: the
// order of the steps, the texts of their failures, what the user is shown
// and what goes on after a failure. The same paths through the program's
// shell, its error box and the window's placement are the program tests'.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "display/full_screen.h"
#include "shell/shell.h"
#include "testing/faulty_display.h"
#include "testing/recording_display.h"
#include "testing/recording_shell.h"

namespace ombrel::test {
namespace {

constexpr DisplayWindow kWindow = 7;

// The main screen's three fields.
struct Fields {
  std::unique_ptr<TDirectDraw> DirectDrawObject;
  TDirectDrawSurface* PrimarySurface = nullptr;
  TDirectDrawSurface* BackSurface = nullptr;
  FullScreenFields Refs() { return {DirectDrawObject, PrimarySurface, BackSurface}; }
};

const Log kSetUp = FullScreenSetUpCalls(kWindow);
const Log kEnd = FullScreenEndCalls();
const Log kNoSurfaces = {"RestoreDisplayMode", "release device"};
const std::string kDialog = "ShowMessageDialog(Nelze inicializovat DirectDraw!)";

RecordingDisplayScript Answering(const std::string& call, ResultCode code) {
  RecordingDisplayScript script;
  script.codes[call] = code;
  return script;
}

RecordingDisplayScript NamingAttached(SurfaceId surface) {
  RecordingDisplayScript script;
  script.attachedAnswer = surface;
  return script;
}

// Runs the set-up, which must fail, and gives the text of what passed on.
std::string FailureOfStart(Fields& fields, DisplayLibrary& library, Shell& shell) {
  try {
    StartFullScreen(fields.Refs(), library, kWindow, shell);
  } catch (const DirectDrawError& failure) {
    return failure.what();
  }
  ADD_FAILURE() << "the set-up did not fail";
  return {};
}

TEST(DirectDrawFailureText, GivesTheCodeInCapitalHexThenACarriageReturnAndTheMeaning) {
  const struct {
    ResultCode code;
    const char* text;
  } cases[] = {
      {0x88760078, "DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode."},
      {0x8876021C, "DirectDraw call failed: 8876021C\rThe surface is still being drawn to."},
      {0x80004005, "DirectDraw call failed: 80004005\rThe display failed for a reason it did not give."},
      {0x88760245, "DirectDraw call failed: 88760245\rAnother program holds the display in exclusive mode."},
      {0x8876024E, "DirectDraw call failed: 8876024E\rThe display does not offer the requested mode."},
      {0x887600FF, "DirectDraw call failed: 887600FF\rThe window or surface asked for was not found."},
      {0x12345678, "DirectDraw call failed: 12345678\rUnrecognized error value."},
      {0x5, "DirectDraw call failed: 5\rUnrecognized error value."},
      {0xABCDEF01, "DirectDraw call failed: ABCDEF01\rUnrecognized error value."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectDrawFailureText(c.code), c.text) << std::hex << c.code;
  }
}

TEST(StartFullScreen, MakesTheSixStepsInOrderAndEndFullScreenUndoesThem) {
  Log log;
  RecordingDisplayLibrary library(log);
  RecordingShell shell(log);
  Fields fields;
  StartFullScreen(fields.Refs(), library, kWindow, shell);
  EXPECT_EQ(log, kSetUp);
  ASSERT_NE(fields.DirectDrawObject, nullptr);
  EXPECT_EQ(fields.PrimarySurface->Id(), 1U);
  EXPECT_EQ(fields.BackSurface->Id(), 2U);

  log.clear();
  EndFullScreen(fields.Refs());
  EXPECT_EQ(log, kEnd);
  EXPECT_EQ(fields.DirectDrawObject, nullptr);
  EXPECT_EQ(fields.PrimarySurface, nullptr);
  EXPECT_EQ(fields.BackSurface, nullptr);

  log.clear();
  EndFullScreen(fields.Refs());
  EXPECT_TRUE(log.empty()) << "with nothing set up, EndFullScreen does nothing";
}

// Each step failed on purpose through the layer's seam: the message first,
// then the clean-up of whatever had been made, then the same failure.
TEST(StartFullScreen, AFailedStepShowsTheMessageCleansUpAndPassesTheFailureOn) {
  const std::string noLibrary(kNoDisplayLibraryText);
  const struct {
    const char* name;
    DisplayFault fault;
    std::size_t callsBefore;  // calls of kSetUp made before the failing one
    Log cleanUp;
    std::string text;
  } cases[] = {
      {"no mode switching on this desktop", {DisplayStep::Create, kDdOk, true}, 0, {}, noLibrary},
      {"the device", {DisplayStep::Create, 0x80004005}, 0, {}, DirectDrawFailureText(0x80004005)},
      {"the cooperative level",
       {DisplayStep::CooperativeLevel, 0x80070057},
       1,
       kNoSurfaces,
       DirectDrawFailureText(0x80070057)},
      {"the mode",
       {DisplayStep::DisplayMode, 0x88760078},
       2,
       kNoSurfaces,
       "DirectDraw call failed: 88760078\rDirectDraw does not support the requested mode."},
      {"the primary surface",
       {DisplayStep::CreateSurface, 0x8007000E},
       3,
       kNoSurfaces,
       DirectDrawFailureText(0x8007000E)},
      {"the back buffer", {DisplayStep::AttachedSurface, 0x88760064}, 4, kEnd, DirectDrawFailureText(0x88760064)},
      {"the device context", {DisplayStep::GetDC, 0x88760249}, 5, kEnd, DirectDrawFailureText(0x88760249)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    RecordingDisplayLibrary real(log);
    FaultyDisplayLibrary library(real, c.fault);
    RecordingShell shell(log);
    Fields fields;
    EXPECT_EQ(FailureOfStart(fields, library, shell), c.text);
    // The seam answers the failing step itself, so the recording display
    // sees the calls before it only.
    Log expected = FirstOf(kSetUp, c.callsBefore);
    expected.push_back(kDialog);
    expected.insert(expected.end(), c.cleanUp.begin(), c.cleanUp.end());
    EXPECT_EQ(log, expected);
    EXPECT_EQ(fields.DirectDrawObject, nullptr);
  }
}

TEST(StartFullScreen, ADeviceContextStillInUseIsNoFailureAndIsNotGivenBack) {
  Log log;
  RecordingDisplayLibrary library(log, Answering("GetDC", kDdErrWasStillDrawing));
  RecordingShell shell(log);
  Fields fields;
  StartFullScreen(fields.Refs(), library, kWindow, shell);
  EXPECT_EQ(log, FirstOf(kSetUp, 6));
  EXPECT_NE(fields.DirectDrawObject, nullptr);
}

TEST(StartFullScreen, ABackBufferNotMadeWithThePrimarySurfaceIsAFailure) {
  for (const SurfaceId answer : {SurfaceId{1}, SurfaceId{9}}) {
    Log log;
    RecordingDisplayLibrary library(log, NamingAttached(answer));
    RecordingShell shell(log);
    Fields fields;
    EXPECT_EQ(FailureOfStart(fields, library, shell),
              "DirectDraw returned a surface that is not attached to the primary surface.")
        << "surface " << answer << " was taken for the back buffer";
    EXPECT_EQ(log, Joined({FirstOf(kSetUp, 5), {kDialog}, kEnd}));
  }
}

// A restore that fails inside the failure path takes the first failure's
// place, and the object stays held: it is neither released nor cleared.
TEST(StartFullScreen, AFailingRestoreReplacesTheFirstFailureAndKeepsTheObject) {
  Log log;
  RecordingDisplayLibrary real(log, Answering("RestoreDisplayMode", kDdErrGeneric));
  FaultyDisplayLibrary library(real, {DisplayStep::CreateSurface, kDdErrOutOfMemory});
  RecordingShell shell(log);
  Fields fields;
  EXPECT_EQ(FailureOfStart(fields, library, shell), DirectDrawFailureText(kDdErrGeneric));
  EXPECT_EQ(log, Joined({FirstOf(kSetUp, 3), {kDialog, "RestoreDisplayMode"}}));
  EXPECT_NE(fields.DirectDrawObject, nullptr);

  // The destroy handler's EndFullScreen later finds the object and ends it.
  log.clear();
  EndFullScreen(fields.Refs());
  EXPECT_EQ(log, (Log{"RestoreDisplayMode", "release device"}));
  EXPECT_EQ(fields.DirectDrawObject, nullptr);
}

TEST(EndFullScreen, AFailingRestorePassesOnAndLeavesTheObjectHeld) {
  Log log;
  RecordingDisplayLibrary library(log, Answering("RestoreDisplayMode", kDdErrGeneric));
  RecordingShell shell(log);
  Fields fields;
  StartFullScreen(fields.Refs(), library, kWindow, shell);
  log.clear();
  EXPECT_THROW(EndFullScreen(fields.Refs()), DirectDrawError);
  EXPECT_EQ(log, (Log{"RestoreDisplayMode"}));
  EXPECT_NE(fields.DirectDrawObject, nullptr);
  EXPECT_NE(fields.PrimarySurface, nullptr);
}

// An orderly stop that comes while the failure's message is open is no
// failure of the set-up: it passes through untouched, and the clean-up is
// left to the stop, which destroys the screen.
TEST(StartFullScreen, AnOrderlyStopDuringTheMessagePassesThroughUntouched) {
  Log log;
  RecordingDisplayLibrary real(log);
  FaultyDisplayLibrary library(real, {DisplayStep::GetDC, kDdErrCantCreateDc});
  RecordingShell shell(log);
  shell.duringDialog = [&shell](std::string_view) { shell.OrderlyStop(); };
  Fields fields;
  EXPECT_THROW(StartFullScreen(fields.Refs(), library, kWindow, shell), OrderlyStopped);
  EXPECT_EQ(log, Joined({FirstOf(kSetUp, 5), {kDialog, "OrderlyStop"}}));
  EXPECT_NE(fields.DirectDrawObject, nullptr);
}

// Alt+Enter: the display left for a window keeps its object and surfaces,
// and the way back sets the exclusive level and the mode again.
const Log kToTheWindow = {"RestoreDisplayMode", "SetCooperativeLevel(7, 0x8)"};
const Log kBack = {"SetCooperativeLevel(7, 0x11)", "SetDisplayMode(640, 480, 16)"};
const Log kSurfacesAndDevice = {"release surface 2", "release surface 1", "release device"};

TEST(LeaveFullScreen, GivesTheDesktopItsModeKeepsTheObjectAndTheWayBackSetsTheModeAgain) {
  Log log;
  RecordingDisplayLibrary library(log);
  RecordingShell shell(log);
  Fields fields;
  LeaveFullScreen(fields.Refs(), kWindow);
  ReturnToFullScreen(fields.Refs(), kWindow, shell);
  EXPECT_TRUE(log.empty()) << "without full screen there is nothing to leave or return to";

  StartFullScreen(fields.Refs(), library, kWindow, shell);
  log.clear();
  LeaveFullScreen(fields.Refs(), kWindow);
  EXPECT_EQ(log, kToTheWindow);
  EXPECT_TRUE(FullScreenLeft(fields.Refs()));
  log.clear();
  LeaveFullScreen(fields.Refs(), kWindow);
  EXPECT_TRUE(log.empty()) << "left already";

  ReturnToFullScreen(fields.Refs(), kWindow, shell);
  EXPECT_EQ(log, kBack);
  EXPECT_FALSE(FullScreenLeft(fields.Refs()));
  EXPECT_EQ(fields.BackSurface->Id(), 2U) << "the surfaces of the set-up stay";

  // Ended from the window, the desktop's mode is back already, and
  // DirectDraw would refuse to restore it at the normal level.
  LeaveFullScreen(fields.Refs(), kWindow);
  log.clear();
  EndFullScreen(fields.Refs());
  EXPECT_EQ(log, kSurfacesAndDevice);
  EXPECT_EQ(fields.DirectDrawObject, nullptr);
}

TEST(ReturnToFullScreen, AFailureOnTheWayBackShowsTheMessageAndGivesTheDisplayUp) {
  const struct {
    const char* name;
    std::string call;
    ResultCode code;
    Log expected;
  } cases[] = {
      // Still at the normal level: nothing to restore.
      {"the cooperative level", kBack[0], 0x80070057, Joined({{kBack[0], kDialog}, kSurfacesAndDevice})},
      {"the mode", kBack[1], 0x88760078, Joined({kBack, {kDialog, "RestoreDisplayMode"}, kSurfacesAndDevice})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    RecordingDisplayScript script;
    script.codesWhenRepeated[c.call] = c.code;
    RecordingDisplayLibrary library(log, script);
    RecordingShell shell(log);
    Fields fields;
    StartFullScreen(fields.Refs(), library, kWindow, shell);
    LeaveFullScreen(fields.Refs(), kWindow);
    log.clear();
    EXPECT_THROW(ReturnToFullScreen(fields.Refs(), kWindow, shell), DirectDrawError);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(fields.DirectDrawObject, nullptr);
  }
}

}  // namespace
}  // namespace ombrel::test
