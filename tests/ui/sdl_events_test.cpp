// How SDL's events become the GUI layer's own: hand-built SDL events in, the
// platform event (or nothing) out. No display is needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>

#include "ui/sdl_events.h"

namespace ui {
namespace {

// Passed as the context's end-notice type, so exactly this user event becomes "end session" and
// the type after it maps to nothing.
constexpr Uint32 kEndNotice = SDL_USEREVENT + 7;

SDL_Event OfType(Uint32 type) {
  // The event is zero-initialised, so every field a case does not set, such as the click count or
  // the key repeat flag, reads as zero.
  SDL_Event e{};
  e.type = type;
  return e;
}

SDL_Event Motion(int x, int y) {
  SDL_Event e = OfType(SDL_MOUSEMOTION);
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x, int y) {
  SDL_Event e = OfType(type);
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e = OfType(type);
  // The modifiers are written into the key event's own keysym, separately from those the context
  // says are held.
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event Window(Uint8 event) {
  SDL_Event e = OfType(SDL_WINDOWEVENT);
  e.window.event = event;
  return e;
}

// One line per event, naming only what matters for its kind.
std::string Describe(const std::optional<PlatformEvent>& event) {
  using Type = PlatformEvent::Type;
  // The names used here are exactly the strings the expected values compare against.
  if (!event) return "nothing";
  const auto at = [&] { return " " + std::to_string(event->position.x) + "," + std::to_string(event->position.y); };
  // Modifiers are always listed in the order shift, ctrl, alt, and the expected strings follow
  // that order.
  const auto mods = [&] {
    return std::string(event->shift.shift ? " +shift" : "") + (event->shift.ctrl ? " +ctrl" : "") +
           (event->shift.alt ? " +alt" : "");
  };
  const auto button = [&] {
    switch (event->button) {
      case MouseButton::Left: return " left";
      case MouseButton::Right: return " right";
      case MouseButton::Middle: return " middle";
      case MouseButton::Other: return " other";
    }
    // Reached only for a value outside the four named buttons.
    return " ?";
  };
  const auto key = [&] {
    char text[8];
    // The key code is printed as at least two uppercase hex digits, giving "0x1B" and "0x0D"
    // rather than a decimal number.
    std::snprintf(text, sizeof text, " 0x%02X", event->key);
    return std::string(text);
  };
  switch (event->type) {
    case Type::PointerMove: return "move" + at() + mods();
    case Type::ButtonPress:
      return "press" + std::string(button()) + at() + (event->doubleClick ? " double" : "") + mods();
    case Type::ButtonRelease:
      return "release" + std::string(button()) + at() + (event->doubleClick ? " double" : "") + mods();
    case Type::KeyDown: return "key down" + key() + mods();
    case Type::KeyUp: return "key up" + key() + mods();
    case Type::CloseRequest: return "close request";
    case Type::EndSession: return "end session";
    case Type::Expose: return "expose";
    case Type::SwitchFullScreen: return "switch full screen";
  }
  return "?";
}

struct TranslationCase {
  const char* name;
  SDL_Event event;
  // Goes into the context's `modifiers`. Pointer events take their modifiers from it, while key
  // events take their own: the Left-arrow case keeps ctrl and alt and drops the shift that is
  // held.
  Uint16 heldModifiers;  // what SDL says is held when the event is taken
  const char* expected;
};

TEST(SdlEventTranslation, EachSdlEventBecomesOnePlatformEventOrNothing) {
  // The click count decides a double click by its parity: counts 2 and 4 are doubles, counts 1 and
  // 3 are not, and a release never is. Alt with Enter, from either the main keys or the keypad, is
  // the switch, but adding Ctrl turns it back into a plain key. F13 has no code and gives nothing.
  const TranslationCase cases[] = {
      {"pointer move", Motion(12, 34), KMOD_NONE, "move 12,34"},
      {"pointer move with the modifiers held", Motion(1, 2), KMOD_LSHIFT | KMOD_RCTRL, "move 1,2 +shift +ctrl"},
      {"left press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6), KMOD_NONE, "press left 5,6"},
      {"second press: a double click", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 5, 6), KMOD_NONE,
       "press left 5,6 double"},
      {"third press counts anew", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 5, 6), KMOD_NONE, "press left 5,6"},
      {"fourth press: a double click again", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 5, 6), KMOD_NONE,
       "press left 5,6 double"},
      {"a release is never a double click", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 7, 8), KMOD_NONE,
       "release left 7,8"},
      {"right press with alt", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 0, 0), KMOD_LALT,
       "press right 0,0 +alt"},
      {"middle release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 3, 4), KMOD_NONE, "release middle 3,4"},
      {"side button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 3, 4), KMOD_NONE, "press other 3,4"},
      {"Esc pressed", Key(SDL_KEYDOWN, SDLK_ESCAPE), KMOD_NONE, "key down 0x1B"},
      {"F10 released", Key(SDL_KEYUP, SDLK_F10), KMOD_NONE, "key up 0x79"},
      {"a letter is its capital", Key(SDL_KEYDOWN, SDLK_q), KMOD_NONE, "key down 0x51"},
      {"a digit is itself", Key(SDL_KEYDOWN, SDLK_7), KMOD_NONE, "key down 0x37"},
      {"keypad Enter is Return", Key(SDL_KEYDOWN, SDLK_KP_ENTER), KMOD_NONE, "key down 0x0D"},
      {"Alt+Enter switches", Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), KMOD_NONE, "switch full screen"},
      {"Alt+Enter on the keypad too", Key(SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_RALT), KMOD_NONE, "switch full screen"},
      {"Ctrl+Alt+Enter (AltGr on Windows) is a key", Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT | KMOD_LCTRL), KMOD_NONE,
       "key down 0x0D +ctrl +alt"},
      {"Alt+F10 is F10", Key(SDL_KEYDOWN, SDLK_F10, KMOD_LALT), KMOD_NONE, "key down 0x79 +alt"},
      {"a key carries its own modifiers, not those held later", Key(SDL_KEYDOWN, SDLK_LEFT, KMOD_RALT | KMOD_LCTRL),
       KMOD_LSHIFT, "key down 0x25 +ctrl +alt"},
      {"a key without a virtual-key code", Key(SDL_KEYDOWN, SDLK_F13), KMOD_NONE, "nothing"},
      {"the window's close button", Window(SDL_WINDOWEVENT_CLOSE), KMOD_NONE, "close request"},
      {"the window's pixels lost", Window(SDL_WINDOWEVENT_EXPOSED), KMOD_NONE, "expose"},
      {"the window's size changed", Window(SDL_WINDOWEVENT_SIZE_CHANGED), KMOD_NONE, "expose"},
      {"the window gains the keyboard", Window(SDL_WINDOWEVENT_FOCUS_GAINED), KMOD_NONE, "nothing"},
      {"the window loses the keyboard", Window(SDL_WINDOWEVENT_FOCUS_LOST), KMOD_NONE, "nothing"},
      {"the window is shown", Window(SDL_WINDOWEVENT_SHOWN), KMOD_NONE, "nothing"},
      {"the system's end notice", OfType(kEndNotice), KMOD_NONE, "end session"},
      {"another event of the program's own", OfType(kEndNotice + 1), KMOD_NONE, "nothing"},
      {"SDL's own quit", OfType(SDL_QUIT), KMOD_NONE, "nothing"},
      {"a raw X event without a main window", OfType(SDL_SYSWMEVENT), KMOD_NONE, "nothing"},
      {"text input", OfType(SDL_TEXTINPUT), KMOD_NONE, "nothing"},
      {"the wheel", OfType(SDL_MOUSEWHEEL), KMOD_NONE, "nothing"},
  };
  for (const TranslationCase& c : cases) {
    // Each case gets a fresh context, so the Enter-held flag keeps its default and no case affects
    // the next.
    const SdlEventContext context{.window = nullptr, .endNoticeEvent = kEndNotice, .modifiers = c.heldModifiers};
    EXPECT_EQ(Describe(TranslateSdlEvent(c.event, context)), c.expected) << c.name;
  }
}

