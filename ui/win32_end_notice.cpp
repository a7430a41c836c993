// The end notice on Windows: Ctrl+C and Ctrl+Break in the console the program
// was started from, and the closing of that console, taken by a console
// control handler. (The end of the session comes as a window message:
// win32_desktop.cpp.)
#include <SDL.h>
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <mutex>

#include "ui/end_notice.h"

namespace ui {
namespace {

// A console control handler takes no argument of ours, so what it needs is
// kept here, for the one platform a process has: the SDL event type it posts
// (0 while no watcher runs), whether a notice came while none ran, and the
// GUI thread, whose message box a notice closes. The handler runs on a
// thread of the console's, which nothing joins: it posts only under the
// lock, and the watcher clears the type under the same lock before SDL's
// events go, so no notice reaches SDL after that.
struct NoticeState {
  std::mutex lock;
  std::uint32_t eventType = 0;
  bool pending = false;
};
NoticeState g_notice;
std::atomic<DWORD> g_guiThread{0};

// Posts a notice that came, once a watcher runs; called with the lock held.
void PostPendingNotice(NoticeState& state) {
  if (state.eventType == 0 || !state.pending) return;
  state.pending = false;
  SDL_Event event{};
  event.type = state.eventType;
  SDL_PushEvent(&event);
}

// The program may be waiting in a message box on the GUI thread: the box goes
// as if OK were pressed, so that the program can take the notice.
BOOL CALLBACK AnswerMessageBox(HWND window, LPARAM /*unused*/) {
  wchar_t name[8] = {};
  if (::GetClassNameW(window, name, 8) > 0 && std::wcscmp(name, L"#32770") == 0)
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  return TRUE;
}

// Runs on a thread that the console starts for the notice.
BOOL WINAPI OnConsoleControl(DWORD notice) {
  if (notice != CTRL_C_EVENT && notice != CTRL_BREAK_EVENT && notice != CTRL_CLOSE_EVENT) return FALSE;
  {
    const std::scoped_lock held(g_notice.lock);
    g_notice.pending = true;
    PostPendingNotice(g_notice);
  }
  ::EnumThreadWindows(g_guiThread.load(), AnswerMessageBox, 0);
  // Once the handler returns from the closing of the console, Windows ends
  // the process at once. This thread waits instead while the program ends in
  // order, and goes with the process.
  if (notice == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

struct EndNoticeHeld::Held {};

EndNoticeHeld::EndNoticeHeld() : held_(std::make_unique<Held>()) {
  g_guiThread.store(::GetCurrentThreadId());
  ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

EndNoticeHeld::~EndNoticeHeld() {
  ::SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  const std::scoped_lock held(g_notice.lock);
  g_notice.pending = false;
}

struct EndNoticeWatcher::Watch {};

EndNoticeWatcher::EndNoticeWatcher(std::uint32_t eventType) : watch_(std::make_unique<Watch>()) {
  const std::scoped_lock held(g_notice.lock);
  g_notice.eventType = eventType;
  PostPendingNotice(g_notice);
}

EndNoticeWatcher::~EndNoticeWatcher() {
  const std::scoped_lock held(g_notice.lock);
  g_notice.eventType = 0;
}

}  // namespace ui
