// The real DirectDraw layer where no display is needed: a library that is
// not there, or that lacks DirectDraw's entry points, fails the set-up at its
// first step with the text for a missing DirectDraw, and the user sees the
// message first; and every code the real ddraw.dll documents for the calls
// made has its own meaning. The six steps on a real display are the tests under Wine
// in tests/wine.
#include <ddraw.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <ios>
#include <string>

#include "display/full_screen.h"
#include "display/result_codes.h"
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

// Every code that Microsoft documents for the calls the layer makes, as
// ddraw.h spells it, has its own line in the error box.
TEST(Win32DirectDraw, EveryCodeOfTheCallsMadeHasAMeaning) {
  const struct {
    const char* name;
    HRESULT code;
  } documented[] = {
      {"DDERR_UNSUPPORTED", DDERR_UNSUPPORTED},
      {"DDERR_GENERIC", DDERR_GENERIC},
      {"DDERR_OUTOFMEMORY", DDERR_OUTOFMEMORY},
      {"DDERR_INVALIDPARAMS", DDERR_INVALIDPARAMS},
      {"DDERR_INCOMPATIBLEPRIMARY", DDERR_INCOMPATIBLEPRIMARY},
      {"DDERR_INVALIDCAPS", DDERR_INVALIDCAPS},
      {"DDERR_INVALIDMODE", DDERR_INVALIDMODE},
      {"DDERR_INVALIDOBJECT", DDERR_INVALIDOBJECT},
      {"DDERR_INVALIDPIXELFORMAT", DDERR_INVALIDPIXELFORMAT},
      {"DDERR_LOCKEDSURFACES", DDERR_LOCKEDSURFACES},
      {"DDERR_NOCOOPERATIVELEVELSET", DDERR_NOCOOPERATIVELEVELSET},
      {"DDERR_NOEXCLUSIVEMODE", DDERR_NOEXCLUSIVEMODE},
      {"DDERR_NOFLIPHW", DDERR_NOFLIPHW},
      {"DDERR_NOTFOUND", DDERR_NOTFOUND},
      {"DDERR_OUTOFVIDEOMEMORY", DDERR_OUTOFVIDEOMEMORY},
      {"DDERR_SURFACEBUSY", DDERR_SURFACEBUSY},
      {"DDERR_SURFACELOST", DDERR_SURFACELOST},
      {"DDERR_WASSTILLDRAWING", DDERR_WASSTILLDRAWING},
      {"DDERR_INVALIDDIRECTDRAWGUID", DDERR_INVALIDDIRECTDRAWGUID},
      {"DDERR_DIRECTDRAWALREADYCREATED", DDERR_DIRECTDRAWALREADYCREATED},
      {"DDERR_NODIRECTDRAWHW", DDERR_NODIRECTDRAWHW},
      {"DDERR_PRIMARYSURFACEALREADYEXISTS", DDERR_PRIMARYSURFACEALREADYEXISTS},
      {"DDERR_NOEMULATION", DDERR_NOEMULATION},
      {"DDERR_NOHWND", DDERR_NOHWND},
      {"DDERR_HWNDSUBCLASSED", DDERR_HWNDSUBCLASSED},
      {"DDERR_HWNDALREADYSET", DDERR_HWNDALREADYSET},
      {"DDERR_EXCLUSIVEMODEALREADYSET", DDERR_EXCLUSIVEMODEALREADYSET},
      {"DDERR_CANTCREATEDC", DDERR_CANTCREATEDC},
      {"DDERR_WRONGMODE", DDERR_WRONGMODE},
      {"DDERR_UNSUPPORTEDMODE", DDERR_UNSUPPORTEDMODE},
      {"DDERR_INVALIDSURFACETYPE", DDERR_INVALIDSURFACETYPE},
      {"DDERR_DCALREADYCREATED", DDERR_DCALREADYCREATED},
  };
  for (const auto& row : documented) {
    const auto code = static_cast<ResultCode>(row.code);
    EXPECT_TRUE(ResultCodeMeaning(code).has_value()) << row.name << " (" << std::hex << code << ") has no line";
  }
}

TEST(Win32DirectDraw, TheSystemsDirectDrawIsLinked) { EXPECT_TRUE(Win32DirectDrawLibrary().Linked()); }

}  // namespace
}  // namespace ombrel::test
