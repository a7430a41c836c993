/*
 * Runs X servers for the end-to-end tests and drives them: it starts a private Xvfb, or joins a
 * server already running, learns the display number through a pipe handed over as -displayfd, and
 * keeps one Xlib connection whose atoms are interned once. Through that connection it lists
 * top-level windows inside window-manager frames, grabs areas as RGB images, reads the cursor and
 * EWMH properties, and sends close requests and focus changes. One error handler for the whole
 * process stores the last X error code in a global, so each request that may hit a vanished window
 * clears it first and checks it after a round trip. Input sends pointer and key events through
 * xdotool on the same display, and WindowManager starts Openbox or Fluxbox and waits until it
 * claims the root window.
 */
#include "testing/x11_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/unique_fd.h"

namespace ombrel::e2e {
namespace {

// Xorg takes longer than Xvfb to come up.
constexpr auto kServerStartTimeout = milliseconds(20000);
// How long Stop lets a server end on SIGTERM before killing it.
constexpr auto kServerStopTimeout = milliseconds(3000);
// The limit for each xdotool run and for the cover check in CoverAndUncover.
constexpr auto kToolTimeout = milliseconds(5000);
// The number the server writes its display number to; see -displayfd.
constexpr int kDisplayFdInServer = 3;

// Windows vanish while the tests look at them (a dialog closing, a program
// ending), and Xlib's default answer to such an error is to end the process.
// The tests only need to know that a request failed.
int g_lastXError = 0;
// Returning 0 lets Xlib carry on. Only the latest code is kept, and errors arrive asynchronously,
// so callers set g_lastXError to 0 before a request and read it only after a reply or an XSync.
int RecordXError(Display*, XErrorEvent* event) {
  g_lastXError = event->error_code;
  return 0;
}

// mkdtemp replaces the six trailing X's in place, so the edited pattern is the folder's path;
// "ombrel-e2e-x-" yields something like <temp>/ombrel-e2e-x-a1B2c3.
std::filesystem::path MakeTempFolder(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw HarnessError("cannot make a temporary folder");
  return pattern;
}

// A font folder the server can read: one scalable TrueType font, listed in
// fonts.dir under both encodings that Xlib asks for. A clean Xvfb has only
// its built-in bitmap font, which matches none of the patterns SDL's message
// box asks for, and so that box cannot open at all.
std::optional<std::filesystem::path> MakeFontFolder(const std::filesystem::path& parent) {
  // Tried in order and the first that exists wins; only when none does is the first .ttf found
  // under /usr/share/fonts used.
  static constexpr std::array kCandidates = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/play/Play-Regular.ttf",
  };
  std::optional<std::filesystem::path> font;
  for (const char* candidate : kCandidates) {
    if (std::filesystem::is_regular_file(candidate)) {
      font = candidate;
      break;
    }
  }
  std::error_code error;
  // The error_code overloads make an unreadable folder end the search instead of throwing; finding
  // no font at all gives nullopt.
  if (!font && std::filesystem::is_directory("/usr/share/fonts", error)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/fonts", error)) {
      if (entry.is_regular_file() && entry.path().extension() == ".ttf") {
        font = entry.path();
        break;
      }
    }
  }
  if (!font) return std::nullopt;
  const std::filesystem::path folder = parent / "fonts";
  // The parent is the server's fresh mkdtemp folder, so "fonts" and the link do not exist yet;
  // these calls throw if they fail.
  std::filesystem::create_directory(folder);
  std::filesystem::create_symlink(*font, folder / "font.ttf");
  std::ofstream list(folder / "fonts.dir");
  // fonts.dir starts with the number of entries that follow, here 2: the same file named once for
  // each encoding.
  list << "2\n"
       << "font.ttf -misc-test-medium-r-normal--0-0-0-0-p-0-iso10646-1\n"
       << "font.ttf -misc-test-medium-r-normal--0-0-0-0-p-0-iso8859-1\n";
  return folder;
}

