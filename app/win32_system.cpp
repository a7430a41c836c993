// The program's system layers on Windows: full screen through the real
// DirectDraw, and standard streams for a program of the GUI subsystem.
#include <windows.h>

#include <cstdio>

#include "app/system_layers.h"
#include "display/win32_direct_draw.h"

namespace ombrel {
namespace {

// A handle that leads somewhere: a file, a pipe or a console.
bool Usable(DWORD stream) {
  const HANDLE handle = ::GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

// A program of the GUI subsystem gets no console, so no console window comes
// up when it is started from Explorer, and its streams lead nowhere then.
// Streams that were redirected (to a file or a pipe) are kept as they are;
// started from a console, the program writes into that console.
void ConnectStandardStreams() {
  const bool output = Usable(STD_OUTPUT_HANDLE), errors = Usable(STD_ERROR_HANDLE);
  if (output && errors) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output) std::freopen("CONOUT$", "w", stdout);
  if (!errors) std::freopen("CONOUT$", "w", stderr);
}

std::unique_ptr<DisplayLibrary> OpenDisplayLibrary() { return std::make_unique<Win32DirectDrawLibrary>(); }

}  // namespace ombrel
