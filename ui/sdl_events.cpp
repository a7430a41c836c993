/*
 * Turns one SDL event into the GUI layer's platform event, or into nothing. Pointer events take
 * their modifiers from the context. Keys become Windows virtual-key codes. Window and raw system
 * events become close, redraw or end-of-session requests. SwitchKeyHeldAfter reports whether the
 * Enter of an Alt+Enter is still down; the caller passes that state back with the next event, so
 * that key's repeats and release never reach the key handlers.
 */
#include "ui/sdl_events.h"

#include <SDL.h>

#include "ui/desktop.h"

namespace ui {
namespace {

// Windows virtual-key codes for the keys SDL reports; 0 for keys without one.
VirtualKey ToVirtualKey(SDL_Keycode key) {
  // Letters and digits map by offset: SDLK_c lies two past SDLK_a and yields 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<VirtualKey>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<VirtualKey>('0' + (key - SDLK_0));
  // Function keys count from 0x70: F5 lies four past F1 and yields 0x74.
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<VirtualKey>(0x70 + (key - SDLK_F1));
  switch (key) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_LALT:
    case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
  }
}

MouseButton ToMouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::Other;
  }
}

// KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover the left and right key, so either side sets the
// flag.
ShiftState ToShiftState(Uint16 mod) { return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0}; }

bool IsEnter(const SDL_Event& e) { return e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER; }

// Alt+Enter, the first press of it (not a repeat of a held key).
bool IsSwitchPress(const SDL_Event& e) {
  // Ctrl must be up because AltGr arrives as Ctrl+Alt on Windows, and repeats are excluded so
  // holding the keys switches only once.
  return e.type == SDL_KEYDOWN && IsEnter(e) && e.key.repeat == 0 && (e.key.keysym.mod & KMOD_ALT) != 0 &&
         (e.key.keysym.mod & KMOD_CTRL) == 0;
}

PlatformEvent Of(PlatformEvent::Type type) {
  PlatformEvent out;
  out.type = type;
  return out;
}

}  // namespace

std::optional<PlatformEvent> TranslateSdlEvent(const SDL_Event& e, const SdlEventContext& context) {
  using Type = PlatformEvent::Type;
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      PlatformEvent out = Of(Type::PointerMove);
      out.position = {e.motion.x, e.motion.y};
      out.shift = ToShiftState(context.modifiers);
      return out;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PlatformEvent out = Of(e.type == SDL_MOUSEBUTTONDOWN ? Type::ButtonPress : Type::ButtonRelease);
      out.position = {e.button.x, e.button.y};
      out.button = ToMouseButton(e.button.button);
      // SDL counts the presses of a multiple click; every second one is the
      // second press of a double click, and the one after counts anew.
      out.doubleClick = e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks % 2 == 0;
      out.shift = ToShiftState(context.modifiers);
      return out;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // This check runs before the switch test, so auto-repeats of the held Enter cannot switch
      // again and its release is not delivered as a KeyUp.
      if (context.switchKeyHeld && IsEnter(e)) return std::nullopt;
      if (IsSwitchPress(e)) return Of(Type::SwitchFullScreen);
      PlatformEvent out = Of(e.type == SDL_KEYDOWN ? Type::KeyDown : Type::KeyUp);
      out.key = ToVirtualKey(e.key.keysym.sym);
      out.shift = ToShiftState(e.key.keysym.mod);
      // This check follows the switch test, so keys without a code are dropped on both press and
      // release.
      if (out.key == 0) return std::nullopt;
      return out;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) return Of(Type::CloseRequest);
      // A size change also asks for a redraw, because the window's pixels must be drawn again.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        return Of(Type::Expose);
      return std::nullopt;
    case SDL_SYSWMEVENT:
      // A main window destroyed by another program, and the end of the
      // user's session, end the program as the system's end notice does.
      if (ReadRawEvent(e, context.window) != RawEventMeaning::Nothing) return Of(Type::EndSession);
      return std::nullopt;
    default:
      // A zero in the context means no watcher exists, so no event type is compared against it.
      if (context.endNoticeEvent != 0 && e.type == context.endNoticeEvent) return Of(Type::EndSession);
      return std::nullopt;
  }
}

bool SwitchKeyHeldAfter(const SDL_Event& e, const SdlEventContext& context) {
  // Trace: an Alt+Enter press turns false into true, its repeats keep it true, and any Enter
  // release (keypad included) sets it back to false.
  if (e.type == SDL_KEYDOWN && !context.switchKeyHeld) return IsSwitchPress(e);
  if (e.type == SDL_KEYUP && IsEnter(e)) return false;
  return context.switchKeyHeld;
}

}  // namespace ui