// Reads the display number that the server writes once it accepts clients.
std::optional<int> ReadDisplayNumber(int fd, milliseconds timeout) {
  // Collects text until a newline, because the server may write its number in pieces. Each poll
  // waits only for what is left before the deadline, so a retry after EINTR does not stretch the
  // timeout. "1\n" gives 1.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[32];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // End of file comes only once every write end is closed, which needs the parent's copy closed
    // (see StartXServer) and the server gone.
    if (got <= 0) return std::nullopt;  // the server ended without a display
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // atoi stops at the newline.
  return std::atoi(text.c_str());
}

// The position of the mask's lowest set bit: 0xff00 gives 8.
int ShiftOf(unsigned long mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

// Scales the field to 0..255. For a 5-bit mask 0xf800, top is 31, so field 31 gives 255 and field
// 16 gives 16*255/31 = 131; for an 8-bit mask top is 255 and the value is unchanged. A missing
// channel reads as 0.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> ShiftOf(mask);
  const unsigned long top = mask >> ShiftOf(mask);
  return static_cast<std::uint8_t>(value * 255 / top);
}

}  // namespace

// Owns the Display and closes it on destruction, hence not copyable; the atoms are interned once
// at connect time and reused by every query.
struct XServer::Connection {
  Display* display = nullptr;
  Atom netWmName = None, utf8String = None, netWmPid = None, windowType = None, dialogType = None;
  Atom wmProtocols = None, wmDeleteWindow = None;
  Atom clientListStacking = None, closeWindow = None, supportingWmCheck = None, allowedActions = None;

  explicit Connection(const std::string& name) {
    display = XOpenDisplay(name.c_str());
    if (display == nullptr) throw HarnessError("cannot connect to the test's X server " + name);
    netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    utf8String = XInternAtom(display, "UTF8_STRING", False);
    netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    clientListStacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    closeWindow = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    supportingWmCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    allowedActions = XInternAtom(display, "_NET_WM_ALLOWED_ACTIONS", False);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { XCloseDisplay(display); }

  Window Root() const { return DefaultRootWindow(display); }

  // The property's items, or nothing when the window or the property is gone.
  template <typename Item>
  std::vector<Item> Property(Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    g_lastXError = 0;
    const int status = XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count,
                                          &after, &data);
    std::vector<Item> items;
    // A missing property (actualType None) or one of another type yields no items.
    if (status == Success && g_lastXError == 0 && data != nullptr && actualType == type) {
      // Xlib hands 32-bit items over as longs, 8-bit ones as chars.
      if (format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<Item>(values[i]));
      } else if (format == 8) {
        const auto* values = reinterpret_cast<const unsigned char*>(data);
        for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<Item>(values[i]));
      }
    }
    // Freed whenever Xlib handed data back, including when the type did not match.
    if (data != nullptr) XFree(data);
    return items;
  }

  // Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME, whose Latin-1 bytes are copied
  // unconverted; empty when neither is set.
  std::string Name(Window window) {
    const auto utf8 = Property<char>(window, netWmName, utf8String);
    if (!utf8.empty()) return {utf8.begin(), utf8.end()};
    const auto latin1 = Property<char>(window, XA_WM_NAME, XA_STRING);
    return {latin1.begin(), latin1.end()};
  }
};

