// A form: one top-level window with its elements, its lifecycle events, the
// drawing rule and the routing of pointer input.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/element.h"
#include "ui/geometry.h"
#include "ui/image.h"
#include "ui/platform.h"

namespace ui {

class Application;

// What happens to a form after its close handler: hidden (the default, which
// ends the program for the main form) or nothing (the close is cancelled).
enum class CloseAction : std::uint8_t { None, Hide };

struct FormSettings {
  std::string caption;  // the window text
  Size clientSize;
  Point designPosition;      // where the window is before its first showing
  std::uint16_t colour = 0;  // where nothing else draws
  const IconImage* icon = nullptr;
};

class Form {
 public:
  Form(Application& app, FormSettings settings);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Application& App() { return app_; }
  const FormSettings& Settings() const { return settings_; }

  // Building: elements join their parent (or the form) above what is there.
  Element& AddElement(Element* parent, std::string name, ElementKind kind, Rect bounds, Visibility visibility,
                      const Image16* picture = nullptr);
  Timer& AddTimer(std::string name, std::chrono::milliseconds interval, TimerStart start);
  Element* FindElement(std::string_view name) const;
  const std::vector<std::unique_ptr<Timer>>& Timers() const { return timers_; }

  // Lifecycle events, raised by the application.
  std::function<void(Form&)> OnCreate, OnShow, OnDestroy;
  std::function<void(Form&, CloseAction&)> OnClose;
  std::function<void(Form&, VirtualKey&, ShiftState)> OnKeyDown, OnKeyUp;
  // The user asks to switch between full screen and a window on the desktop.
  std::function<void(Form&)> OnSwitchFullScreen;

  // The close operation: runs the close handler and, unless it cancels, ends
  // the program when this is the main form.
  void Close();
  // Sets the window state to minimised: the window leaves the screen. A
  // minimised form stays so.
  void Minimize();
  // Puts the window into the desktop's frame, showing the top-left
  // `picture` of the form scaled to the size the user gives the window, or
  // takes it out again (nothing), at its own size where it stands; the
  // application's PlaceAgain then puts it where the screen as it is then
  // wants it. The whole window is drawn again.
  void SetDesktopFrame(std::optional<Size> picture);
  std::optional<Size> DesktopFrame() const { return desktopFrame_; }

  // Pointer input. The receiver is the capture (the receiver of the last
  // left-button press) while the left button is down; otherwise the topmost
  // showing element under the point; no element means the form itself.
  Element* ReceiverAt(Point p) const;
  void HandlePointer(const PlatformEvent& event);
  // Lets go of the pointer as a release would, without a click: the buttons
  // count as up again.
  void EndHolding();

  // Drawing: rectangles waiting to be repainted, painted and presented by Flush.
  void Invalidate(Rect area);
  void Flush();
  const Image16& Framebuffer() const { return framebuffer_; }
  const std::vector<Rect>& PendingRepaint() const { return pending_; }

  bool WindowCreated() const { return windowCreated_; }
  bool Shown() const { return shown_; }

 private:
  friend class Application;
  // One handler per kind of pointer event; `receiver` is the capture or
  // the element under the pointer.
  void OnPointerMove(Element* receiver, const PlatformEvent& event);
  void OnButtonPress(Element* receiver, const PlatformEvent& event);
  void OnButtonRelease(Element* receiver, const PlatformEvent& event);
  void Paint(Rect area);
  void PaintChildren(const std::vector<Element*>& children, Rect clip);

  Application& app_;
  FormSettings settings_;
  std::vector<std::unique_ptr<Element>> elements_;  // building order
  std::vector<Element*> topLevel_;                  // stacking order, lowest first
  std::vector<std::unique_ptr<Timer>> timers_;
  Image16 framebuffer_;
  std::vector<Rect> pending_;

  // The capture of the pointer after a left-button press: every pointer
  // event goes to its receiver until the left button is released.
  struct Capture {
    Element* receiver;  // null: the form itself
    bool clickArmed;    // false after the second press of a double click
  };
  std::optional<Capture> capture_;
  MouseButtonsHeld buttons_;

  bool windowCreated_ = false;
  bool shown_ = false;
  bool minimized_ = false;
  bool placed_ = false;
  Point position_;
  std::optional<Size> desktopFrame_;
};

}  // namespace ui
