/*
 * Builds elements and timers and keeps their derived state: an element's window rectangle and
 * whether it is showing come from walking up its parents, a visibility change asks the form to
 * repaint, and a timer's due time is read from the platform clock when it starts.
 */
#include "ui/element.h"

#include "ui/application.h"
#include "ui/form.h"

namespace ui {

Element::Element(Form& form, Element* parent, std::string name, ElementKind kind, Rect bounds, Visibility visibility,
                 const Image16* picture)
    : form_(form),
      parent_(parent),
      name_(std::move(name)),
      kind_(kind),
      bounds_(bounds),
      visible_(visibility == Visibility::Visible),
      picture_(picture) {}

Rect Element::WindowRect() const {
  Rect r = bounds_;
  // Each parent's left and top are added in turn, so an element at (5,5) in a panel at (10,20)
  // lies at (15,25) in the window.
  for (const Element* p = parent_; p != nullptr; p = p->parent_) r = r.Offset({p->bounds_.left, p->bounds_.top});
  return r;
}

bool Element::Showing() const {
  for (const Element* e = this; e != nullptr; e = e->parent_)
    if (!e->visible_) return false;
  return true;
}

void Element::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Inside a hidden parent nothing on the screen changes.
  if (parent_ == nullptr || parent_->Showing()) form_.Invalidate(WindowRect());
}

Timer::Timer(Form& form, std::string name, std::chrono::milliseconds interval, TimerStart start)
    : form_(form), name_(std::move(name)), interval_(interval) {
  SetEnabled(start == TimerStart::Enabled);
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_) due_ = form_.App().GetPlatform().Now() + interval_;
}

}  // namespace ui
