#include "ui/application.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace ui {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

Application::Application(Platform& platform) : platform_(platform), pixelsPerInch_(platform.LogicalPixelsPerInch()) {}

Application::~Application() {
  // The owned form must be gone before the platform it draws on; Shutdown
  // has normally done this already.
  Shutdown();
}

void Application::FinishCreating(Form& form) {
  if (form.OnCreate) Dispatch([&] { form.OnCreate(form); });
  const FormSettings& s = form.Settings();
  // The task bar shows the application's title and icon.
  platform_.CreateWindow({title_, s.clientSize, s.designPosition, icon_ != nullptr ? icon_ : s.icon});
  form.windowCreated_ = true;
  mainForm_ = &form;
}

void Application::Run() {
  AddExitCleanup([this] { DestroyOwnedForm(); });
  if (mainForm_ != nullptr) Show(*mainForm_);
  while (!quitRequested_) {
    // Input first; then the repaint, once nothing else waits; ticks last, as
    // the lowest-priority work of an idle loop.
    if (auto event = platform_.WaitEvent(platform_.Now())) {
      HandleEvent(*event);
      continue;
    }
    if (mainForm_ != nullptr) mainForm_->Flush();
    if (FireDueTimer()) continue;
    if (auto event = platform_.WaitEvent(NextTimerDue())) HandleEvent(*event);
  }
}

void Application::Show(Form& form) {
  if (form.OnShow) Dispatch([&] { form.OnShow(form); });
  if (!form.placed_) {
    form.position_ = Placement(form);
    form.placed_ = true;
  }
  platform_.ShowWindow(form.position_);
  form.shown_ = true;
  form.Invalidate({0, 0, form.Settings().clientSize.width, form.Settings().clientSize.height});
}

void Application::PlaceAgain(Form& form) {
  form.position_ = Placement(form);
  form.placed_ = true;
  if (form.shown_) platform_.ShowWindow(form.position_);
}

Point Application::Placement(const Form& form) {
  // Centred on the screen as it is after the show handler, halved with the
  // remainder dropped and never off the top or left edge.
  const Size screen = platform_.ScreenSize();
  const Size size = form.Settings().clientSize;
  return {std::max(0, (screen.width - size.width) / 2), std::max(0, (screen.height - size.height) / 2)};
}

void Application::HandleEvent(const PlatformEvent& event) {
  using Type = PlatformEvent::Type;
  Form* form = mainForm_;
  switch (event.type) {
    case Type::PointerMove:
    case Type::ButtonPress:
    case Type::ButtonRelease:
      if (form != nullptr && form->shown_) form->HandlePointer(event);
      break;
    case Type::KeyDown:
    case Type::KeyUp: {
      if (form == nullptr) break;
      auto& handler = event.type == Type::KeyDown ? form->OnKeyDown : form->OnKeyUp;
      VirtualKey key = event.key;
      if (handler) Dispatch([&] { handler(*form, key, event.shift); });
      break;
    }
    case Type::CloseRequest:
      if (form != nullptr) form->Close();
      break;
    case Type::EndSession:
      // The system's end notice: an orderly stop without message and without
      // the close handler.
      OrderlyStop();
    case Type::Expose:
      if (form != nullptr)
        form->Invalidate({0, 0, form->Settings().clientSize.width, form->Settings().clientSize.height});
      break;
    case Type::SwitchFullScreen:
      if (form != nullptr && form->OnSwitchFullScreen) Dispatch([&] { form->OnSwitchFullScreen(*form); });
      break;
  }
}

std::optional<Clock::time_point> Application::NextTimerDue() const {
  std::optional<Clock::time_point> next;
  if (!form_) return next;
  for (const auto& timer : form_->Timers())
    if (timer->Enabled() && (!next || timer->due_ < *next)) next = timer->due_;
  return next;
}

