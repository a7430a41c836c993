// A display library that writes every call into a shared log and answers
// with the codes a test sets, for the tests of the set-up and restore; the
// same on the headless platform, where its mode switch changes the size the
// screen reads, for the tests of the whole program; and the logs it writes
// for a whole set-up and restore.
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "ui/headless_platform.h"

namespace ombrel::test {

using Log = std::vector<std::string>;

// What the display is asked as full screen is set up for `window`: the six
// steps of the switch to 640 x 480, and the device context given back.
inline Log FullScreenSetUpCalls(DisplayWindow window) {
  return {
      "create device",
      "SetCooperativeLevel(" + std::to_string(window) + ", 0x11)",
      "SetDisplayMode(640, 480, 16)",
      "CreateSurface(size 108, flags 0x21, back buffers 1, caps 0x218)",
      "GetAttachedSurface(1, 0x4)",
      "GetDC(1)",
      "ReleaseDC(1, 0xDC)",
  };
}
// The restore, and the release of what the set-up made.
inline Log FullScreenEndCalls() {
  return {"RestoreDisplayMode", "release surface 2", "release surface 1", "release device"};
}

// The first `count` lines of `log`.
inline Log FirstOf(const Log& log, std::size_t count) { return Log(log.begin(), log.begin() + count); }

// The parts one after the other, for an expected log built of pieces.
inline Log Joined(std::initializer_list<Log> parts) {
  Log all;
  for (const Log& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

struct RecordingDisplayScript {
  // The code each operation answers, by name ("SetDisplayMode"); success
  // when not given. "RestoreDisplayMode" fails only the first time.
  std::map<std::string, ResultCode> codes;
  // The code a call, as the log writes it, answers when it is made again
  // (the way back to full screen from a window makes the set-up's steps
  // again); as `codes` says when not given.
  std::map<std::string, ResultCode> codesWhenRepeated;
  // What GetAttachedSurface names; 0: the back buffer it made.
  SurfaceId attachedAnswer = 0;
  // Run after the mode switch and after the restore, as the screen size
  // changes with them.
  std::function<void()> onSwitched, onRestored;
};

class RecordingDisplayLibrary final : public DisplayLibrary {
 public:
  RecordingDisplayLibrary(Log& log, RecordingDisplayScript script = {}) : log_(log), script_(std::move(script)) {}

  bool Linked() const override { return true; }
  ResultCode CreateDevice(std::unique_ptr<DisplayDevice>& device) override;

 private:
  class Device;
  Log& log_;
  RecordingDisplayScript script_;
};

class RecordingDisplayLibrary::Device final : public DisplayDevice {
 public:
  Device(Log& log, RecordingDisplayScript& script) : log_(log), script_(script) {}
  ~Device() override { log_.push_back("release device"); }

  ResultCode SetCooperativeLevel(DisplayWindow window, std::uint32_t flags) override {
    return Answer("SetCooperativeLevel(" + std::to_string(window) + ", " + Hex(flags) + ")");
  }
  ResultCode SetDisplayMode(int width, int height, int bitsPerPixel) override {
    const ResultCode code = Answer("SetDisplayMode(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                                   std::to_string(bitsPerPixel) + ")");
    if (code == kDdOk && script_.onSwitched) {
      script_.onSwitched();
    }
    return code;
  }
  ResultCode CreateSurface(const SurfaceDescription& d, SurfaceChain& made) override {
    const ResultCode code =
        Answer("CreateSurface(size " + std::to_string(d.size) + ", flags " + Hex(d.flags) + ", back buffers " +
               std::to_string(d.backBufferCount) + ", caps " + Hex(d.caps) + ")");
    if (code == kDdOk) {
      made = {.primary = 1, .backBuffers = {2}};
    }
    return code;
  }
  ResultCode GetAttachedSurface(SurfaceId surface, std::uint32_t caps, SurfaceId& attached) override {
    const ResultCode code = Answer("GetAttachedSurface(" + std::to_string(surface) + ", " + Hex(caps) + ")");
    attached = script_.attachedAnswer != 0 ? script_.attachedAnswer : 2;
    return code;
  }
  ResultCode GetDC(SurfaceId surface, DeviceContext& dc) override {
    dc = 0xDC;
    return Answer("GetDC(" + std::to_string(surface) + ")");
  }
  ResultCode ReleaseDC(SurfaceId surface, DeviceContext dc) override {
    return Answer("ReleaseDC(" + std::to_string(surface) + ", " + Hex(static_cast<std::uint32_t>(dc)) + ")");
  }
  ResultCode RestoreDisplayMode() override {
    const ResultCode code = Answer("RestoreDisplayMode");
    script_.codes.erase("RestoreDisplayMode");
    if (code == kDdOk && script_.onRestored) {
      script_.onRestored();
    }
    return code;
  }
  void ReleaseSurface(SurfaceId surface) override { log_.push_back("release surface " + std::to_string(surface)); }

 private:
  static std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
  }
  ResultCode Answer(const std::string& call) {
    log_.push_back(call);
    const std::string name = call.substr(0, call.find('('));
    if (++calls_[call] > 1) {
      const auto again = script_.codesWhenRepeated.find(call);
      if (again != script_.codesWhenRepeated.end()) return again->second;
    }
    const auto it = script_.codes.find(name);
    return it == script_.codes.end() ? kDdOk : it->second;
  }

  std::map<std::string, int> calls_;
  Log& log_;
  RecordingDisplayScript& script_;
};

inline ResultCode RecordingDisplayLibrary::CreateDevice(std::unique_ptr<DisplayDevice>& device) {
  log_.push_back("create device");
  const auto it = script_.codes.find("CreateDevice");
  if (it != script_.codes.end()) {
    return it->second;
  }
  device = std::make_unique<Device>(log_, script_);
  return kDdOk;
}

// A display whose mode switch the headless platform sees: the screen reads
// 640 x 480 from the switch until the restore, and the desktop's own size
// again after it, as on a real display. The calls go into `log`, which may be
// the platform's own, so that their order against the window's shows.
inline RecordingDisplayLibrary SwitchingHeadlessDisplay(ui::HeadlessPlatform& platform, Log& log,
                                                        RecordingDisplayScript script = {}) {
  const ui::Size desktop = platform.ScreenSize();
  script.onSwitched = [&platform] { platform.SetScreenSize({640, 480}); };
  script.onRestored = [&platform, desktop] { platform.SetScreenSize(desktop); };
  return RecordingDisplayLibrary(log, std::move(script));
}

}  // namespace ombrel::test
