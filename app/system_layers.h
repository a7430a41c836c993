// What the program takes from the system it is built for, chosen when it is
// built: one file per system, linux_system.cpp and win32_system.cpp.
#pragma once

#include <memory>

#include "display/display_driver.h"

namespace ombrel {

// Gives the standard streams a place where the system starts a program
// without one, before anything is written.
void ConnectStandardStreams();

// The display-mode layer, opened as the program starts.
std::unique_ptr<DisplayLibrary> OpenDisplayLibrary();

}  // namespace ombrel
