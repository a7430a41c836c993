// The end notice and the message box on Windows: a notice that lands after
// the box's first look at the queue, as the box is being made, still closes
// it. A box comes up only on a display, so the Wine tests of the Linux
// build run this on Xvfb (tests/wine), not the Windows build's own tests.
// The layer's headers before Windows', whose macros would rename the
// platform's CreateWindow.
#include "ui/message_box.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <thread>

namespace ui {
namespace {

using std::chrono::milliseconds;

// SDL's event queue for as long as the object lives.
class SdlEvents {
 public:
  SdlEvents() { SDL_InitSubSystem(SDL_INIT_EVENTS); }
  ~SdlEvents() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
  SdlEvents(const SdlEvents&) = delete;
  SdlEvents& operator=(const SdlEvents&) = delete;
};

int Queued(Uint32 type) { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type); }

// The box's own look at the queue comes first; the notice lands while
// Windows makes the box (this hook posts it there). The box then goes as it
// comes up, as if OK were pressed. Should it stay, a watchdog closes it after
// a while and the test fails.
thread_local Uint32 t_noticeType = 0;
thread_local bool t_boxMade = false;
thread_local bool t_boxActivated = false;

LRESULT CALLBACK NoticeAsTheBoxIsMade(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && t_boxMade) t_boxActivated = true;
  if (code == HCBT_CREATEWND && !t_boxMade) {
    wchar_t name[8] = {};
    if (::GetClassNameW(reinterpret_cast<HWND>(wParam), name, 8) > 0 && std::wcscmp(name, L"#32770") == 0) {
      t_boxMade = true;
      SDL_Event event{};
      event.type = t_noticeType;
      SDL_PushEvent(&event);
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Win32MessageBox, ANoticeThatLandsAsTheBoxIsMadeClosesIt) {
  const SdlEvents events;
  t_noticeType = SDL_RegisterEvents(1);
  t_boxMade = false;
  t_boxActivated = false;
  const HHOOK hook = ::SetWindowsHookExW(WH_CBT, &NoticeAsTheBoxIsMade, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const DWORD gui = ::GetCurrentThreadId();
  std::atomic<bool> answered{false}, watchdogClosed{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answered.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(20));
    if (answered.load()) return;
    watchdogClosed.store(true);
    ::EnumThreadWindows(
        gui,
        [](HWND window, LPARAM) -> BOOL {
          ::PostMessageW(window, WM_COMMAND, IDOK, 0);
          return TRUE;
        },
        0);
  });
  RunDialog({.caption = "Ombrel '99",
             .text = "A box the end notice closes.",
             .icon = DialogIcon::None,
             .owner = nullptr,
             .screen = {},
             .pixelsPerInch = 96,
             .endNoticeEvent = t_noticeType});
  answered.store(true);
  watchdog.join();
  ::UnhookWindowsHookEx(hook);
  ASSERT_TRUE(t_boxActivated) << "no box came up (one was made: " << t_boxMade << "); is there a display?";
  EXPECT_FALSE(watchdogClosed.load()) << "the box stayed up after the notice";
  EXPECT_EQ(Queued(t_noticeType), 1) << "the notice stays for the main loop";
}

}  // namespace
}  // namespace ui
