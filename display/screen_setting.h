// The X screen's configuration as the guardian records it before the first
// mode switch, and its rule for when to put it back.
#pragma once

#include <cstdint>
#include <vector>

namespace ombrel {

// One lit CRTC (a scan-out of part of the screen to one or more outputs).
struct CrtcSetting {
  std::uint64_t crtc = 0;
  std::uint64_t mode = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  unsigned rotation = 1;
  std::vector<std::uint64_t> outputs;
  friend bool operator==(const CrtcSetting&, const CrtcSetting&) = default;
};

struct ScreenSetting {
  int width = 0, height = 0;       // pixels
  int widthMm = 0, heightMm = 0;   // what the screen says its size is
  std::vector<CrtcSetting> crtcs;  // the lit ones only
  friend bool operator==(const ScreenSetting&, const ScreenSetting&) = default;
};

enum class GuardianAction : std::uint8_t { LeaveAlone, Restore };

// What the guardian does when the program has gone without restoring the
// display: put back `recorded` only while the mode the program switched to
// (`switchedWidth` x `switchedHeight`) is still shown where the recorded
// setting had something else. A desktop already as recorded needs nothing,
// and any other setting is one the user chose: it is never fought.
GuardianAction DecideRestore(const ScreenSetting& recorded, const ScreenSetting& now, unsigned switchedWidth,
                             unsigned switchedHeight);

}  // namespace ombrel
