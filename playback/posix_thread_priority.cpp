#include <sys/resource.h>
#include <unistd.h>

#include "playback/thread_priority.h"

namespace ombrel {

// On Linux a thread's nice value is its own, set through its thread id.
void RunThisThreadAtLowestPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19); }

}  // namespace ombrel
