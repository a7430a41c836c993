// Start to first frame of ombrel99.exe under Wine, beside a bare SDL2 window
// built the same way (sdl_windows_bare_window.cpp), pair by pair.
//
// Each run starts `wine64 <exe>` in one Wine prefix on one Xvfb at 640 x 480
// (where the program's full screen succeeds) and times it until its window
// is viewable and every pixel of it on the screen is black: the program's
// first frame (the intro's black) and the bare window's one frame. Xvfb's
// root shows its grey weave, so black means drawn. The Wine server and its
// desktop stay up from the warm-up on, so each run is the program's own
// start, not Wine's. The two take turns run by run; the ratio is the
// program's time over the bare window's in the same pair.
//
// Usage: wine_start_bench [--runs=N] PREFIX OMBREL99_EXE BARE_WINDOW_EXE
//   PREFIX: a Wine prefix to copy (the Wine tests' set-up makes one in
//   build/test/tests/wine/prefix); the exes are Windows programs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/e2e_harness.h"
#include "testing/wine_prefix.h"
#include "testing/x11_server.h"

namespace {

using namespace ombrel::e2e;
using Clock = std::chrono::steady_clock;

// Milliseconds from the start until the program's window shows its first
// black frame.
double StartToFirstFrame(XServer& x, const WinePrefix& prefix, const std::filesystem::path& exe) {
  const ProgramOptions options = prefix.Starting({}, exe);
  const auto started = Clock::now();
  ProgramUnderTest program(&x, options);
  const TopLevelWindow window = program.WaitForMainWindow(x, milliseconds(60000));
  const ui::Rect onScreen = ui::Intersect(window.frame, {0, 0, x.ScreenSize().width, x.ScreenSize().height});
  const bool drawn = PollUntil(
      [&] {
        const RgbImage shown = x.Grab(onScreen);
        return std::all_of(shown.pixels.begin(), shown.pixels.end(),
                           [](ui::Rgb888 p) { return p.r == 0 && p.g == 0 && p.b == 0; });
      },
      milliseconds(30000), milliseconds(2));
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  if (!drawn) throw HarnessError(exe.string() + " showed no black frame; stderr:\n" + program.Stderr());
  return elapsed;
}

struct Spread {
  double min, median, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--runs=")) {
      runs = std::max(1, std::atoi(argv[i] + 7));
    } else {
      paths.push_back(std::filesystem::absolute(arg).string());
    }
  }
  if (paths.size() != 3) {
    std::fprintf(stderr, "usage: wine_start_bench [--runs=N] PREFIX OMBREL99_EXE BARE_WINDOW_EXE\n");
    return 2;
  }
  try {
    XServer x;
    WinePrefix prefix({OMBREL_WINE64, OMBREL_WINESERVER, paths[0], paths[1]});
    const std::filesystem::path program = paths[1], bare = paths[2];
    // The warm-up starts Wine's server and desktop, which then stay.
    StartToFirstFrame(x, prefix, bare);
    StartToFirstFrame(x, prefix, program);
    std::vector<double> programTimes, bareTimes, ratios;
    for (int run = 0; run < runs; ++run) {
      programTimes.push_back(StartToFirstFrame(x, prefix, program));
      bareTimes.push_back(StartToFirstFrame(x, prefix, bare));
      ratios.push_back(programTimes.back() / bareTimes.back());
    }
    const auto print = [](const char* what, Spread s, const char* unit) {
      std::printf("%-34s min %8.2f  median %8.2f  max %8.2f %s\n", what, s.min, s.median, s.max, unit);
    };
    std::printf("start to first frame under Wine, %d pairs\n", runs);
    print("ombrel99.exe", SpreadOf(programTimes), "ms");
    print("bare SDL2 window", SpreadOf(bareTimes), "ms");
    print("ratio ombrel99 / bare, pair by pair", SpreadOf(ratios), "");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "wine_start_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
