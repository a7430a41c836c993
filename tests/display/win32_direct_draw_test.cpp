// The real DirectDraw layer where no display is needed: a library that is
// not there, or that lacks DirectDraw's entry points, fails the set-up at its
// first step with the text for a missing DirectDraw, and the user sees the
// message first. The six steps on a real display are the tests under Wine
// in tests/wine.
#include <gtest/gtest.h>

#include <string>

#include "display/full_screen.h"
#include "display/win32_direct_draw.h"
#include "testing/recording_shell.h"

namespace ombrel::test {
namespace {

TEST(Win32DirectDraw, ALibraryThatIsMissingOrIsNoDirectDrawFailsTheFirstStep) {
  // kernel32.dll is in the system folder, but has none of DirectDraw's entry points.
  for (const char* library : {"no-such-ddraw.dll", "kernel32.dll"}) {
    SCOPED_TRACE(library);
    Win32DirectDrawLibrary display(library);
    EXPECT_FALSE(display.Linked());
    RecordingShell::Log log;
    RecordingShell shell(log);
    std::unique_ptr<TDirectDraw> object;
    TDirectDrawSurface* primary = nullptr;
    TDirectDrawSurface* back = nullptr;
    std::string failure;
    try {
      StartFullScreen({object, primary, back}, display, 0, shell);
    } catch (const DirectDrawError& error) {
      failure = error.what();
    }
    EXPECT_EQ(failure, std::string(kNoDisplayLibraryText));
    EXPECT_EQ(log, RecordingShell::Log{"ShowMessageDialog(Nelze inicializovat DirectDraw!)"});
    EXPECT_EQ(object, nullptr);
  }
}

TEST(Win32DirectDraw, TheSystemsDirectDrawIsLinked) { EXPECT_TRUE(Win32DirectDrawLibrary().Linked()); }

}  // namespace
}  // namespace ombrel::test
