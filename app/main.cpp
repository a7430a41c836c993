// Ombrel '99: a full-screen music-selection menu.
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
    "Usage: ombrel99 [-h | --help | -V | --version]\n"
    "Ombrel '99, a music disk: a picture menu of eight songs. Point at a title and\n"
    "click it to play that song. The songs are read from the folder MUSICDAT in the\n"
    "current directory.\n";

// The answer to a command line that asks something of the program itself, as
// its exit code; nothing when there are no arguments and the menu should run.
// The arguments are looked at before anything else, so no window opens.
std::optional<int> AnswerArguments(int argc, char** argv) {
  if (argc <= 1) {
    return std::nullopt;
  }
  const std::string_view first = argv[1];
  const bool help = first == "--help" || first == "-h";
  const bool version = first == "--version" || first == "-V";
  if (argc == 2 && help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && version) {
    std::printf("Ombrel '99 %s\n", OMBREL_VERSION);
    return 0;
  }
  // The first argument that is not taken, kept on one line.
  std::string refused = (help || version) ? argv[2] : argv[1];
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
  if (const auto answered = AnswerArguments(argc, argv)) {
    return *answered;
  }
  // Without a display there is no window to speak through: a failure of the
  // platform, or any other that escapes, is one line on stderr, and on
  // Windows a box as well.
  return ombrel::RunToTheEnd(
      [] {
        ui::SdlPlatform platform;
        const std::unique_ptr<ombrel::DisplayLibrary> display = ombrel::OpenDisplayLibrary();
        ombrel::OpenMptPlayer player;
        return ombrel::RunOmbrel(platform, player, *display);
      },
      stderr, ombrel::ShowStartFailure);
}