bool Application::FireDueTimer() {
  const Clock::time_point now = platform_.Now();
  Timer* due = nullptr;
  if (!form_) return false;
  for (const auto& timer : form_->Timers())
    if (timer->Enabled() && timer->due_ <= now && (due == nullptr || timer->due_ < due->due_)) due = timer.get();
  if (due == nullptr) return false;
  // Ticks missed while the thread was busy come as this one tick; the next
  // stays on the timer's own beat.
  const auto late = now - due->due_;
  due->due_ += due->interval_ * (late / due->interval_ + 1);
  if (due->OnTimer) Dispatch([&] { due->OnTimer(*due); });
  return true;
}

void Application::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    ShowErrorBox(failure.what());
  }
}

namespace {

// One line on stderr: "<title>: <text>", or "<title>: <text> (<detail>)",
// with line breaks folded into blanks, so that a user who started the program
// from a terminal, and anything that reads its output, sees every message the
// program shows.
void WriteMessageLine(std::string_view title, std::string_view text, std::string_view detail = {}) {
  std::string line(title);
  line += ": ";
  const auto append = [&line](std::string_view part) {
    for (char c : part) line.push_back(c == '\r' || c == '\n' ? ' ' : c);
  };
  append(text);
  if (!detail.empty()) {
    line += " (";
    append(detail);
    line += ")";
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void Application::ShowMessageDialog(std::string_view text, std::string_view detail) {
  WriteMessageLine(title_, text, detail);
  RunModalBox([&] { platform_.RunMessageBox(title_, text, DialogIcon::None); });
}

void Application::ShowErrorBox(std::string_view message) {
  const std::string text = ErrorBoxText(message);
  WriteMessageLine(title_, text);
  RunModalBox([&] { platform_.RunMessageBox(title_, text, DialogIcon::Stop); });
}

void Application::RunModalBox(const std::function<void()>& box) {
  // The input that reaches the main window while a box is up is dropped, the
  // release of a held button included; so the box ends any holding rather
  // than leave an element taking moves for a button that is no longer down.
  if (form_) form_->EndHolding();
  // A box runs its own loop, which fires no timers: ticks that fall due
  // while it is up are held back and come, as one, once it has closed.
  box();
}

void Application::Minimize() {
  if (form_) form_->Minimize();
}

void Application::SetCursorSlot(int slot, const CursorShape* shape) {
  if (shape == nullptr) {
    cursorSlots_.erase(slot);
  } else {
    cursorSlots_[slot] = shape;
  }
  if (slot == screenCursor_ && slot != 0) platform_.SetPointerShape(shape);
}

void Application::SetScreenCursor(int slot) {
  screenCursor_ = slot;
  const auto it = cursorSlots_.find(slot);
  platform_.SetPointerShape(slot != 0 && it != cursorSlots_.end() ? it->second : nullptr);
}

int Application::ShowCursor(bool show) {
  const bool wasDrawn = cursorCount_ >= 0;
  cursorCount_ += show ? 1 : -1;
  const bool drawn = cursorCount_ >= 0;
  if (drawn != wasDrawn) platform_.SetPointerVisible(drawn);
  return cursorCount_;
}

void Application::DestroyForm(Form& form) {
  Platform& platform = platform_;
  if (form.shown_) {
    platform.HideWindow();
    form.shown_ = false;
  }
  try {
    if (form.OnDestroy) Dispatch([&] { form.OnDestroy(form); });
  } catch (const OrderlyStopRequest&) {
    // The program is ending already; the destruction goes on.
  }
  if (form.windowCreated_) {
    platform.DestroyWindow();
    form.windowCreated_ = false;
  }
}

void Application::DestroyOwnedForm() {
  // The form leaves the application before it is destroyed, so a second
  // pass finds nothing to do.
  const std::unique_ptr<Form> form = std::move(form_);
  if (!form) return;
  mainForm_ = nullptr;
  DestroyForm(*form);
}

void Application::Shutdown() {
  // An orderly stop asked for during the clean-up is already under way: the
  // remaining steps still run.
  while (!exitCleanup_.empty()) {
    auto step = std::move(exitCleanup_.back());
    exitCleanup_.pop_back();
    try {
      step();
    } catch (const OrderlyStopRequest&) {
    }
  }
  DestroyOwnedForm();
}

}  // namespace ui
