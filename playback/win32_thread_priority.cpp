/*
 * Lowers only the calling thread's Windows priority, leaving the process's priority class as it
 * is.
 */
#include <windows.h>

#include "playback/thread_priority.h"

namespace ombrel {

// SetThreadPriority's result is ignored, so a refusal leaves the priority unchanged.
void RunThisThreadAtLowestPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_LOWEST); }

}  // namespace ombrel
