// The edge between SDL's events and the GUI layer's own: one SDL event in,
// the platform event it stands for (or nothing) out. It never waits and goes
// by its arguments alone (for a raw X event it asks SDL about the window it is
// given), so tests can hand it events they built themselves. Internal to the
// SDL platform.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/platform.h"

union SDL_Event;
struct SDL_Window;

namespace ui {

// What the translation needs to know besides the event itself.
struct SdlEventContext {
  // The main window, or null while there is none: its destruction by another
  // program ends the program as the system's end notice does.
  SDL_Window* window = nullptr;
  // The SDL event type the end-notice watcher posts; 0 while there is none.
  std::uint32_t endNoticeEvent = 0;
  // The modifier keys held (SDL_Keymod) when the event was taken; pointer
  // events carry no modifiers of their own.
  std::uint16_t modifiers = 0;
  // The Enter of an Alt+Enter is still down: its repeats and its release
  // belong to the switch, not to the key handlers.
  bool switchKeyHeld = false;
};

// The platform event for `event`; nothing for events the program does not
// take (keys without a Windows virtual-key code, window events other than
// close and lost pixels, SDL's own quit, and everything else). Enter pressed
// with Alt (and not Ctrl, which AltGr is on Windows) is the switch between
// full screen and a window, and no key.
std::optional<PlatformEvent> TranslateSdlEvent(const SDL_Event& event, const SdlEventContext& context);

// Whether the Enter of an Alt+Enter is held once `event` is taken: from the
// press that asked for the switch until that key's release.
bool SwitchKeyHeldAfter(const SDL_Event& event, const SdlEventContext& context);

}  // namespace ui
