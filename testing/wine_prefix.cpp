#include "testing/wine_prefix.h"

#include <stdlib.h>

#include <system_error>
#include <utility>

#include "testing/child_process.h"

namespace ombrel::e2e {
namespace {

// Quiet, and without the .NET and HTML engines that Wine would offer to
// install into a prefix that lacks them.
Environment WineEnvironment(const std::filesystem::path& prefix) {
  Environment env = Environment::Inherited();
  env.Set("WINEPREFIX", prefix.string()).Set("WINEDEBUG", "-all").Set("WINEDLLOVERRIDES", "mscoree,mshtml=");
  return env;
}

constexpr milliseconds kWineToolTimeout{60000};

}  // namespace

WinePrefix::WinePrefix(WineSetUp setUp) : setUp_(std::move(setUp)) {
  if (!std::filesystem::exists(setUp_.templatePrefix / "system.reg"))
    throw HarnessError("no Wine prefix at " + setUp_.templatePrefix.string() + ": the wine_set_up test makes it");
  if (!std::filesystem::exists(setUp_.program))
    throw HarnessError("no " + setUp_.program.string() + ": the wine_set_up test unpacks it from the zip");
  std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-wine-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw HarnessError("cannot make a folder for a Wine prefix");
  folder_ = pattern;
  prefix_ = folder_ / "prefix";
  // cp keeps the prefix's links and times as they are, and is quick about it.
  LaunchOptions copy;
  copy.argv = {"cp", "-a", "--reflink=auto", setUp_.templatePrefix.string(), prefix_.string()};
  try {
    RunTool(copy, kWineToolTimeout);
  } catch (...) {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    throw;
  }
}

WinePrefix::~WinePrefix() {
  try {
    StopServer();
  } catch (const HarnessError&) {
    // The server may never have started.
  }
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

// -k ends the server and every process of the prefix at once; -w returns
// once it has gone.
void WinePrefix::StopServer() const {
  for (const char* option : {"-k", "-w"}) {
    LaunchOptions stop;
    stop.argv = {setUp_.wineserver.string(), option};
    stop.environment = WineEnvironment(prefix_);
    RunTool(stop, kWineToolTimeout);
  }
}

void WinePrefix::SetPixelsPerInch(int dpi) {
  Run({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi),
       "/f"},
      "", kWineToolTimeout);
  // The server saves the registry as it goes; the program starts its own,
  // with its desktop on the program's display.
  StopServer();
}

void WinePrefix::Run(std::vector<std::string> arguments, const std::string& displayName, milliseconds timeout) const {
  LaunchOptions run;
  run.argv = {setUp_.wine64.string()};
  run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
  run.environment = WineEnvironment(prefix_);
  if (displayName.empty()) {
    run.environment.Unset("DISPLAY");
  } else {
    run.environment.Set("DISPLAY", displayName);
  }
  RunTool(run, timeout);
}

ProgramOptions WinePrefix::Starting(ProgramOptions options, const std::filesystem::path& program) const {
  options.command = {setUp_.wine64.string(), (program.empty() ? setUp_.program : program).string()};
  options.environment.emplace("WINEPREFIX", prefix_.string());
  options.environment.emplace("WINEDEBUG", "-all");
  options.environment.emplace("WINEDLLOVERRIDES", "mscoree,mshtml=");
  return options;
}

}  // namespace ombrel::e2e
