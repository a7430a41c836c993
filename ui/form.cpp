/*
 * Holds a form's elements and timers, routes pointer events to the element they belong to, and
 * repaints the framebuffer where it is out of date. HandlePointer picks the capture or the element
 * under the point and hands the event to one handler per kind; every handler runs through the
 * application's Dispatch. Invalidate collects rectangles clipped to the framebuffer, and Flush
 * paints each one (background, then elements in stacking order) before presenting them together.
 */
#include "ui/form.h"

#include <algorithm>
#include <stdexcept>

#include "ui/application.h"

namespace ui {

Form::Form(Application& app, FormSettings settings)
    : app_(app),
      settings_(std::move(settings)),
      framebuffer_(settings_.clientSize.width, settings_.clientSize.height, settings_.colour) {}

Form::~Form() = default;

Element& Form::AddElement(Element* parent, std::string name, ElementKind kind, Rect bounds, Visibility visibility,
                          const Image16* picture) {
  // The check runs before anything is added, so a refused call leaves the form unchanged.
  if (parent != nullptr && parent->Kind() != ElementKind::Panel) {
    throw std::logic_error("Only a panel holds elements: \"" + name + "\" cannot go into the picture element \"" +
                           parent->Name() + "\".");
  }
  // Elements are held by unique_ptr so their addresses stay fixed while elements_ grows; children
  // lists, topLevel_ and the capture keep raw pointers to them.
  elements_.push_back(std::make_unique<Element>(*this, parent, std::move(name), kind, bounds, visibility, picture));
  Element& element = *elements_.back();
  (parent != nullptr ? parent->children_ : topLevel_).push_back(&element);
  return element;
}

Timer& Form::AddTimer(std::string name, std::chrono::milliseconds interval, TimerStart start) {
  timers_.push_back(std::make_unique<Timer>(*this, std::move(name), interval, start));
  return *timers_.back();
}

Element* Form::FindElement(std::string_view name) const {
  // A linear search in building order; with duplicate names the first one built is found.
  for (const auto& e : elements_)
    if (e->Name() == name) return e.get();
  return nullptr;
}

void Form::Close() {
  // Hide unless the handler changes it; the handler gets the action by reference.
  CloseAction action = CloseAction::Hide;
  if (OnClose) app_.Dispatch([&] { OnClose(*this, action); });
  if (action == CloseAction::None) return;
  if (app_.MainForm() == this) {
    app_.Terminate();
  } else if (windowCreated_) {
    app_.GetPlatform().HideWindow();
    shown_ = false;
  }
}

void Form::Minimize() {
  if (!windowCreated_ || minimized_) return;
  minimized_ = true;
  app_.GetPlatform().MinimizeWindow();
}

void Form::SetDesktopFrame(std::optional<Size> picture) {
  desktopFrame_ = picture;
  if (windowCreated_) app_.GetPlatform().SetDesktopFrame(picture);
  // Invalidate clips, so this queues the whole client area as one rectangle.
  Invalidate({0, 0, settings_.clientSize.width, settings_.clientSize.height});
}

namespace {

// Within one parent a panel, being a window of its own, lies above every
// picture element; otherwise later elements lie above earlier ones.
constexpr ElementKind kTopFirst[] = {ElementKind::Panel, ElementKind::Picture};
constexpr ElementKind kBottomFirst[] = {ElementKind::Picture, ElementKind::Panel};

Element* HitTest(const std::vector<Element*>& children, Point p) {
  // Panels are searched before pictures, each kind from the top of the stack down, so a panel wins
  // over any picture element it overlaps.
  for (ElementKind layer : kTopFirst) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      Element* e = *it;
      if (e->Kind() != layer || !e->Visible() || !e->WindowRect().Contains(p)) continue;
      if (e->Kind() == ElementKind::Panel) {
        Element* inner = HitTest(e->Children(), p);
        // A point inside a panel but on none of its visible children goes to the panel itself.
        return inner != nullptr ? inner : e;
      }
      return e;
    }
  }
  return nullptr;
}

}  // namespace

Element* Form::ReceiverAt(Point p) const { return HitTest(topLevel_, p); }

