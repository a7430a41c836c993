// Ombrel '99: a full-screen music-selection menu.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/program.h"
#include "app/system_layers.h"
#include "playback/openmpt_player.h"
#include "ui/sdl_platform.h"

namespace {

constexpr const char* kHelp =
    "Usage: ombrel99 [--window | -h | --help | -V | --version]\n"
    "Ombrel '99, a music disk: a picture menu of eight songs. Point at a title and\n"
    "click it to play that song. The songs are read from the folder MUSICDAT in the\n"
    "current directory.\n"
    "\n"
    "It takes the whole screen at 640 x 480 and gives the desktop its own mode back\n"
    "when it ends. Alt+Enter switches to a window on the desktop, with the desktop's\n"
    "own mode, and back to full screen.\n"
    "\n"
    "  --window       start in a window on the desktop\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

// What the command line asks of the program.
struct Request {
  enum class Kind : std::uint8_t { Run, Help, Version, Refused } kind = Kind::Run;
  ombrel::FirstShowing first = ombrel::FirstShowing::FullScreen;
  std::string refused;  // the first argument not taken
};

// The arguments are looked at before anything else, so that an answer opens
// no window. One argument at most: an option, or nothing.
Request ReadArguments(int argc, char** argv) {
  if (argc <= 1) {
    return {};
  }
  const std::string_view first = argv[1];
  const bool help = first == "--help" || first == "-h";
  const bool version = first == "--version" || first == "-V";
  const bool window = first == "--window";
  if (argc == 2 && help) {
    return {.kind = Request::Kind::Help};
  }
  if (argc == 2 && version) {
    return {.kind = Request::Kind::Version};
  }
  if (argc == 2 && window) {
    return {.first = ombrel::FirstShowing::InWindow};
  }
  return {.kind = Request::Kind::Refused, .refused = (help || version || window) ? argv[2] : argv[1]};
}

// The answer to a command line that asks something of the program itself, as
// its exit code; nothing when the menu should run.
std::optional<int> Answer(const Request& request) {
  switch (request.kind) {
    case Request::Kind::Run: return std::nullopt;
    case Request::Kind::Help: std::fputs(kHelp, stdout); return 0;
    case Request::Kind::Version: std::printf("Ombrel '99 %s\n", OMBREL_VERSION); return 0;
    case Request::Kind::Refused: break;
  }
  // Kept on one line.
  std::string refused = request.refused;
  for (char& c : refused) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  const std::string text = "unknown argument \"" + refused + "\" (ombrel99 --help lists the ones it takes)";
  std::fprintf(stderr, "ombrel99: %s\n", text.c_str());
  ombrel::ShowStartFailure(text);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ombrel::ConnectStandardStreams();
  const Request request = ReadArguments(argc, argv);
  if (const auto answered = Answer(request)) {
    return *answered;
  }
  // Without a display there is no window to speak through: a failure of the
  // platform, or any other that escapes, is one line on stderr, and on
  // Windows a box as well.
  return ombrel::RunToTheEnd(
      [&request] {
        ui::SdlPlatform platform;
        const std::unique_ptr<ombrel::DisplayLibrary> display = ombrel::OpenDisplayLibrary();
        ombrel::OpenMptPlayer player;
        return ombrel::RunOmbrel(platform, player, *display, request.first);
      },
      stderr, ombrel::ShowStartFailure);
}
