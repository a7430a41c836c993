// The PulseAudio output's loop: a failure that escapes one of our callbacks
// on libpulse's own thread ends the program with its one line on stderr and
// exit code 1, as every failure that nothing in the program answers does,
// rather than unwinding into libpulse and aborting without a word. No server
// is needed: the loop runs by itself.
#include "playback/pulse_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

namespace ombrel::test {
namespace {

using std::chrono::milliseconds;

struct Failure {
  const char* name;
  std::function<void()> fail;
  const char* line;
};

const Failure kFailures[] = {
    {"out of memory", [] { throw std::bad_alloc(); }, "^ombrel99: out of memory\n$"},
    {"a failure with its words", [] { throw std::runtime_error("the server's words"); },
     "^ombrel99: the server's words\n$"},
    {"a failure of no known kind", [] { throw 42; },
     "^ombrel99: an unexpected failure of an unknown kind ended the program\n$"},
};

// Waits for the loop's thread to end the process; a process still there
// after that ends with exit code 0, which the death test takes for a fault.
void AwaitTheEnd() {
  std::this_thread::sleep_for(milliseconds(10000));
  std::_Exit(0);
}

TEST(PulseLoopDeathTest, AFailureInATimerEndsTheProgramWithItsLineAndExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    EXPECT_EXIT(
        {
          ThreadedLoop loop;
          LoopTimer timer(loop, failure.fail);
          {
            const LoopLock lock(loop);
            timer.Arm(milliseconds(0));
          }
          AwaitTheEnd();
        },
        ::testing::ExitedWithCode(1), failure.line);
  }
}

TEST(PulseLoopDeathTest, AFailureWhenTheLoopIsWokenEndsTheProgramAlike) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ThreadedLoop loop;
        std::optional<LoopWake> wake;
        {
          const LoopLock lock(loop);
          wake.emplace(loop, [] { throw std::bad_alloc(); });
        }
        wake->Wake();
        AwaitTheEnd();
      },
      ::testing::ExitedWithCode(1), "^ombrel99: out of memory\n$");
}

}  // namespace
}  // namespace ombrel::test
