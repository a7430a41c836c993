// The choice of the full-screen mode among those offered, and the guardian's
// rule for when to put the desktop's setting back.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "display/mode_choice.h"
#include "display/screen_setting.h"

namespace ombrel::test {
namespace {

// These are depths in bits per pixel, used both as the third field of OfferedMode and as the depth
// asked for.
constexpr std::uint32_t kDeep = 24, kShallow = 16;

TEST(ChooseExactMode, TakesOnlyExactly640By480PreferringTheDesktopsFormat) {
  const struct {
    const char* name;
    std::vector<OfferedMode> offered;
    std::optional<std::size_t> chosen;
  } cases[] = {
      {"the dummy server's list", {{1024, 768, kDeep}, {800, 600, kDeep}, {640, 480, kDeep}, {640, 400, kDeep}}, 2},
      {"only larger modes (the nearest is no answer)", {{1024, 768, kDeep}, {800, 600, kDeep}}, std::nullopt},
      {"one mode, as Xvfb offers", {{1024, 768, kDeep}}, std::nullopt},
      {"a desktop already at 640 x 480", {{640, 480, kDeep}}, 0},
      {"the same size at two depths", {{640, 480, kShallow}, {640, 480, kDeep}}, 1},
      {"640 wide but another height", {{640, 350, kDeep}, {640, 360, kDeep}}, std::nullopt},
      {"nothing offered", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The result is the index into the offered list of the exact 640x480 mode, or nullopt when no
    // exact match exists. Among equal sizes, the one at kDeep is chosen, which is index 1 in the
    // two-depth case.
    EXPECT_EQ(ChooseExactMode(c.offered, 640, 480, kDeep), c.chosen) << c.name;
  }
}

CrtcSetting Crtc(std::uint64_t id, std::uint64_t mode, unsigned width, unsigned height) {
  // Each CRTC gets a single output numbered 100 + id, so two CRTCs differ in their outputs as well
  // as their ids.
  return {.crtc = id, .mode = mode, .width = width, .height = height, .outputs = {100 + id}};
}

ScreenSetting Screen(int width, int height, std::vector<CrtcSetting> crtcs) {
  // The physical size is fixed at 270x203 mm, so only the pixel size and the CRTCs vary between
  // cases.
  return {.width = width, .height = height, .widthMm = 270, .heightMm = 203, .crtcs = std::move(crtcs)};
}

TEST(DecideRestore, PutsTheDesktopBackOnlyWhileTheProgramsModeIsShown) {
  const ScreenSetting desktop = Screen(1024, 768, {Crtc(1, 10, 1024, 768)});
  const struct {
    const char* name;
    ScreenSetting now;
    GuardianAction action;
  } cases[] = {
      {"still at the program's 640 x 480", Screen(640, 480, {Crtc(1, 30, 640, 480)}), GuardianAction::Restore},
      {"already as recorded", desktop, GuardianAction::LeaveAlone},
      {"the user chose 800 x 600", Screen(800, 600, {Crtc(1, 20, 800, 600)}), GuardianAction::LeaveAlone},
      {"the output switched off", Screen(1024, 768, {}), GuardianAction::LeaveAlone},
      {"640 x 480 on a second monitor that was off", Screen(1664, 768, {Crtc(1, 10, 1024, 768), Crtc(2, 30, 640, 480)}),
       GuardianAction::Restore},
  };
  for (const auto& c : cases) {
    // The cases expect Restore only when some CRTC now shows 640x480 while the recorded desktop
    // does not. Any other change, including an output being switched off, is left alone.
    EXPECT_EQ(DecideRestore(desktop, c.now, 640, 480), c.action) << c.name;
  }
}

TEST(DecideRestore, NeverActsOnADesktopThatWasAlready640By480) {
  const ScreenSetting small = Screen(640, 480, {Crtc(1, 30, 640, 480)});
  EXPECT_EQ(DecideRestore(small, small, 640, 480), GuardianAction::LeaveAlone);
  // Even with the CRTC's x and the physical width changed from the record, a desktop that was
  // recorded at 640x480 must be left alone.
  ScreenSetting moved = small;
  moved.crtcs[0].x = 0;
  moved.widthMm = 100;
  EXPECT_EQ(DecideRestore(small, moved, 640, 480), GuardianAction::LeaveAlone);
}

}  // namespace
}  // namespace ombrel::test
