// Work that is never urgent runs on a thread of its own at the lowest
// priority, so the audio and GUI threads always come first. The systems
// differ in how a thread says so: a nice value of its own on Linux, a thread
// priority on Windows.
#pragma once

namespace ombrel {

// Lowers the calling thread's priority as far as it goes. Nothing changes
// where the system refuses.
void RunThisThreadAtLowestPriority();

}  // namespace ombrel
