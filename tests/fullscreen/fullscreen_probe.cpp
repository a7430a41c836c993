// A tiny program that uses the display-mode layer on a real SDL window the
// way the main screen does: the window created hidden, full screen set up at
// the first showing, the window placed by the shell's rule and shown, and
// full screen ended when the system's end notice (SIGTERM) comes. What it
// sees goes to standard output, one line each, for the tests to read.
//
// Usage: fullscreen_probe GUARDIAN [STEP CODE]; a step number (1 to 7) and a
// hexadecimal code fail that step on purpose through the layer's seam.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "display/full_screen.h"
#include "display/sdl_display.h"
#include "testing/faulty_display.h"
#include "testing/recording_shell.h"
#include "ui/image.h"
#include "ui/sdl_platform.h"

namespace {

using namespace ombrel;

constexpr ui::Size kWindowSize{674, 518};
// The part of the window the display shows in full screen, and the strip
// beyond it, in two colours a screenshot can tell apart.
constexpr std::uint16_t kShownColour = 0xF800;   // red
constexpr std::uint16_t kBeyondColour = 0x001F;  // blue

std::string OneLine(std::string text) {
  for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at)) {
    text.replace(at, 1, "\\r");
  }
  return text;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string SizeText(ui::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: fullscreen_probe GUARDIAN [STEP CODE]\n");
    return 2;
  }
  ui::SdlPlatform platform;
  platform.CreateWindow({.title = "Ombrel probe", .size = kWindowSize, .position = {100, 100}, .icon = nullptr});
  SdlDisplayLibrary real(argv[1]);
  std::optional<FaultyDisplayLibrary> faulty;
  if (argc == 4) {
    faulty.emplace(real, DisplayFault{.step = static_cast<DisplayStep>(std::atoi(argv[2])),
                                      .code = static_cast<ResultCode>(std::strtoul(argv[3], nullptr, 16)),
                                      .unlinked = false});
  }
  DisplayLibrary& library = faulty ? static_cast<DisplayLibrary&>(*faulty) : real;
  // The message dialog is answered at once; the probe says what it showed
  // and how large the screen was at that moment. The stop ends the probe.
  test::RecordingShell shell;
  shell.duringDialog = [&platform](std::string_view text) {
    Say("dialog " + std::string(text) + " on " + SizeText(platform.ScreenSize()));
  };
  shell.duringStop = [] { std::exit(0); };

  std::unique_ptr<TDirectDraw> DirectDrawObject;
  TDirectDrawSurface* PrimarySurface = nullptr;
  TDirectDrawSurface* BackSurface = nullptr;
  const FullScreenFields fields{DirectDrawObject, PrimarySurface, BackSurface};
  try {
    StartFullScreen(fields, library, platform.NativeWindowId(), shell);
  } catch (const std::exception& failure) {
    Say("error " + OneLine(failure.what()));
  }
  // The shell's placement: centred on the screen as it is now, never off
  // the top or left edge.
  const ui::Size screen = platform.ScreenSize();
  const ui::Point where{std::max(0, (screen.width - kWindowSize.width) / 2),
                        std::max(0, (screen.height - kWindowSize.height) / 2)};
  platform.ShowWindow(where);
  ui::Image16 framebuffer(kWindowSize.width, kWindowSize.height, kBeyondColour);
  ui::Fill(framebuffer, {0, 0, 640, 480}, kShownColour);
  const ui::Rect whole{0, 0, kWindowSize.width, kWindowSize.height};
  platform.Present(framebuffer, {&whole, 1});
  Say("shown at " + std::to_string(where.x) + "," + std::to_string(where.y) + " on " + SizeText(screen));

  while (const auto event = platform.WaitEvent(std::nullopt)) {
    if (event->type == ui::PlatformEvent::Type::Expose) {
      platform.Present(framebuffer, {&whole, 1});
    }
    if (event->type == ui::PlatformEvent::Type::EndSession) {
      break;
    }
  }
  platform.HideWindow();
  try {
    EndFullScreen(fields);
    Say("restored on " + SizeText(platform.ScreenSize()));
  } catch (const std::exception& failure) {
    Say("error " + OneLine(failure.what()));
  }
  platform.DestroyWindow();
  return 0;
}
