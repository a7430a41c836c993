// The two operations the shell offers the rest of the program: the message
// dialog and the orderly stop. The screen, playback and display code reach the
// shell through this header only; the program entry in app/ implements it.
#pragma once

#include <cstdlib>
#include <string_view>

namespace ombrel {

// The application title: the caption of every box and the name on the task
// bar; the lines the program writes on stderr begin with it.
inline constexpr std::string_view kApplicationTitle = "Ombrel '99";

class Shell {
 public:
  // Shows the text in the modal message dialog, captioned with the application
  // title, and returns when the user has closed it. The text also goes on
  // stderr as one line; `detail`, where given, follows it there in
  // parentheses and never appears in the box: what a reader of the terminal
  // needs besides, such as the folder in which missing files were looked for.
  void ShowMessageDialog(std::string_view text, std::string_view detail = {}) { ShowMessage(text, detail); }

  // Ends the program at once, after a fatal message: the rest of the calling
  // handler is skipped, the main screen is destroyed (so the display mode is
  // restored) and the process exits. Never returns: a shell whose stop came
  // back would leave the program running in a state it cannot go on from, so
  // the process is aborted instead.
  [[noreturn]] void OrderlyStop() {
    StopInOrder();
    std::abort();
  }

 protected:
  ~Shell() = default;

  // Shows the message dialog, as ShowMessageDialog says.
  virtual void ShowMessage(std::string_view text, std::string_view detail) = 0;
  // Carries out the stop; it must not return (it unwinds to where the program
  // ends).
  virtual void StopInOrder() = 0;
};

}  // namespace ombrel
