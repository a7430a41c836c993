// The two operations the shell offers the rest of the program: the message
// dialog and the orderly stop. The screen, playback and display code reach the
// shell through this header only.
#pragma once

#include <string_view>

namespace ombrel {

class Shell {
 public:
  // Shows the text in the modal message dialog, captioned with the application
  // title, and returns when the user has closed it.
  virtual void ShowMessageDialog(std::string_view text) = 0;

  // Ends the program at once: the rest of the calling handler is skipped, the
  // main screen is destroyed (so the display mode is restored) and the process
  // exits with code 0. Never returns.
  [[noreturn]] virtual void OrderlyStop() = 0;

 protected:
  ~Shell() = default;
};

}  // namespace ombrel
