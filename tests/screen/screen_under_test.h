// The main screen on the headless platform, as the tests of the screen drive
// it: built and shown on a 1024 x 768 desktop in a scratch folder that holds
// every song file, with a recording player and a shell whose stop unwinds as
// the real one does. Input goes in as the platform would deliver it; the
// fake clock moves only when a test says so.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "playback/playback.h"
#include "screen/element_table.h"
#include "screen/ombrel_form.h"
#include "shell/shell.h"
#include "testing/pointer_events.h"
#include "testing/recording_display.h"
#include "testing/recording_player.h"
#include "testing/recording_shell.h"
#include "testing/scratch_dir.h"
#include "ui/application.h"
#include "ui/headless_platform.h"

namespace ombrel::test {

// A scratch folder that is the current directory and holds every song file.
struct SongFolder : ScratchDir {
  SongFolder() { AddEverySong(); }
};

class ScreenUnderTest {
 public:
  // Built and shown, its first picture flushed; the intro has not begun.
  ScreenUnderTest() {
    // The shell's stop unwinds as the real one does, to where the
    // application ends.
    shell_.duringStop = [this] { app_.OrderlyStop(); };
    app_.Show(form_);
    form_.Flush();
  }

  // One second passes and the tick that falls due is handled.
  void Tick() {
    platform_.Advance(std::chrono::seconds(1));
    app_.FireDueTimer();
    form_.Flush();
  }
  // Ticks until the menu is up; the player's calls start afresh there.
  void RunIntro() {
    while (form_.IntroTick < kMenuTick) Tick();
    player_.calls.clear();
  }

  ui::Element& E(std::string_view name) {
    ui::Element* e = form_.FindElement(name);
    if (e == nullptr) throw std::logic_error("no element " + std::string(name));
    return *e;
  }

  // Lights exactly the named highlight picture, or none for an empty name.
  void Light(std::string_view highlight) {
    for (const ElementRow& row : kElementTable)
      if (row.role == Role::Highlight) E(row.name).SetVisible(row.name == highlight);
  }
  // The highlight pictures that are lit, by name.
  std::string Lit() {
    std::string lit;
    for (const ElementRow& row : kElementTable)
      if (row.role == Role::Highlight && E(row.name).Visible()) lit += (lit.empty() ? "" : "+") + std::string(row.name);
    return lit;
  }

  // The name of the element that receives a pointer event at `p`; "form" for
  // the main screen itself.
  std::string ReceiverAt(ui::Point p) {
    const ui::Element* e = form_.ReceiverAt(p);
    return e != nullptr ? e->Name() : "form";
  }

  void Move(ui::Point p) { Deliver(ui::testing::MoveTo(p.x, p.y)); }
  void Press(ui::Point p) { Deliver(ui::testing::PressAt(p.x, p.y)); }
  void Release(ui::Point p) { Deliver(ui::testing::ReleaseAt(p.x, p.y)); }
  void Click(ui::Point p, ui::testing::Press press = ui::testing::Press::Single) {
    Deliver(ui::testing::PressAt(p.x, p.y, ui::MouseButton::Left, press));
    Release(p);
  }
  void Key(ui::PlatformEvent::Type type, ui::VirtualKey key, ui::ShiftState shift = {}) {
    ui::PlatformEvent e;
    e.type = type;
    e.key = key;
    e.shift = shift;
    Deliver(e);
  }
  void Deliver(const ui::PlatformEvent& event) {
    app_.HandleEvent(event);
    form_.Flush();
  }

  // The close handler has run and the program is on its way out.
  bool Closed() const { return app_.Terminated(); }

  // The songs the player was asked to load, in order.
  std::vector<std::string> SongsLoaded() const {
    std::vector<std::string> loaded;
    for (const std::string& call : player_.calls)
      if (call.starts_with("MIDASloadModule(")) loaded.push_back(call.substr(16, call.size() - 17));
    return loaded;
  }

 protected:
  SongFolder scratch_;
  ui::HeadlessPlatform platform_{{1024, 768}};
  // The screen's first showing takes the display at 640 x 480, as it does on
  // a desktop that offers the mode. The display outlives the application,
  // whose end destroys the screen and so gives the display back.
  Log displayCalls_;
  RecordingDisplayLibrary display_ = SwitchingHeadlessDisplay(platform_, displayCalls_);
  ui::Application app_{platform_};
  RecordingPlayer player_;
  RecordingShell shell_{player_.calls};
  Playback playback_{player_, shell_};
  TOmbrelForm& form_ = app_.CreateForm<TOmbrelForm>(shell_, playback_, display_);
};

}  // namespace ombrel::test