// Alt+Enter as a user types it, event by event: the switch comes once, and
// neither the Enter's repeats nor its release reach the key handlers, in
// whichever order the two keys are let go; Esc and F10 are keys as ever.
TEST(SdlEventTranslation, AltEnterSwitchesOnceAndItsEnterReachesNoKeyHandler) {
  const auto repeat = [](SDL_Event e) {
    // Marks the event as a key repeat.
    e.key.repeat = 1;
    return e;
  };
  const struct {
    const char* name;
    SDL_Event event;
    const char* expected;
  } typed[] = {
      {"Alt down", Key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), "key down 0x12 +alt"},
      {"Enter down", Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), "switch full screen"},
      {"Enter repeats", repeat(Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)), "nothing"},
      {"Alt up first", Key(SDL_KEYUP, SDLK_LALT), "key up 0x12"},
      {"a repeat without Alt", repeat(Key(SDL_KEYDOWN, SDLK_RETURN)), "nothing"},
      {"then Enter up", Key(SDL_KEYUP, SDLK_RETURN), "nothing"},
      {"Enter alone afterwards", Key(SDL_KEYDOWN, SDLK_RETURN), "key down 0x0D"},
      {"and its release", Key(SDL_KEYUP, SDLK_RETURN), "key up 0x0D"},
      {"Alt+Enter again", Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT), "switch full screen"},
      {"Esc while Enter is held", Key(SDL_KEYUP, SDLK_ESCAPE, KMOD_RALT), "key up 0x1B +alt"},
      {"F10 while Enter is held", Key(SDL_KEYDOWN, SDLK_F10, KMOD_RALT), "key down 0x79 +alt"},
      {"Enter up with Alt still down", Key(SDL_KEYUP, SDLK_RETURN, KMOD_RALT), "nothing"},
      {"a plain Enter with Alt held", repeat(Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT)), "key down 0x0D +alt"},
  };
  // One context is carried through the whole typed sequence, so each translation sees whether the
  // Enter that started a switch is still down.
  SdlEventContext context{.window = nullptr, .endNoticeEvent = kEndNotice};
  for (const auto& step : typed) {
    // After the switch, the Enter's repeats and its release give nothing until the Enter is let
    // go. The last step shows that a repeat never switches, even with Alt held.
    EXPECT_EQ(Describe(TranslateSdlEvent(step.event, context)), step.expected) << step.name;
    // The flag is updated after the translation, from the event just translated and the context it
    // was translated in, so the next step sees the key state that this event left.
    context.switchKeyHeld = SwitchKeyHeldAfter(step.event, context);
  }
}

}  // namespace
}  // namespace ui
