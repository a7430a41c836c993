// A small form for the GUI layer's own tests: a picture element under a panel
// (listed after the panel, yet beneath it), and inside the panel a background,
// two zones sharing a row and a picture reaching over the lower zone. Every
// handler writes its name to the platform's log.
#pragma once

#include <string>

#include "testing/pointer_events.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/headless_platform.h"

namespace ui::testing {

inline Image16 Solid(int w, int h, std::uint16_t colour) { return Image16(w, h, colour); }

class TestForm : public Form {
 public:
  static constexpr std::uint16_t kBackColour = 0x1111, kPictureColour = 0x7E0, kTitleColour = 0xF800;

  TestForm(Application& app, HeadlessPlatform& platform)
      : Form(app, {"test", {100, 80}, {5, 6}, 0, nullptr}),
        log_(platform.Log()),
        back_(Solid(90, 70, kBackColour)),
        picture_(Solid(30, 12, kPictureColour)),
        title_(Solid(100, 80, kTitleColour)) {
    panel = &AddElement(nullptr, "Panel", ElementKind::Panel, {0, 0, 100, 80}, Visibility::Visible);
    title = &AddElement(nullptr, "Title", ElementKind::Picture, {0, 0, 100, 80}, Visibility::Hidden, &title_);
    back = &AddElement(panel, "Back", ElementKind::Picture, {0, 0, 90, 80}, Visibility::Visible, &back_);
    upper = &AddElement(panel, "Upper", ElementKind::Picture, {10, 10, 40, 11}, Visibility::Visible);
    lower = &AddElement(panel, "Lower", ElementKind::Picture, {10, 20, 40, 10}, Visibility::Visible);
    lit = &AddElement(panel, "Lit", ElementKind::Picture, {12, 10, 30, 12}, Visibility::Hidden, &picture_);
    for (Element* e : {panel, back, upper, lower, lit}) {
      e->OnMouseMove = [this](Element& s, const MouseMoveArgs& a) {
        log_.push_back("move " + s.Name() + " " + std::to_string(a.position.x) + "," + std::to_string(a.position.y));
      };
    }
    lit->OnMouseMove = nullptr;  // a highlight takes moves and does nothing with them
    lit->OnClick = [this](Element& s) { log_.push_back("click " + s.Name()); };
    upper->OnClick = [this](Element& s) { log_.push_back("click " + s.Name()); };
  }

  Element* panel;
  Element* title;
  Element* back;
  Element* upper;
  Element* lower;
  Element* lit;

 private:
  std::vector<std::string>& log_;
  Image16 back_, picture_, title_;
};

// An application with a TestForm shown, its first full repaint flushed.
struct Shown {
  HeadlessPlatform platform;
  Application app{platform};
  TestForm& form = app.CreateForm<TestForm>(platform);

  Shown() {
    app.Show(form);
    form.Flush();
    platform.Log().clear();
  }
  std::vector<std::string> Run(const std::vector<PlatformEvent>& events) {
    for (const auto& e : events) app.HandleEvent(e);
    form.Flush();
    auto log = platform.Log();
    platform.Log().clear();
    return log;
  }
};

}  // namespace ui::testing
