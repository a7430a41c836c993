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
// and a box would only hold it up. It only looks at the queue, so it may run
// inside a hook of the box.
bool EndNoticeQueued(std::uint32_t eventType) {
  if (eventType == 0) return false;
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, eventType, eventType) > 0;
}

// Windows draws the pointer while its display counter is 0 or more, over
// every window of the thread, the box's too; SDL hides it in its own window
// only. So while the program keeps the pointer hidden, the box takes the
// counter below 0 for as long as it is up and gives back what it took.
class PointerHiddenOverBox {
 public:
  PointerHiddenOverBox() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_ShowCursor(SDL_QUERY) != SDL_DISABLE) return;
    int count = 0;
    do {
      count = ::ShowCursor(FALSE);
      ++lowered_;
    } while (count >= 0);
  }
  ~PointerHiddenOverBox() {
    for (; lowered_ > 0; --lowered_) ::ShowCursor(TRUE);
  }
  PointerHiddenOverBox(const PointerHiddenOverBox&) = delete;
  PointerHiddenOverBox& operator=(const PointerHiddenOverBox&) = delete;

 private:
  int lowered_ = 0;
};

// The console's end notice comes on a thread of its own: it queues its event,
// then closes every box of the GUI thread that it finds. A box made after
// that look finds the event queued as it comes up, and goes at once; so no
// notice is left unanswered between the first look and the box. The hook
// watches the GUI thread only, for as long as the box is up.
class EndNoticeAnswersBox {
 public:
  explicit EndNoticeAnswersBox(std::uint32_t eventType) {
    if (eventType == 0) return;
    t_eventType = eventType;
    hook_ = ::SetWindowsHookExW(WH_CBT, &EndNoticeAnswersBox::OnWindow, nullptr, ::GetCurrentThreadId());
  }
  ~EndNoticeAnswersBox() {
    if (hook_ != nullptr) ::UnhookWindowsHookEx(hook_);
    t_eventType = 0;
  }
  EndNoticeAnswersBox(const EndNoticeAnswersBox&) = delete;
  EndNoticeAnswersBox& operator=(const EndNoticeAnswersBox&) = delete;

 private:
  static LRESULT CALLBACK OnWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && EndNoticeQueued(t_eventType))
      ::PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDOK, 0);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  // A hook procedure takes no argument of ours; one box is up at a time on
  // the GUI thread, and this is its event type.
  static thread_local std::uint32_t t_eventType;
  HHOOK hook_ = nullptr;
};

thread_local std::uint32_t EndNoticeAnswersBox::t_eventType = 0;

}  // namespace

// Windows lays the box out, centres it on its owner or the screen, disables
// the owner while it is up, and closes it with OK, Return, Esc, Space or the
// close button. The message dialog has no icon, the error box the stop sign.
// A box over the hidden main window (the full screen's failure, before the
// window is shown) has no owner, so that the task bar has a button for it,
// and keeps the thread's windows disabled as an owned box would. An end
// notice that comes while the box is up answers it (see
// win32_end_notice.cpp).
void RunDialog(const DialogRequest& request) {
  if (request.endNoticeEvent != 0) SDL_PumpEvents();
  if (EndNoticeQueued(request.endNoticeEvent)) return;
  const std::wstring caption = Wide(request.caption), text = Wide(request.text);
  UINT style = MB_OK | MB_SETFOREGROUND | (request.icon == DialogIcon::Stop ? MB_ICONSTOP : 0U);
  HWND owner = WindowHandle(request.owner);
  if (owner != nullptr && !::IsWindowVisible(owner)) {
    owner = nullptr;
    style |= MB_TASKMODAL;
  }
  const PointerHiddenOverBox pointer;
  const EndNoticeAnswersBox answers(request.endNoticeEvent);
  ::MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

}  // namespace ui
