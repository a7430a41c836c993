// The command line: --help and --version, and their short forms -h and -V,
// answer and exit 0 without a display; anything else but --window is refused
// on one line with exit code 2; and no arguments at all, or --window alone,
// means the menu (which, without a display, ends with the display message).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "tests/install/scratch_folder.h"

namespace ombrel::install_test {
namespace {

using e2e::ChildProcess;
using e2e::LaunchOptions;
using e2e::milliseconds;

// One run of the program: the arguments that follow the binary's path, the exit code it must give,
// and what it must write. An empty `arguments` runs the program with no arguments at all.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  std::string out;  // exactly
  std::string err;  // exactly; "*" ends a prefix
};

// GoogleTest uses this overload to show a parameter in its messages, so a failing row is named by
// `name` alone.
void PrintTo(const CommandLineCase& row, std::ostream* out) { *out << row.name; }

// The shared tail of every refusal, appended after the quoted argument. It ends in the only
// newline, so the whole refusal is a single stderr line.
const std::string kRefusal = " (ombrel99 --help lists the ones it takes)\n";

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

// Each row starts the binary in its own scratch folder, with stdout and stderr sent to files
// there. It checks the exit code and then compares both files with the row.
TEST_P(CommandLine, AnswersWithoutOpeningAWindow) {
  const CommandLineCase& c = GetParam();
  const ScratchFolder folder;
  LaunchOptions launch;
  launch.argv = {OMBREL99_BINARY};
  launch.argv.insert(launch.argv.end(), c.arguments.begin(), c.arguments.end());
  launch.workingFolder = folder.Path();
  launch.stdoutFile = folder.Path() / "out.txt";
  launch.stderrFile = folder.Path() / "err.txt";
  // No display at all: an answer that tried to open a window would fail.
  launch.environment.Unset("DISPLAY").Unset("WAYLAND_DISPLAY");
  ChildProcess program(launch);
  // An empty result means the program was still running after 10 s. ASSERT stops the row there,
  // because the output files would still be incomplete.
  const auto status = program.WaitForExit(milliseconds(10000));
  ASSERT_TRUE(status.has_value()) << "still running after 10 s";
  // EXPECT rather than ASSERT: the code and both outputs are still compared, so one failure shows
  // everything that differs.
  EXPECT_TRUE(status->exited) << status->Describe();
  EXPECT_EQ(status->code, c.exitCode);
  EXPECT_EQ(ReadText(folder.Path() / "out.txt"), c.out);
  const std::string err = ReadText(folder.Path() / "err.txt");
  // Prefix rows: the "*" is cut off, so "ombrel99: Cannot open the display*" accepts any stderr
  // that starts with "ombrel99: Cannot open the display".
  if (c.err.ends_with("*")) {
    EXPECT_TRUE(err.starts_with(c.err.substr(0, c.err.size() - 1))) << "stderr: " << err;
  } else {
    EXPECT_EQ(err, c.err);
  }
}

// Compared with stdout byte for byte, so any change to the program's help must be made here too.
const std::string kHelpText =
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
// OMBREL_VERSION is joined to the surrounding literals at compile time, so it has to be a string
// literal.
const std::string kVersionText = "Ombrel '99 " OMBREL_VERSION "\n";

// The lambda names each instantiated test after its row, for example "Help". In the
// "ALineBreakStaysOnOneLine" row, "two\nlines" must be echoed as "two?lines", which keeps the
// refusal on one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, kHelpText, ""}, CommandLineCase{"ShortHelp", {"-h"}, 0, kHelpText, ""},
        CommandLineCase{"Version", {"--version"}, 0, kVersionText, ""},
        CommandLineCase{"ShortVersion", {"-V"}, 0, kVersionText, ""},
        CommandLineCase{
            "UnknownOption", {"--fullscreen"}, 2, "", "ombrel99: unknown argument \"--fullscreen\"" + kRefusal},
        CommandLineCase{"UnknownShortOption", {"-x"}, 2, "", "ombrel99: unknown argument \"-x\"" + kRefusal},
        CommandLineCase{"LowerCaseV", {"-v"}, 2, "", "ombrel99: unknown argument \"-v\"" + kRefusal},
        CommandLineCase{"ShortFormsTogether", {"-hV"}, 2, "", "ombrel99: unknown argument \"-hV\"" + kRefusal},
        CommandLineCase{
            "SomethingAfterShortVersion", {"-V", "-h"}, 2, "", "ombrel99: unknown argument \"-h\"" + kRefusal},
        CommandLineCase{
            "AFileName", {"MUSICDAT/brain.xm"}, 2, "", "ombrel99: unknown argument \"MUSICDAT/brain.xm\"" + kRefusal},
        CommandLineCase{
            "SomethingAfterHelp", {"--help", "now"}, 2, "", "ombrel99: unknown argument \"now\"" + kRefusal},
        CommandLineCase{"HelpTwice", {"--help", "--help"}, 2, "", "ombrel99: unknown argument \"--help\"" + kRefusal},
        CommandLineCase{"AnEmptyArgument", {""}, 2, "", "ombrel99: unknown argument \"\"" + kRefusal},
        CommandLineCase{
            "ALineBreakStaysOnOneLine", {"two\nlines"}, 2, "", "ombrel99: unknown argument \"two?lines\"" + kRefusal},
        CommandLineCase{
            "WindowTwice", {"--window", "--window"}, 2, "", "ombrel99: unknown argument \"--window\"" + kRefusal},
        CommandLineCase{"HelpAfterWindow", {"--window", "-h"}, 2, "", "ombrel99: unknown argument \"-h\"" + kRefusal},
        CommandLineCase{"NoArgumentsRunsTheMenu", {}, 1, "", "ombrel99: Cannot open the display*"},
        CommandLineCase{"WindowRunsTheMenuInAWindow", {"--window"}, 1, "", "ombrel99: Cannot open the display*"}),
    [](const testing::TestParamInfo<CommandLineCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ombrel::install_test
