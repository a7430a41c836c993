// The message dialog and the error box on Windows: the system's own message
// box, owned by the main window when there is one, with the texts converted
// from UTF-8.
#include "ui/message_box.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace ui {
namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

HWND WindowHandle(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

// An end notice that the main loop has yet to take: the program is ending,
// and a box would only hold it up.
bool EndNoticeQueued(std::uint32_t eventType) {
  if (eventType == 0) return false;
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, eventType, eventType) > 0;
}

}  // namespace

// Windows lays the box out, centres it on its owner or the screen, disables
// the owner while it is up, and closes it with OK, Return, Esc, Space or the
// close button. The message dialog has no icon, the error box the stop sign.
// An end notice that comes while the box is up answers it (see
// win32_end_notice.cpp).
void RunDialog(const DialogRequest& request) {
  if (EndNoticeQueued(request.endNoticeEvent)) return;
  const std::wstring caption = Wide(request.caption), text = Wide(request.text);
  const UINT style = MB_OK | MB_SETFOREGROUND | (request.icon == DialogIcon::Stop ? MB_ICONSTOP : 0U);
  ::MessageBoxW(WindowHandle(request.owner), text.c_str(), caption.c_str(), style);
}

}  // namespace ui
