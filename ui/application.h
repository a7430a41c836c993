// The application: title, icon, the main form, the event loop with its quit
// flag, the exit clean-up, the dispatch rule, the boxes through which the
// program speaks to the user, and the screen's pointer state.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/form.h"
#include "ui/platform.h"

namespace ui {

// Thrown by Application::OrderlyStop and caught only where the program ends.
// It is deliberately not a std::exception, so the dispatch rule that shows
// failures in the error box lets it pass.
struct OrderlyStopRequest {};

// The error box text: a full stop is added when the text ends in a character
// above '.', so a sentence ending in a letter or digit gets one, and a text
// ending in '.', '!', ')', ',' or a blank stays as it is.
std::string ErrorBoxText(std::string_view message);

class Application {
 public:
  explicit Application(Platform& platform);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Platform& GetPlatform() { return platform_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& Title() const { return title_; }
  void SetIcon(const IconImage* icon) { icon_ = icon; }

  // Creates the main form, owned by the application: builds it, runs its
  // create handler and creates its window hidden. The platform has one window,
  // so there is one form: a second is a fault of the program, refused with
  // std::logic_error before anything of it is made.
  template <class F, class... Args>
  F& CreateForm(Args&&... args) {
    if (form_) throw std::logic_error("The application has one main window: a second form cannot be created.");
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    F& ref = *form;
    form_ = std::move(form);
    FinishCreating(ref);
    return ref;
  }
  Form* MainForm() const { return mainForm_; }

  // Adds the application clean-up to the exit clean-up, shows the main form
  // and runs the event loop until the quit request.
  void Run();
  // Shows a form: its show handler, the placement at the first showing (the
  // screen size read after the handler), then the window.
  void Show(Form& form);
  // Places the form's window again as at its first showing, by the screen as
  // it is now: after the display's mode has changed under it.
  void PlaceAgain(Form& form);
  // Posts the quit request; the loop ends when it takes it.
  void Terminate() { quitRequested_ = true; }
  bool Terminated() const { return quitRequested_; }
  // Ends the program at once: never returns (see OrderlyStopRequest).
  [[noreturn]] void OrderlyStop() { throw OrderlyStopRequest{}; }
  // The exit clean-up followed by the destruction of every owned form. Runs
  // on every way out; safe to call more than once.
  void Shutdown();
  void AddExitCleanup(std::function<void()> step) { exitCleanup_.push_back(std::move(step)); }

  // Runs a handler under the dispatch rule: a failure that escapes it is shown
  // in the error box and the caller goes on.
  void Dispatch(const std::function<void()>& handler);
  // Handles one platform event as the event loop does.
  void HandleEvent(const PlatformEvent& event);
  // Fires the timer that is due next, if any is due; true when one fired.
  bool FireDueTimer();

  // The two boxes through which the program speaks; each text is also
  // written as one line on stderr, after the title. The message's `detail`,
  // where given, follows its text on that line in parentheses, and only there.
  void ShowMessageDialog(std::string_view text, std::string_view detail = {});
  void ShowErrorBox(std::string_view message);
  // Minimises the application as a whole: all of its windows leave the
  // screen; those already minimised stay so.
  void Minimize();

  // The screen: logical pixels per inch (read when the application starts),
  // the table of pointer shapes and the pointer display counter.
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetCursorSlot(int slot, const CursorShape* shape);
  // Slot 0 shows each element's own pointer (here: the default arrow).
  void SetScreenCursor(int slot);
  // Raises or lowers the display counter; the pointer is drawn while it is 0
  // or more. Returns the new count.
  int ShowCursor(bool show);

 private:
  void FinishCreating(Form& form);
  // Where the form's window goes on the screen as it is now.
  Point Placement(const Form& form);
  void RunModalBox(const std::function<void()>& box);
  void DestroyForm(Form& form);
  void DestroyOwnedForm();
  std::optional<Clock::time_point> NextTimerDue() const;

  Platform& platform_;
  std::string title_;
  const IconImage* icon_ = nullptr;
  // The one form; it becomes the main form once its create handler has run.
  std::unique_ptr<Form> form_;
  Form* mainForm_ = nullptr;
  bool quitRequested_ = false;
  std::vector<std::function<void()>> exitCleanup_;
  int pixelsPerInch_;
  std::map<int, const CursorShape*> cursorSlots_;
  int screenCursor_ = 0;
  int cursorCount_ = 0;
};

}  // namespace ui
