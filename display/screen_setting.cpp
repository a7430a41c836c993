/*
 * Decides from two snapshots of the screen whether the guardian puts the recorded setting back.
 */
#include "display/screen_setting.h"

#include <algorithm>

namespace ombrel {

GuardianAction DecideRestore(const ScreenSetting& recorded, const ScreenSetting& now, unsigned switchedWidth,
                             unsigned switchedHeight) {
  if (now == recorded) {
    return GuardianAction::LeaveAlone;
  }
  // Recorded 1920x1080 and now 640x480 after a switch to 640x480 restores; a CRTC of any other
  // size, or one already that size when recorded, never triggers it.
  for (const CrtcSetting& lit : now.crtcs) {
    if (lit.width != switchedWidth || lit.height != switchedHeight) {
      continue;
    }
    const auto before = std::ranges::find(recorded.crtcs, lit.crtc, &CrtcSetting::crtc);
    const bool wasElse = before == recorded.crtcs.end() || before->width != lit.width || before->height != lit.height;
    if (wasElse) {
      return GuardianAction::Restore;
    }
  }
  return GuardianAction::LeaveAlone;
}

}  // namespace ombrel