// `server` is set before the wait, so a caller's Stop can end the process even when no number
// comes. Returns ":N" once the server is ready, or nullopt on timeout or early exit.
std::optional<std::string> StartXServer(std::vector<std::string> argv, const std::filesystem::path& logFile,
                                        std::unique_ptr<ChildProcess>& server) {
  int pipeFds[2];
  // Close-on-exec keeps both ends out of any other child launched meanwhile.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw HarnessError("pipe2 failed");
  base::UniqueFd readEnd(pipeFds[0]);
  // Moved above the numbers the server is handed, so the hand-over below
  // always copies it and the copy loses close-on-exec.
  base::UniqueFd writeEnd(::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10));
  ::close(pipeFds[1]);
  // Checked only after the original is closed, so that descriptor is never left open when the dup
  // fails.
  if (writeEnd.Get() < 0) throw HarnessError("fcntl(F_DUPFD_CLOEXEC) failed");

  // The server picks a free display itself and writes its number to descriptor 3 once it accepts
  // clients.
  argv.insert(argv.end(), {"-displayfd", std::to_string(kDisplayFdInServer)});
  LaunchOptions options;
  options.argv = std::move(argv);
  options.stdoutFile = logFile;
  options.stderrFile = logFile;
  // Maps the parent's write end onto descriptor 3 in the child.
  options.passDescriptors = {{writeEnd.Get(), kDisplayFdInServer}};
  server = std::make_unique<ChildProcess>(options);
  // The parent drops its copy of the write end, so a server that dies produces end of file at once
  // instead of the read waiting out the full timeout.
  writeEnd.Reset();
  const auto number = ReadDisplayNumber(readEnd.Get(), kServerStartTimeout);
  if (!number) return std::nullopt;
  return ":" + std::to_string(*number);
}

// The error handler is installed before any connection opens. The font path always holds
// "built-ins"; Scalable appends the made folder after a comma, as in "built-ins,<folder>/fonts".
XServer::XServer(ui::Size screen, CoreFonts fonts) : screen_(screen), folder_(MakeTempFolder("ombrel-e2e-x-")) {
  XSetErrorHandler(&RecordXError);
  std::string fontPath = "built-ins";
  if (fonts == CoreFonts::Scalable) {
    const auto folder = MakeFontFolder(folder_);
    if (!folder) throw HarnessError("no TrueType font under /usr/share/fonts to give the X server");
    fontPath += "," + folder->string();
  }

  // 640 x 480 gives "640x480x24". At 24-bit depth GrabDrawable sees 8-bit channel masks.
  const std::string screenSpec = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
  try {
    const auto name = StartXServer({"Xvfb", "-screen", "0", screenSpec, "-dpi", "96", "-nolisten", "tcp",
                                    // Without it the server starts afresh whenever its
                                    // last client leaves, and a client connecting
                                    // meanwhile fails.
                                    "-noreset", "-fp", fontPath},
                                   folder_ / "xvfb.log", xvfb_);
    if (!name) throw HarnessError("Xvfb did not start; its output:\n" + Log());
    displayName_ = *name;
    connection_ = std::make_unique<Connection>(displayName_);
  } catch (...) {
    Stop();
    throw;
  }
}