namespace {

// Where the held state of `button` is kept; null for buttons not followed.
bool* HeldFlag(MouseButtonsHeld& held, MouseButton button) {
  switch (button) {
    case MouseButton::Left: return &held.left;
    case MouseButton::Right: return &held.right;
    case MouseButton::Middle: return &held.middle;
    case MouseButton::Other: return nullptr;
  }
  return nullptr;
}

}  // namespace

void Form::HandlePointer(const PlatformEvent& event) {
  using Type = PlatformEvent::Type;
  // While the pointer is captured every pointer event goes to the capture.
  Element* receiver = capture_ ? capture_->receiver : ReceiverAt(event.position);
  switch (event.type) {
    case Type::PointerMove: OnPointerMove(receiver, event); break;
    case Type::ButtonPress: OnButtonPress(receiver, event); break;
    case Type::ButtonRelease: OnButtonRelease(receiver, event); break;
    default: throw std::logic_error("Only pointer events are routed to a form's pointer handling.");
  }
}

void Form::OnPointerMove(Element* receiver, const PlatformEvent& event) {
  if (receiver == nullptr || !receiver->OnMouseMove) return;
  const Rect r = receiver->WindowRect();
  // A move at (30,40) over an element whose window rectangle starts at (10,10) reports (20,30).
  MouseMoveArgs args{buttons_, event.shift, {event.position.x - r.left, event.position.y - r.top}};
  app_.Dispatch([&] { receiver->OnMouseMove(*receiver, args); });
}

void Form::OnButtonPress(Element* receiver, const PlatformEvent& event) {
  // Held flags are kept for every followed button, but only the left button captures.
  if (bool* held = HeldFlag(buttons_, event.button)) *held = true;
  if (event.button != MouseButton::Left) return;
  // The second press of a double click captures the pointer but arms no
  // click, so a double click gives one click.
  capture_ = Capture{receiver, !event.doubleClick};
}

void Form::OnButtonRelease(Element* receiver, const PlatformEvent& event) {
  if (bool* held = HeldFlag(buttons_, event.button)) *held = false;
  if (event.button != MouseButton::Left) return;
  // A release with no capture, such as after EndHolding, gives no click.
  const bool click = capture_ && capture_->clickArmed;
  capture_.reset();
  // The points of the press and the release decide, not the way between.
  if (click && receiver != nullptr && receiver->OnClick && receiver->WindowRect().Contains(event.position))
    app_.Dispatch([&] { receiver->OnClick(*receiver); });
}

void Form::EndHolding() {
  capture_.reset();
  buttons_ = {};
}

void Form::Invalidate(Rect area) {
  area = Intersect(area, Rect{0, 0, framebuffer_.width, framebuffer_.height});
  if (area.IsEmpty()) return;
  // A rectangle already covered adds nothing and rectangles the new one covers are dropped, so no
  // pending rectangle lies wholly inside another; partial overlaps stay and are painted twice.
  for (const Rect& r : pending_)
    if (r.Contains(area)) return;
  std::erase_if(pending_, [&](const Rect& r) { return area.Contains(r); });
  pending_.push_back(area);
}

void Form::Flush() {
  // While the form is hidden, pending rectangles stay queued for a later Flush.
  if (pending_.empty() || !shown_) return;
  for (const Rect& r : pending_) Paint(r);
  app_.GetPlatform().Present(framebuffer_, pending_);
  pending_.clear();
}

void Form::Paint(Rect area) {
  Fill(framebuffer_, area, settings_.colour);
  PaintChildren(topLevel_, area);
}

void Form::PaintChildren(const std::vector<Element*>& children, Rect clip) {
  for (ElementKind layer : kBottomFirst) {
    for (const Element* e : children) {
      if (e->Kind() != layer || !e->Visible()) continue;
      // Each element paints only its part of the clip, and a panel passes that part on as its
      // children's clip, so children never draw outside their panel.
      const Rect r = Intersect(clip, e->WindowRect());
      if (r.IsEmpty()) continue;
      if (e->Kind() == ElementKind::Panel) {
        Fill(framebuffer_, r, 0);  // a panel is black wherever none of its elements draws
        PaintChildren(e->Children(), r);
      } else if (e->Picture() != nullptr) {
        const Rect w = e->WindowRect();
        Blit(framebuffer_, *e->Picture(), {w.left, w.top}, r);
      }
    }
  }
}

}  // namespace ui
