// The failure before the program's window opens, on Windows: the system's
// message box, apart from the rest of the system layers, whose Windows
// headers would rename the GUI layer's CreateWindow.
#include <string_view>

#include "app/system_layers.h"
#include "shell/shell.h"
#include "ui/message_box.h"

namespace ombrel {

// The program's caption and the stop sign, on the desktop as it is: there
// is no window of the program yet, and no end notice to answer.
void ShowStartFailure(std::string_view text) {
  ui::RunDialog({.caption = kApplicationTitle,
                 .text = text,
                 .icon = ui::DialogIcon::Stop,
                 .owner = nullptr,
                 .screen = {},
                 .pixelsPerInch = 96,
                 .endNoticeEvent = 0});
}

}  // namespace ombrel
