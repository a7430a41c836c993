#include "testing/wayland_compositor.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <vector>

#include "testing/scaled_reference.h"
#include "ui/picture_scaling.h"

namespace ombrel::wayland {
namespace {

using e2e::HarnessError;

// Generous: mutter under a sanitizer-loaded, busy machine takes seconds.
constexpr milliseconds kStartTimeout{30000};
constexpr milliseconds kStopTimeout{10000};

// Where every X server keeps its local sockets; Xwayland listens there, and
// it must be world-writable and sticky, as the system makes it at boot.
const std::filesystem::path kX11SocketFolder = "/tmp/.X11-unix";
constexpr const char* kWaylandSocket = "wayland-ombrel";

std::optional<std::string> Missing(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) {
    bool found = false;
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= rest.size();) {
      const std::size_t end = std::min(rest.find(':', start), rest.size());
      if (::access((std::filesystem::path(rest.substr(start, end - start)) / program).c_str(), X_OK) == 0) {
        found = true;
        break;
      }
      start = end + 1;
    }
    if (!found) return program + " is not installed (scripts/setup.sh test installs it)";
  }
  return std::nullopt;
}

// Makes the X socket folder as the system does, where it is missing (a
// machine without any X server so far); a folder that exists is left alone.
std::optional<std::string> X11SocketFolderProblem() {
  // An X server started meanwhile by another test may make it first.
  if (::mkdir(kX11SocketFolder.c_str(), 01777) == 0) {
    if (::chmod(kX11SocketFolder.c_str(), 01777) != 0)
      return kX11SocketFolder.string() + " was made but cannot be given mode 1777";
    return std::nullopt;
  }
  struct stat info {};
  if (errno != EEXIST || ::stat(kX11SocketFolder.c_str(), &info) != 0)
    return kX11SocketFolder.string() + " is missing and cannot be made here (it is made by root, mode 1777)";
  if ((info.st_mode & 01777) != 01777)
    return kX11SocketFolder.string() + " is not world-writable and sticky (mode 1777), so Xwayland cannot listen there";
  return std::nullopt;
}

std::filesystem::path MakeRuntimeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-wayland-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw HarnessError("cannot make a runtime folder");
  return pattern;  // mkdtemp makes it 0700, as a runtime folder must be
}

std::string SizeArgument(ui::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

bool RunsAsItsOwnUser(CompositorKind kind) {
  return kind == CompositorKind::SwayHeadless || kind == CompositorKind::KWinVirtual;
}

// The tests' own user, made on first use; another test making it at the same
// moment is no failure.
struct passwd* DesktopUser() {
  if (struct passwd* user = ::getpwnam(kDesktopUser)) return user;
  e2e::LaunchOptions add;
  add.argv = {"useradd",      "--system", "--no-create-home",  "--home-dir",
              "/nonexistent", "--shell",  "/usr/sbin/nologin", kDesktopUser};
  e2e::ChildProcess adding(add);
  adding.WaitForExit(milliseconds(30000));
  struct passwd* user = ::getpwnam(kDesktopUser);
  if (user == nullptr) throw HarnessError(std::string("cannot make the user ") + kDesktopUser + " for the compositor");
  return user;
}

// Qt's plugin folder, where the system's Qt keeps it. KWin runs from a copy
// in the runtime folder (see below), and Qt looks for plugins beside the
// program as well as where it was built to look; naming the folder keeps the
// copy's plugins the installed program's whatever the environment says.
std::optional<std::filesystem::path> QtPluginFolder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
    const std::filesystem::path plugins = entry.path() / "qt5" / "plugins";
    if (std::filesystem::is_directory(plugins / "platforms", error)) return plugins;
  }
  return std::nullopt;
}

// The line a session command writes once the compositor's Xwayland lets
// root's clients on: the X display, then the Wayland socket.
std::string ReadyCommand(const std::filesystem::path& runtime) {
  const std::string ready = (runtime / "ready").string();
  return "xhost +si:localuser:root >/dev/null && echo \"$DISPLAY $WAYLAND_DISPLAY\" > " + ready + ".tmp && mv " +
         ready + ".tmp " + ready;
}

}  // namespace

