// What the program takes from the system it is built for, chosen when it is
// built: one file per system, linux_system.cpp and win32_system.cpp.
#pragma once

#include <memory>
#include <string_view>

#include "display/display_driver.h"

namespace ombrel {

// Gives the standard streams a place where the system starts a program
// without one, before anything is written.
void ConnectStandardStreams();

// Shows why the program ends without a window to speak through (an argument
// it does not take, a desktop it cannot reach, a failure that escaped it
// after its window had gone), after the line on stderr has said it: where a program may be started without a stderr
// that anyone reads (Windows, from Explorer or a shortcut), in the system's own message box; elsewhere the line is the
// report.
void ShowStartFailure(std::string_view text);

// The display-mode layer, opened as the program starts.
std::unique_ptr<DisplayLibrary> OpenDisplayLibrary();

}  // namespace ombrel
