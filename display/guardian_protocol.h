// What the program and its display guardian say to each other: one byte each
// way, on a socket pair whose guardian end sits at a fixed descriptor.
#pragma once

namespace ombrel {

inline constexpr int kGuardianFd = 3;

// From the guardian, once it has recorded the screen's setting.
inline constexpr char kGuardianReady = 'R';
// From the guardian, when it cannot read the setting (no XRandR 1.2).
inline constexpr char kGuardianCannotGuard = 'N';
// From the program: it has restored the display itself; the guardian ends.
inline constexpr char kGuardianDisarm = 'D';
// What the guardian reads when the program's end of the socket has closed.
inline constexpr char kGuardianProgramGone = 0;

}  // namespace ombrel