std::optional<std::string> WaylandCompositor::WhyNot(CompositorKind kind) {
  std::optional<std::string> missing;
  switch (kind) {
    case CompositorKind::WestonHeadless: missing = Missing({"weston", "Xwayland"}); break;
    case CompositorKind::WestonOnXvfb: missing = Missing({"weston", "Xwayland", "Xvfb"}); break;
    case CompositorKind::MutterHeadless: missing = Missing({"mutter", "Xwayland", "dbus-run-session"}); break;
    case CompositorKind::SwayHeadless: missing = Missing({"sway", "Xwayland", "xhost", "runuser", "useradd"}); break;
    case CompositorKind::KWinVirtual:
      missing = Missing({"kwin_wayland", "Xwayland", "xhost", "runuser", "useradd"});
      break;
  }
  if (missing) return missing;
  if (RunsAsItsOwnUser(kind) && ::geteuid() != 0)
    return std::string("it runs as a user of its own, which only root can make and start it as (CI runs as root)");
  return X11SocketFolderProblem();
}

WaylandCompositor::WaylandCompositor(CompositorKind kind, ui::Size output)
    : kind_(kind), runtime_(MakeRuntimeFolder()) {
  try {
    e2e::LaunchOptions launch;
    launch.workingFolder = runtime_;
    launch.stderrFile = runtime_ / "stderr.txt";
    launch.stdoutFile = runtime_ / "stdout.txt";
    e2e::Environment& env = launch.environment;
    env.Set("XDG_RUNTIME_DIR", runtime_.string()).Unset("WAYLAND_DISPLAY").Unset("DISPLAY").Unset("XAUTHORITY");
    const std::string width = "--width=" + std::to_string(output.width);
    const std::string height = "--height=" + std::to_string(output.height);
    const std::string socket = std::string("--socket=") + kWaylandSocket;
    const std::string log = "--log=" + (runtime_ / "weston.log").string();
    // No screen lock after five idle minutes, and no configuration of the
    // user's.
    const std::vector<std::string> westonCommon = {"weston", "--no-config", "--idle-time=0", "--xwayland",
                                                   width,    height,        socket,          log};
    std::regex listening;
    std::filesystem::path said;
    switch (kind) {
      case CompositorKind::WestonHeadless:
        launch.argv = westonCommon;
        launch.argv.insert(launch.argv.begin() + 1, "--backend=headless-backend.so");
        listening = std::regex("xserver listening on display (:[0-9]+)");
        said = runtime_ / "weston.log";
        break;
      case CompositorKind::WestonOnXvfb:
        host_ = std::make_unique<e2e::XServer>(output);
        env.Set("DISPLAY", host_->DisplayName());
        launch.argv = westonCommon;
        launch.argv.insert(launch.argv.begin() + 1, {"--backend=x11-backend.so", "--use-pixman"});
        listening = std::regex("xserver listening on display (:[0-9]+)");
        said = runtime_ / "weston.log";
        break;
      case CompositorKind::MutterHeadless:
        launch.argv = {"dbus-run-session",
                       "--",
                       "mutter",
                       "--wayland",
                       "--headless",
                       "--virtual-monitor",
                       SizeArgument(output),
                       std::string("--wayland-display=") + kWaylandSocket};
        listening = std::regex("Using public X11 display (:[0-9]+)");
        said = runtime_ / "stderr.txt";
        break;
      case CompositorKind::SwayHeadless:
      case CompositorKind::KWinVirtual: break;  // below
    }
    if (RunsAsItsOwnUser(kind)) {
      // A runtime folder of the user's own, as a session has; the X socket
      // folder made as the system makes it, before that user's Xwayland
      // would make it its own.
      if (const std::optional<std::string> problem = X11SocketFolderProblem()) throw HarnessError(*problem);
      const struct passwd* user = DesktopUser();
      if (::chown(runtime_.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw HarnessError("cannot give the runtime folder to " + std::string(kDesktopUser));
      env.Set("HOME", runtime_.string()).Set("XDG_CONFIG_HOME", (runtime_ / "config").string());
      said = runtime_ / "ready";
      if (kind == CompositorKind::SwayHeadless) {
        // Its headless back end without input devices, drawing with pixman;
        // Xwayland started for the command that lets root on.
        env.Set("WLR_BACKENDS", "headless").Set("WLR_LIBINPUT_NO_DEVICES", "1").Set("WLR_RENDERER", "pixman");
        const std::filesystem::path config = runtime_ / "sway.conf";
        std::ofstream(config) << "xwayland enable\n"
                              << "output HEADLESS-1 mode " << SizeArgument(output) << "\n"
                              << "exec sh -c '" << ReadyCommand(runtime_) << "'\n";
        launch.argv = {"runuser", "-u", kDesktopUser, "--", "sway", "--config", config.string()};
      } else {
        // The installed program carries file capabilities, which a machine
        // may refuse to execute for another user; a plain copy has none.
        const std::filesystem::path copy = runtime_ / "kwin_wayland";
        std::filesystem::copy_file("/usr/bin/kwin_wayland", copy);
        if (const std::optional<std::filesystem::path> plugins = QtPluginFolder())
          env.Set("QT_PLUGIN_PATH", plugins->string());
        env.Unset("QT_QPA_PLATFORM").Unset("QT_QPA_PLATFORM_PLUGIN_PATH");
        launch.argv = {"runuser",
                       "-u",
                       kDesktopUser,
                       "--",
                       copy.string(),
                       "--virtual",
                       "--xwayland",
                       "--width",
                       std::to_string(output.width),
                       "--height",
                       std::to_string(output.height),
                       "--socket",
                       kWaylandSocket,
                       "sh -c '" + ReadyCommand(runtime_) + "'"};
      }
      listening = std::regex("^(:[0-9]+) (\\S+)");
    }
    process_ = std::make_unique<e2e::ChildProcess>(launch);
    std::smatch match;
    const bool up = e2e::PollUntil(
        [&] {
          const std::string text = e2e::OutputOf(said);
          if (!std::regex_search(text, match, listening)) return false;
          xDisplay_ = match[1].str();
          waylandSocket_ = match.size() > 2 && match[2].matched ? match[2].str() : kWaylandSocket;
          return true;
        },
        kStartTimeout, milliseconds(50));
    if (!up) throw HarnessError("the compositor did not offer an X display in time:\n" + Log());
    if (kind == CompositorKind::MutterHeadless) {
      // Mutter's Xwayland takes only clients that show the cookie it writes
      // into the runtime folder.
      const bool written = e2e::PollUntil(
          [&] {
            for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
              if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.") && entry.file_size() > 0) {
                xAuthority_ = entry.path();
                return true;
              }
            }
            return false;
          },
          kStartTimeout, milliseconds(50));
      if (!written) throw HarnessError("mutter wrote no Xwayland authority file:\n" + Log());
      if (const char* before = std::getenv("XAUTHORITY")) xAuthorityBefore_ = before;
      ::setenv("XAUTHORITY", xAuthority_->c_str(), 1);
    }
  } catch (...) {
    Stop();
    throw;
  }
}

