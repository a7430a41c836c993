// The yardstick for the program's start: a bare SDL2 window made the way the
// program's platform makes its own (the same hints, a hidden borderless
// 674 x 518 window, placed and shown), its window surface filled and presented
// once. Nothing else: no pictures, no second X connection, no threads.
#pragma once

#include "bench/startup/child_report.h"

namespace startup {

// Marks every phase on `report`; returns the process exit code.
int RunBareWindow(ChildReport& report);

}  // namespace startup
