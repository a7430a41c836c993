/*
 * Starts X servers for full-screen tests: an Xvfb with the RANDR extension turned off, and an Xorg
 * with the dummy driver whose display mode can switch. Each keeps its files in a fresh temporary
 * folder and starts through StartXServer, which picks the display number. XorgDummy writes its own
 * config there and then holds one Xlib connection that CurrentMode, WindowFrame and CountPixels
 * share, while SetModeAsUser changes the mode through a separate xrandr client. Destructors close
 * the connection, then stop the server, then delete the folder.
 */
#include "testing/x11_xorg_dummy.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace ombrel::fullscreen {
namespace {

using e2e::HarnessError;

// WhyNot checks that both of these files exist before any test tries to start Xorg.
constexpr const char* kXorg = "/usr/lib/xorg/Xorg";
constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

// The dummy card with a monitor that takes the three modes the tests switch
// between, all at the server's depth of 24 bits. No input devices are added:
// the tests give input through XTEST, as on Xvfb.
constexpr const char* kConfig = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
  Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
  Modeline "640x480" 25.175 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "800x600" "640x480"
    Virtual 1024 768
  EndSubSection
EndSection
)";

// The code of the last X error; RecordXError stores it and returns, instead of letting Xlib's
// default handler end the process.
int g_lastXError = 0;
int RecordXError(Display*, XErrorEvent* event) {
  g_lastXError = event->error_code;
  return 0;
}

// mkdtemp fills in the XXXXXX inside the string's own buffer, so after it succeeds, pattern holds
// the path of the folder it made.
std::filesystem::path MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-xorg-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw HarnessError("cannot make a temporary folder");
  }
  return pattern;
}

// Gives the window's WM_NAME, or an empty string when it has none; the buffer XFetchName allocates
// is freed with XFree.
std::string WindowName(Display* display, Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

// Joins the server's stderr and Xorg's log file, so a failure message shows both.
std::string ServerLog(const std::filesystem::path& folder) {
  return e2e::OutputOf(folder / "stderr.txt") + e2e::OutputOf(folder / "Xorg.log");
}

}  // namespace

// Counts processes whose command line starts with `guardian` and then exactly `displayName`.
// /proc/<pid>/cmdline separates arguments with NUL bytes, so the prefix "guardian\0:3\0" matches
// ":3" but not ":30". Entries in /proc that have no cmdline file read as empty and never match.
int GuardiansOf(const std::string& guardian, const std::string& displayName) {
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline");
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.starts_with(guardian + '\0' + displayName + '\0')) {
      ++found;
    }
  }
  return found;
}

// A single 1024 x 768 screen with no RANDR extension, reachable over local sockets only.
XvfbWithoutRandr::XvfbWithoutRandr() : folder_(MakeTempFolder()) {
  const auto name =
      e2e::StartXServer({"Xvfb", "-screen", "0", "1024x768x24", "-extension", "RANDR", "-nolisten", "tcp"},
                        folder_ / "stderr.txt", server_);
  if (!name) {
    throw HarnessError("Xvfb did not start: " + ServerLog(folder_));
  }
  displayName_ = *name;
}

// The server stops before its folder is removed; errors while removing are ignored.
XvfbWithoutRandr::~XvfbWithoutRandr() {
  server_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

struct XorgDummy::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display != nullptr) {
      XCloseDisplay(display);
    }
  }
};

// Gives the reason Xorg cannot run here, or nothing when it can.
std::optional<std::string> XorgDummy::WhyNot() {
  if (geteuid() != 0) {
    return "Xorg with the dummy driver needs root (CI runs as root)";
  }
  if (!std::filesystem::exists(kXorg) || !std::filesystem::exists(kDummyDriver)) {
    return "Xorg or its dummy driver is not installed (scripts/setup.sh installs them)";
  }
  return std::nullopt;
}

// The config is written before Xorg starts, because Xorg reads it at startup. -noreset keeps the
// server from resetting when its last client disconnects.
XorgDummy::XorgDummy() : folder_(MakeTempFolder()), connection_(std::make_unique<Connection>()) {
  std::ofstream(folder_ / "xorg.conf") << kConfig;
  std::filesystem::create_directory(folder_ / "conf.d");
  // -configdir points at an empty folder so that the system's snippets stay
  // out.
  const auto name = e2e::StartXServer(
      {kXorg, "-config", (folder_ / "xorg.conf").string(), "-configdir", (folder_ / "conf.d").string(), "-logfile",
       (folder_ / "Xorg.log").string(), "-noreset", "-nolisten", "tcp"},
      folder_ / "stderr.txt", server_);
  if (!name) {
    throw HarnessError(std::string(kXorg) + " did not start: " + ServerLog(folder_));
  }
  displayName_ = *name;
  // The handler is set before the connection opens, so that an X error on it is recorded and does
  // not end the test.
  XSetErrorHandler(&RecordXError);
  connection_->display = XOpenDisplay(displayName_.c_str());
  if (connection_->display == nullptr) {
    throw HarnessError("cannot connect to Xorg on " + displayName_);
  }
}

// The connection closes while the server is still running; only then is the server stopped and the
// folder removed.
XorgDummy::~XorgDummy() {
  connection_.reset();
  server_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Takes the size of the first CRTC that has a mode set; the loop stops once a width is found.
// After "xrandr -s 800x600" this gives 800 x 600. It gives 0 x 0 when the resources cannot be read
// or no CRTC has a mode.
ui::Size XorgDummy::CurrentMode() {
  Display* display = connection_->display;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  ui::Size size;
  for (int i = 0; resources != nullptr && i < resources->ncrtc && size.width == 0; ++i) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
    if (crtc != nullptr && crtc->mode != None) {
      size = {static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
    }
    if (crtc != nullptr) {
      XRRFreeCrtcInfo(crtc);
    }
  }
  if (resources != nullptr) {
    XRRFreeScreenResources(resources);
  }
  return size;
}

// The mode changes the way a user would change it: xrandr runs as its own client on this display,
// and the call waits up to five seconds for it.
void XorgDummy::SetModeAsUser(ui::Size mode) {
  e2e::LaunchOptions options;
  options.argv = {"xrandr", "-s", std::to_string(mode.width) + "x" + std::to_string(mode.height)};
  options.environment.Set("DISPLAY", displayName_);
  e2e::RunTool(options, milliseconds(5000));
}

// XSync makes the server finish every request already sent before the tree is read. Only direct
// children of the root are searched. The first viewable one whose WM_NAME equals `name` exactly
// gives the frame.
std::optional<ui::Rect> XorgDummy::WindowFrame(const std::string& name) {
  Display* display = connection_->display;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::optional<ui::Rect> frame;
  XSync(display, False);
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return frame;
  }
  for (unsigned i = 0; i < count && !frame; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
        WindowName(display, children[i]) != name) {
      continue;
    }
    frame = ui::Rect{attributes.x, attributes.y, attributes.width, attributes.height};
  }
  if (children != nullptr) {
    XFree(children);
  }
  return frame;
}

// Counts the pixels whose low 24 bits equal `rgb`; at depth 24, 0xFF0000 matches pure red. Throws
// when XGetImage returns no image.
int XorgDummy::CountPixels(ui::Rect area, std::uint32_t rgb) {
  Display* display = connection_->display;
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.left, area.top, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    throw HarnessError("cannot grab the screen");
  }
  int count = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      if ((XGetPixel(image, x, y) & 0xFFFFFF) == rgb) {
        ++count;
      }
    }
  }
  XDestroyImage(image);
  return count;
}

std::string XorgDummy::Log() const { return ServerLog(folder_); }

}  // namespace ombrel::fullscreen