// Joins a server started elsewhere. xvfb_ stays null, so Stop leaves that server running and
// removes only the scratch folder that holds logs and the window manager's home. The screen size
// is read from the default screen.
XServer::XServer(const Running& server) : folder_(MakeTempFolder("ombrel-e2e-x-")), displayName_(server.displayName) {
  XSetErrorHandler(&RecordXError);
  try {
    connection_ = std::make_unique<Connection>(displayName_);
  } catch (...) {
    Stop();
    throw;
  }
  Display* display = connection_->display;
  screen_ = {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

XServer::~XServer() { Stop(); }

void XServer::Stop() {
  // The connection closes before its server is told to end.
  connection_.reset();
  if (xvfb_) {
    // A terminated server removes its lock file and socket; a killed one
    // would leave them behind.
    xvfb_->Signal(SIGTERM);
    if (!xvfb_->WaitForExit(kServerStopTimeout)) xvfb_->Kill();
    xvfb_.reset();
  }
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::string XServer::Log() const { return OutputOf(folder_ / "xvfb.log"); }

// Walks depth first from the root. A child with neither a name nor a pid counts as a frame and is
// searched one level further, down to depth 2 (the root's children are depth 0). A window that has
// a name or a pid is recorded, and nothing beneath it is searched.
std::vector<TopLevelWindow> XServer::TopLevelWindows() {
  Display* display = connection_->display;
  std::vector<TopLevelWindow> windows;
  // A window manager puts each program window into a frame of its own: the
  // program's window is then the named child of a child of the root, or
  // (KWin, whose frame holds a wrapper that holds it) of a grandchild.
  const auto visit = [&](const auto& self, Window parentWindow, int depth) -> void {
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parentWindow, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      g_lastXError = 0;
      // A window destroyed between XQueryTree and this call raises an error that the handler
      // records; it is skipped.
      if (XGetWindowAttributes(display, children[i], &attributes) == 0 || g_lastXError != 0) continue;
      TopLevelWindow window;
      window.id = children[i];
      window.name = connection_->Name(children[i]);
      const auto pid = connection_->Property<long>(children[i], connection_->netWmPid, XA_CARDINAL);
      window.pid = pid.empty() ? 0 : pid.front();
      // At depth 2 even an unnamed window without a pid is recorded as it is.
      if (window.name.empty() && window.pid == 0 && depth < 2) {
        self(self, children[i], depth + 1);
        continue;
      }
      int x = attributes.x, y = attributes.y;
      Window child = None;
      // attributes.x and y are relative to the parent. Below depth 0 they are translated to root
      // coordinates; at depth 0 the parent is the root already.
      if (depth > 0) XTranslateCoordinates(display, children[i], connection_->Root(), 0, 0, &x, &y, &child);
      window.frame = {x, y, attributes.width, attributes.height};
      window.viewable = attributes.map_state == IsViewable;
      for (const Atom type : connection_->Property<Atom>(children[i], connection_->windowType, XA_ATOM)) {
        // Dialog when any of the listed window types is the dialog type.
        window.dialog = window.dialog || type == connection_->dialogType;
      }
      windows.push_back(std::move(window));
    }
    if (children != nullptr) XFree(children);
  };
  visit(visit, connection_->Root(), 0);
  return windows;
}

// Gone means no longer listed, or listed but not viewable; the tree is walked again on each poll.
bool XServer::WaitUntilGone(unsigned long window, milliseconds timeout) {
  return PollUntil(
      [&] {
        for (const TopLevelWindow& w : TopLevelWindows()) {
          if (w.id == window && w.viewable) return false;
        }
        return true;
      },
      timeout);
}

namespace {

// Converts each pixel through the image's channel masks, so any TrueColor depth works. XGetImage
// returns null, and this throws, when the area leaves the drawable or a window is not viewable.
RgbImage GrabDrawable(Display* display, Drawable drawable, ui::Rect area) {
  XImage* image = XGetImage(display, drawable, area.left, area.top, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) throw HarnessError("XGetImage failed");
  RgbImage out(area.width, area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      out.At(x, y) = {Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                      Channel(pixel, image->blue_mask)};
    }
  }
  XDestroyImage(image);
  return out;
}

}  // namespace

RgbImage XServer::Grab(ui::Rect area) {
  // The area must lie inside the screen, and an empty area is refused as well.
  if (!ui::Rect{0, 0, screen_.width, screen_.height}.Contains(area) || area.IsEmpty()) {
    throw HarnessError("grab outside the screen");
  }
  return GrabDrawable(connection_->display, connection_->Root(), area);
}

// No bounds check here: a size larger than the window makes XGetImage fail, and that throws.
RgbImage XServer::GrabWindow(unsigned long window, ui::Size size) {
  return GrabDrawable(connection_->display, window, {0, 0, size.width, size.height});
}

namespace {

// A client message of 32-bit items about `window`.
XEvent ClientMessageAbout(Window window, Atom type, long first, long second) {
  // Zeroed so that unused data slots are 0.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  return event;
}

}  // namespace

// A WM_PROTOCOLS message with WM_DELETE_WINDOW in slot 0 and the time in slot 1, sent straight to
// the window with an empty event mask; the XSync makes a BadWindow error arrive before the check.
void XServer::SendCloseRequest(unsigned long window) {
  XEvent event =
      ClientMessageAbout(window, connection_->wmProtocols, static_cast<long>(connection_->wmDeleteWindow), CurrentTime);
  g_lastXError = 0;
  XSendEvent(connection_->display, window, False, NoEventMask, &event);
  XSync(connection_->display, False);
  if (g_lastXError != 0) throw HarnessError("the close request did not reach the window");
}

void XServer::Focus(unsigned long window) {
  g_lastXError = 0;
  XSetInputFocus(connection_->display, window, RevertToPointerRoot, CurrentTime);
  XSync(connection_->display, False);
  if (g_lastXError != 0) throw HarnessError("cannot give the keyboard focus to the window");
}

unsigned long XServer::FocusedWindow() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(connection_->display, &focus, &revert);
  // No focus is already 0 (None), and PointerRoot is mapped to 0 as well.
  return focus == PointerRoot ? 0 : focus;
}