WaylandCompositor::~WaylandCompositor() { Stop(); }

void WaylandCompositor::Stop() {
  if (xAuthority_) {
    if (xAuthorityBefore_)
      ::setenv("XAUTHORITY", xAuthorityBefore_->c_str(), 1);
    else
      ::unsetenv("XAUTHORITY");
    xAuthority_.reset();
  }
  if (process_) {
    // A compositor told to end takes its Xwayland down with it and removes
    // the X lock file and socket; a killed one would leave them behind.
    process_->Signal(SIGTERM);
    if (!process_->WaitForExit(kStopTimeout)) process_->Kill();
    process_.reset();
  }
  host_.reset();
  std::error_code error;
  std::filesystem::remove_all(runtime_, error);
}

std::map<std::string, std::optional<std::string>> WaylandCompositor::ProgramEnvironment() const {
  std::map<std::string, std::optional<std::string>> env = {
      {"XDG_RUNTIME_DIR", runtime_.string()}, {"WAYLAND_DISPLAY", waylandSocket_}, {"DISPLAY", xDisplay_}};
  if (xAuthority_) env["XAUTHORITY"] = xAuthority_->string();
  return env;
}

std::string WaylandCompositor::Log() const {
  return e2e::OutputOf(runtime_ / "stderr.txt") + e2e::OutputOf(runtime_ / "weston.log") +
         e2e::OutputOf(runtime_ / "stdout.txt");
}

e2e::RgbImage ShownAt(const e2e::RgbImage& picture, ui::Size window) {
  constexpr ui::Size kMode{640, 480};
  if (window == kMode) return picture.Crop({0, 0, kMode.width, kMode.height});
  const ui::Rect d = ui::FitPicture(kMode, window).destination;
  e2e::RgbImage shown(window.width, window.height);
  test::DrawReference(
      kMode, {d.width, d.height}, [&](int x, int y) { return picture.At(x, y); },
      [&](int x, int y, ui::Rgb888 c) { shown.At(d.left + x, d.top + y) = c; });
  return shown;
}

}  // namespace ombrel::wayland
