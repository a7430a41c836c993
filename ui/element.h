// The retained elements of a form: picture elements, panels and timers.
// Elements are built once and never moved; their visibility (and a timer's
// enabled state) is all that changes afterwards.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/geometry.h"
#include "ui/image.h"
#include "ui/platform.h"

namespace ui {

class Form;
class Element;

enum class ElementKind : std::uint8_t {
  Picture,  // draws its picture, if it has one; receives pointer input either way
  Panel,    // a child window: black where nothing of it draws, holds elements
};

// Whether an element is drawn and takes the pointer when it is built.
enum class Visibility : std::uint8_t { Hidden, Visible };

// Whether a timer runs from the moment it is built.
enum class TimerStart : std::uint8_t { Disabled, Enabled };

struct MouseButtonsHeld {
  bool left = false, right = false, middle = false;
};

struct MouseMoveArgs {
  MouseButtonsHeld buttons;
  ShiftState shift;
  Point position;  // relative to the receiving element's top-left corner
};

using MouseMoveHandler = std::function<void(Element& sender, const MouseMoveArgs&)>;
using ClickHandler = std::function<void(Element& sender)>;

class Element {
 public:
  Element(Form& form, Element* parent, std::string name, ElementKind kind, Rect bounds, Visibility visibility,
          const Image16* picture);
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& Name() const { return name_; }
  ElementKind Kind() const { return kind_; }
  Element* Parent() const { return parent_; }
  const std::vector<Element*>& Children() const { return children_; }
  // The picture the element shows, decoded now if it was given as a file.
  const Image16* Picture() const { return pictureFile_ != nullptr ? &pictureFile_->Decoded() : picture_; }
  // Shows `file`, decoded the first time it is drawn, in place of a picture.
  void SetPicture(const PictureFile* file) { pictureFile_ = file; }
  // False while a picture given as a file has not been needed yet.
  bool PictureDecoded() const { return pictureFile_ == nullptr || pictureFile_->IsDecoded(); }
  // The rectangle in the parent's coordinates, and in the window's.
  Rect Bounds() const { return bounds_; }
  Rect WindowRect() const;

  bool Visible() const { return visible_; }
  // Writing the visibility the element already has does nothing at all. A
  // change repaints the element's rectangle after the running handler returns.
  void SetVisible(bool visible);
  // Visible, and inside parents that are all visible.
  bool Showing() const;

  MouseMoveHandler OnMouseMove;
  ClickHandler OnClick;

 private:
  friend class Form;
  Form& form_;
  Element* parent_;
  std::string name_;
  ElementKind kind_;
  Rect bounds_;
  bool visible_;
  const Image16* picture_;
  const PictureFile* pictureFile_ = nullptr;
  std::vector<Element*> children_;  // stacking order, lowest first
};

// A periodic tick on the GUI thread. Ticks that fall due while the thread is
// busy are delivered once the event loop is idle, and several of them as one.
class Timer {
 public:
  Timer(Form& form, std::string name, std::chrono::milliseconds interval, TimerStart start);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string& Name() const { return name_; }
  std::chrono::milliseconds Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }
  // Enabling a running timer keeps its schedule; enabling a stopped one starts
  // a fresh interval.
  void SetEnabled(bool enabled);

  std::function<void(Timer& sender)> OnTimer;

 private:
  friend class Application;
  Form& form_;
  std::string name_;
  std::chrono::milliseconds interval_;
  bool enabled_ = false;
  Clock::time_point due_{};
};

}  // namespace ui