bool CursorImage::Invisible() const {
  // True when every pixel's alpha, the top byte of ARGB, is zero; an image with no pixels also
  // counts as invisible.
  return std::all_of(argb.begin(), argb.end(), [](std::uint32_t p) { return (p >> 24) == 0; });
}

void XServer::DestroyWindow(unsigned long window) {
  XDestroyWindow(connection_->display, window);
  XSync(connection_->display, False);
}

// Replaces the root window's RESOURCE_MANAGER text. Xlib clients read it when they open the
// display, so it must be set before the program starts.
void XServer::SetResources(const std::string& text) {
  XChangeProperty(connection_->display, connection_->Root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  XSync(connection_->display, False);
}

CursorImage XServer::Cursor() {
  CursorImage out;
  XFixesCursorImage* image = XFixesGetCursorImage(connection_->display);
  if (image == nullptr) throw HarnessError("the X server cannot show its pointer (XFixes)");
  out.width = image->width;
  out.height = image->height;
  out.hotX = image->xhot;
  out.hotY = image->yhot;
  // XFixes keeps each ARGB pixel in an unsigned long; the cast keeps its low 32 bits.
  for (int i = 0; i < out.width * out.height; ++i) out.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
  XFree(image);
  return out;
}

// Lists windows bottom to top as the window manager publishes them; empty when no window manager
// runs.
std::vector<unsigned long> XServer::StackingOrder() {
  std::vector<unsigned long> order;
  for (const Window w : connection_->Property<Window>(connection_->Root(), connection_->clientListStacking, XA_WINDOW))
    order.push_back(w);
  return order;
}

// Atom names such as _NET_WM_ACTION_CLOSE; an atom whose name cannot be read is skipped.
std::vector<std::string> XServer::AllowedActions(unsigned long window) {
  std::vector<std::string> names;
  for (const Atom action : connection_->Property<Atom>(window, connection_->allowedActions, XA_ATOM)) {
    g_lastXError = 0;
    char* name = XGetAtomName(connection_->display, action);
    if (name == nullptr || g_lastXError != 0) continue;
    names.emplace_back(name);
    XFree(name);
  }
  return names;
}

void XServer::AskWindowManagerToClose(unsigned long window) {
  // Source 2: from a pager or a task bar, as a user's click is.
  XEvent event = ClientMessageAbout(window, connection_->closeWindow, CurrentTime, 2);
  // Sent to the root with the substructure masks, so the window manager, which selects
  // SubstructureRedirect there, receives it; slot 0 holds the time and slot 1 the source.
  XSendEvent(connection_->display, connection_->Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XSync(connection_->display, False);
}

// Puts a black override-redirect window, which no window manager frames or moves, over `area`,
// then destroys it so the windows beneath must repaint. It waits until the area's top-left pixel
// reads black, which returns at once when that pixel was already black.
void XServer::CoverAndUncover(ui::Rect area) {
  Display* display = connection_->display;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
  const Window cover =
      XCreateWindow(display, connection_->Root(), area.left, area.top, static_cast<unsigned>(area.width),
                    static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  // The server paints the cover's background when it maps it; a grab shows
  // that it is there before it goes.
  PollUntil([&] { return Grab({area.left, area.top, 1, 1}).At(0, 0) == ui::Rgb888{0, 0, 0}; }, kToolTimeout);
  XDestroyWindow(display, cover);
  XSync(display, False);
}

// Each Input call is one xdotool run on the server's display; RunTool throws when it fails or
// takes longer than kToolTimeout.
void Input::MoveTo(ui::Point onScreen) { Run({"mousemove", std::to_string(onScreen.x), std::to_string(onScreen.y)}); }

void Input::Click(ui::Point onScreen) {
  Run({"mousemove", std::to_string(onScreen.x), std::to_string(onScreen.y), "click", "1"});
}

// Both moves and clicks go in a single xdotool run, so no process start separates the two clicks.
void Input::QuickClicks(ui::Point first, ui::Point second) {
  Run({"mousemove", std::to_string(first.x), std::to_string(first.y), "click", "1", "mousemove",
       std::to_string(second.x), std::to_string(second.y), "click", "1"});
}

void Input::Key(std::string_view keyName) { Run({"key", std::string(keyName)}); }

// xdotool's key goes to the focused window, so the focus is set first through the harness's own
// connection.
void Input::KeyTo(unsigned long window, std::string_view keyName) {
  server_.Focus(window);
  Key(keyName);
}

void Input::KeyDown(std::string_view keyName) { Run({"keydown", std::string(keyName)}); }

void Input::KeyUp(std::string_view keyName) { Run({"keyup", std::string(keyName)}); }

// Launches the program, then polls its own connection for up to 15 seconds until the root's
// _NET_SUPPORTING_WM_CHECK holds one window.
WindowManager::WindowManager(XServer& server, WindowManagerProgram program) {
  LaunchOptions options;
  options.argv = program == WindowManagerProgram::Openbox ? std::vector<std::string>{"openbox", "--sm-disable"}
                                                          : std::vector<std::string>{"fluxbox"};
  options.environment.Set("DISPLAY", server.DisplayName());
  // A configuration folder of its own, so that nothing of the user's applies:
  // Openbox reads its own under XDG_CONFIG_HOME, Fluxbox writes one into HOME.
  const std::filesystem::path home = server.Folder() / "wm-home";
  std::filesystem::create_directories(home);
  options.environment.Set("XDG_CONFIG_HOME", (home / ".config").string());
  options.environment.Set("HOME", home.string());
  // Fluxbox puts up its style's wallpaper through fbsetbg, which, finding no
  // program to set it with, opens a message window over the screen; `true`
  // stands in for that program.
  if (program == WindowManagerProgram::Fluxbox) options.environment.Set("wpsetters", "true");
  options.stdoutFile = server.Folder() / "wm.log";
  options.stderrFile = server.Folder() / "wm.log";
  process_ = std::make_unique<ChildProcess>(options);
  Display* display = XOpenDisplay(server.DisplayName().c_str());
  if (display == nullptr) throw HarnessError("cannot connect to the test's X server");
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool up = PollUntil(
      [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Only a property of type WINDOW is read, so count is 1 just when a window manager has set
        // it.
        const bool set = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &data) == Success &&
                         count == 1;
        if (data != nullptr) XFree(data);
        return set;
      },
      milliseconds(15000));
  // Closed before the result is checked, so the connection does not remain when this throws.
  XCloseDisplay(display);
  if (!up) throw HarnessError("the window manager did not take over the screen");
}

// SIGTERM first, then a kill when the program has not ended within three seconds.
WindowManager::~WindowManager() {
  process_->Signal(SIGTERM);
  if (!process_->WaitForExit(milliseconds(3000))) process_->Kill();
}

void Input::Run(std::vector<std::string> arguments) {
  LaunchOptions options;
  options.argv = {"xdotool"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment.Set("DISPLAY", server_.DisplayName());
  // xdotool complains on stderr that the focus is PointerRoot, which is
  // normal without a window manager.
  options.stderrFile = server_.Folder() / "xdotool.log";
  RunTool(options, kToolTimeout);
}

}  // namespace ombrel::e2e
