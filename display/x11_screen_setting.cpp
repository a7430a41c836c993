/*
 * Reads the default X screen's XRandR configuration and writes such a configuration back. It
 * records the screen size, the physical size in millimetres, and each CRTC that has a mode.
 * X11Connection owns a Display opened in its constructor and closed in its destructor. Read yields
 * nothing without XRandR or when the server reports version 1.0 or 1.1. Apply first reads the
 * current state, then, under one server grab, switches off the lit CRTCs that differ, resizes the
 * screen, and sets each recorded CRTC that differs, counting refusals through a temporary error
 * handler.
 */
#include "display/x11_screen_setting.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>

namespace ombrel {
namespace {

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// Xlib would end the process on a refused request; the restore wants to know
// and go on. Xlib keeps one handler per process, so the count is one too.
int g_failedRequests = 0;
// Returning 0 after counting lets Xlib carry on instead of ending the process; Apply resets the
// count before installing this handler.
int CountXError(Display*, XErrorEvent*) {
  ++g_failedRequests;
  return 0;
}

struct ResourcesDeleter {
  void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;

struct CrtcInfoDeleter {
  void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
};
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcInfoDeleter>;

}  // namespace

// An empty name passes null, so XOpenDisplay falls back to the DISPLAY environment variable.
X11Connection::X11Connection(const std::string& displayName)
    : display_(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str())) {}

X11Connection::~X11Connection() {
  if (display_ != nullptr) {
    XCloseDisplay(AsDisplay(display_));
  }
}

bool X11Connection::HasExtension(const char* name) {
  int opcode = 0, eventBase = 0, errorBase = 0;
  return display_ != nullptr && XQueryExtension(AsDisplay(display_), name, &opcode, &eventBase, &errorBase);
}

std::optional<ScreenSetting> X11Connection::Read() {
  Display* display = AsDisplay(display_);
  if (display == nullptr) {
    return std::nullopt;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // Version 1.2 is where the CRTC calls used below appear; a server reporting 1.0 or 1.1 yields no
  // setting.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      (major == 1 && minor < 2)) {
    return std::nullopt;
  }
  const int screen = DefaultScreen(display);
  const Resources resources(XRRGetScreenResourcesCurrent(display, RootWindow(display, screen)));
  if (resources == nullptr) {
    return std::nullopt;
  }
  ScreenSetting setting{.width = DisplayWidth(display, screen),
                        .height = DisplayHeight(display, screen),
                        .widthMm = DisplayWidthMM(display, screen),
                        .heightMm = DisplayHeightMM(display, screen),
                        .crtcs = {}};
  for (int i = 0; i < resources->ncrtc; ++i) {
    const CrtcInfo info(XRRGetCrtcInfo(display, resources.get(), resources->crtcs[i]));
    // CRTCs without a mode are not recorded, so Apply later switches off any CRTC that is lit then
    // but is absent from the setting.
    if (info == nullptr || info->mode == None) {
      continue;
    }
    CrtcSetting lit{.crtc = resources->crtcs[i],
                    .mode = info->mode,
                    .x = info->x,
                    .y = info->y,
                    .width = info->width,
                    .height = info->height,
                    .rotation = info->rotation,
                    .outputs = {}};
    lit.outputs.assign(info->outputs, info->outputs + info->noutput);
    setting.crtcs.push_back(std::move(lit));
  }
  return setting;
}

bool X11Connection::Apply(const ScreenSetting& setting) {
  Display* display = AsDisplay(display_);
  // Read also fails on a null display, so `display` is never used unopened past this point.
  const std::optional<ScreenSetting> now = Read();
  if (!now) {
    return false;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const Resources resources(XRRGetScreenResourcesCurrent(display, root));
  if (resources == nullptr) {
    return false;
  }
  // The counter gathers both the errors the handler sees and the failed statuses counted below, so
  // Apply succeeds only when both kinds are zero.
  g_failedRequests = 0;
  const XErrorHandler previous = XSetErrorHandler(&CountXError);
  XGrabServer(display);
  // A CRTC must fit the screen at every moment, so whatever is to change is
  // switched off before the screen takes its recorded size.
  for (const CrtcSetting& lit : now->crtcs) {
    const auto wanted = std::ranges::find(setting.crtcs, lit.crtc, &CrtcSetting::crtc);
    // A CRTC that matches exactly stays lit through the whole Apply, so its output is not blanked
    // needlessly.
    if (wanted == setting.crtcs.end() || !(*wanted == lit)) {
      if (XRRSetCrtcConfig(display, resources.get(), lit.crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0) !=
          RRSetConfigSuccess) {
        ++g_failedRequests;
      }
    }
  }
  // XRRSetScreenSize returns nothing; a refusal arrives as an X error, counted by the handler once
  // XSync below collects it.
  XRRSetScreenSize(display, root, setting.width, setting.height, setting.widthMm, setting.heightMm);
  for (const CrtcSetting& wanted : setting.crtcs) {
    const auto lit = std::ranges::find(now->crtcs, wanted.crtc, &CrtcSetting::crtc);
    if (lit != now->crtcs.end() && *lit == wanted) {
      continue;
    }
    std::vector<RROutput> outputs(wanted.outputs.begin(), wanted.outputs.end());
    if (XRRSetCrtcConfig(display, resources.get(), wanted.crtc, CurrentTime, wanted.x, wanted.y, wanted.mode,
                         static_cast<Rotation>(wanted.rotation), outputs.data(),
                         static_cast<int>(outputs.size())) != RRSetConfigSuccess) {
      ++g_failedRequests;
    }
  }
  XUngrabServer(display);
  // XSync waits for the server's answers, so every error from these requests reaches CountXError
  // before the previous handler is restored.
  XSync(display, False);
  XSetErrorHandler(previous);
  return g_failedRequests == 0;
}

}  // namespace ombrel
