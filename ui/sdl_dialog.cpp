#include "ui/message_box.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/dialog_layout.h"
#include "ui/sdl_handles.h"
#include "ui/x11_desktop.h"

namespace ui {
namespace {

// The text is set at 9 points, the size of a desktop's message font.
constexpr int kFontPoints = 9;

// Calm system-dialog greys; only the stop icon has colour.
struct DialogColours {
  SDL_Color background, text, buttonFace, buttonFacePressed, buttonEdge, defaultFrame, focusDots;
};
constexpr DialogColours kColours = {
    .background = {0xEE, 0xEE, 0xEC, 0xFF},
    .text = {0x1E, 0x1E, 0x1E, 0xFF},
    .buttonFace = {0xF8, 0xF8, 0xF7, 0xFF},
    .buttonFacePressed = {0xD6, 0xD6, 0xD4, 0xFF},
    .buttonEdge = {0xB4, 0xB4, 0xB2, 0xFF},
    .defaultFrame = {0x5C, 0x5C, 0x5A, 0xFF},
    .focusDots = {0x70, 0x70, 0x6E, 0xFF},
};

// SDL's own message box (the fallback) in the same greys.
constexpr SDL_MessageBoxColorScheme kFallbackColours = {{
    {0xEE, 0xEE, 0xEC},  // background
    {0x1E, 0x1E, 0x1E},  // text
    {0xB4, 0xB4, 0xB2},  // button border
    {0xF8, 0xF8, 0xF7},  // button background
    {0x5C, 0x5C, 0x5A},  // button selected
}};

// SDL_ttf and fontconfig, with all they bring along (FreeType, HarfBuzz,
// GLib, expat: over a megabyte), are needed only while a box is shown, and
// most runs never show one. So they are not linked but loaded when the first
// box opens, and stay loaded from then on.
struct FontStack {
  decltype(&::TTF_Init) Init;
  decltype(&::TTF_Quit) Quit;
  decltype(&::TTF_OpenFontIndexDPI) OpenFontIndexDPI;
  decltype(&::TTF_CloseFont) CloseFont;
  decltype(&::TTF_SizeUTF8) SizeUTF8;
  decltype(&::TTF_FontLineSkip) FontLineSkip;
  decltype(&::TTF_FontHeight) FontHeight;
  decltype(&::TTF_RenderUTF8_Blended) RenderUTF8_Blended;
  decltype(&::FcInitLoadConfigAndFonts) FcInitLoadConfigAndFonts;
  decltype(&::FcConfigDestroy) FcConfigDestroy;
  decltype(&::FcNameParse) FcNameParse;
  decltype(&::FcPatternDestroy) FcPatternDestroy;
  decltype(&::FcPatternAddBool) FcPatternAddBool;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
  decltype(&::FcFontMatch) FcFontMatch;
  decltype(&::FcPatternGetString) FcPatternGetString;
  decltype(&::FcPatternGetInteger) FcPatternGetInteger;
};

// Where each function of the stack comes from, and where it goes.
struct FontStackEntry {
  const char* library;
  const char* symbol;
  void (*assign)(FontStack&, void*);
};

template <auto Member>
FontStackEntry Entry(const char* library, const char* symbol) {
  return {library, symbol, [](FontStack& stack, void* function) {
            using Function = std::remove_reference_t<decltype(stack.*Member)>;
            stack.*Member = reinterpret_cast<Function>(function);
          }};
}

constexpr const char* kTtfLibrary = "libSDL2_ttf-2.0.so.0";
constexpr const char* kFontconfigLibrary = "libfontconfig.so.1";

// The loaded stack, or null when a library or function is missing; then the
// box falls back to SDL's own.
const FontStack* LoadedFontStack() {
  static const std::optional<FontStack> stack = []() -> std::optional<FontStack> {
    const FontStackEntry entries[] = {
        Entry<&FontStack::Init>(kTtfLibrary, "TTF_Init"),
        Entry<&FontStack::Quit>(kTtfLibrary, "TTF_Quit"),
        Entry<&FontStack::OpenFontIndexDPI>(kTtfLibrary, "TTF_OpenFontIndexDPI"),
        Entry<&FontStack::CloseFont>(kTtfLibrary, "TTF_CloseFont"),
        Entry<&FontStack::SizeUTF8>(kTtfLibrary, "TTF_SizeUTF8"),
        Entry<&FontStack::FontLineSkip>(kTtfLibrary, "TTF_FontLineSkip"),
        Entry<&FontStack::FontHeight>(kTtfLibrary, "TTF_FontHeight"),
        Entry<&FontStack::RenderUTF8_Blended>(kTtfLibrary, "TTF_RenderUTF8_Blended"),
        Entry<&FontStack::FcInitLoadConfigAndFonts>(kFontconfigLibrary, "FcInitLoadConfigAndFonts"),
        Entry<&FontStack::FcConfigDestroy>(kFontconfigLibrary, "FcConfigDestroy"),
        Entry<&FontStack::FcNameParse>(kFontconfigLibrary, "FcNameParse"),
        Entry<&FontStack::FcPatternDestroy>(kFontconfigLibrary, "FcPatternDestroy"),
        Entry<&FontStack::FcPatternAddBool>(kFontconfigLibrary, "FcPatternAddBool"),
        Entry<&FontStack::FcConfigSubstitute>(kFontconfigLibrary, "FcConfigSubstitute"),
        Entry<&FontStack::FcDefaultSubstitute>(kFontconfigLibrary, "FcDefaultSubstitute"),
        Entry<&FontStack::FcFontMatch>(kFontconfigLibrary, "FcFontMatch"),
        Entry<&FontStack::FcPatternGetString>(kFontconfigLibrary, "FcPatternGetString"),
        Entry<&FontStack::FcPatternGetInteger>(kFontconfigLibrary, "FcPatternGetInteger"),
    };
    FontStack loaded{};
    for (const FontStackEntry& e : entries) {
      // The libraries stay loaded for the rest of the process: FreeType and
      // GLib do not take well to being unloaded.
      void* library = SDL_LoadObject(e.library);
      void* function = library != nullptr ? SDL_LoadFunction(library, e.symbol) : nullptr;
      if (function == nullptr) {
        std::fprintf(stderr, "message box: %s\n", SDL_GetError());
        return std::nullopt;
      }
      e.assign(loaded, function);
    }
    return loaded;
  }();
  return stack ? &*stack : nullptr;
}

// Releases a resource of the font stack through the stack's own function.
template <auto Member>
struct StackReleaser {
  const FontStack* fonts;
  template <typename T>
  void operator()(T* p) const {
    (fonts->*Member)(p);
  }
};
using FontPtr = std::unique_ptr<TTF_Font, StackReleaser<&FontStack::CloseFont>>;
using FcConfigPtr = std::unique_ptr<FcConfig, StackReleaser<&FontStack::FcConfigDestroy>>;
using FcPatternPtr = std::unique_ptr<FcPattern, StackReleaser<&FontStack::FcPatternDestroy>>;

// SDL_ttf for as long as the dialog needs it; TTF_Init and TTF_Quit pair up.
class TtfSession {
 public:
  explicit TtfSession(const FontStack& fonts) : fonts_(fonts), ready_(fonts.Init() == 0) {}
  ~TtfSession() {
    if (ready_) fonts_.Quit();
  }
  TtfSession(const TtfSession&) = delete;
  TtfSession& operator=(const TtfSession&) = delete;
  bool Ready() const { return ready_; }

 private:
  const FontStack& fonts_;
  bool ready_;
};

struct FontFile {
  std::string path;
  int index = 0;
};

// The file fontconfig picks for "sans-serif", as the desktop would.
std::optional<FontFile> FindSansSerif(const FontStack& fonts) {
  const FcConfigPtr config(fonts.FcInitLoadConfigAndFonts(), {&fonts});
  if (!config) return std::nullopt;
  const FcPatternPtr pattern(fonts.FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")), {&fonts});
  if (!pattern) return std::nullopt;
  fonts.FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  fonts.FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
  fonts.FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const FcPatternPtr match(fonts.FcFontMatch(config.get(), pattern.get(), &result), {&fonts});
  FcChar8* file = nullptr;
  if (!match || fonts.FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
    return std::nullopt;
  FontFile found{reinterpret_cast<const char*>(file), 0};
  fonts.FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index);
  return found;
}

// An open font and the stack that draws with it.
struct DialogFont {
  const FontStack& fonts;
  TTF_Font& font;
};

class FontMeasure final : public TextMeasure {
 public:
  explicit FontMeasure(DialogFont font) : font_(font) {}
  int Width(std::string_view utf8) const override {
    if (utf8.empty()) return 0;
    const std::string text(utf8);
    int w = 0, h = 0;
    return font_.fonts.SizeUTF8(&font_.font, text.c_str(), &w, &h) == 0 ? w : 0;
  }
  int LineHeight() const override { return font_.fonts.FontLineSkip(&font_.font); }

 private:
  DialogFont font_;
};

// SDL's message box has no font to ask; its X11 version draws about seven
// pixels a character, which is near enough to keep it on the screen.
class AverageCharMeasure final : public TextMeasure {
 public:
  int Width(std::string_view utf8) const override {
    int chars = 0;
    for (const char c : utf8) chars += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    return chars * 7;
  }
  int LineHeight() const override { return 16; }
};

void Fill(SDL_Surface& surface, const Rect& r, SDL_Color c) {
  const SDL_Rect area{r.left, r.top, r.width, r.height};
  SDL_FillRect(&surface, &area, SDL_MapRGB(surface.format, c.r, c.g, c.b));
}

Rect Inset(const Rect& r, int by) { return {r.left + by, r.top + by, r.width - 2 * by, r.height - 2 * by}; }

// A one-pixel frame of every other pixel, the classic keyboard-focus mark.
void DottedFrame(SDL_Surface& surface, const Rect& r, SDL_Color c) {
  for (int x = r.left; x < r.Right(); x += 2) {
    Fill(surface, {x, r.top, 1, 1}, c);
    Fill(surface, {x, r.Bottom() - 1, 1, 1}, c);
  }
  for (int y = r.top; y < r.Bottom(); y += 2) {
    Fill(surface, {r.left, y, 1, 1}, c);
    Fill(surface, {r.Right() - 1, y, 1, 1}, c);
  }
}

// Blends text, anti-aliased, onto the surface with its top-left at `at`.
void DrawText(SDL_Surface& surface, DialogFont font, const std::string& text, Point at) {
  if (text.empty()) return;
  const SurfacePtr rendered(font.fonts.RenderUTF8_Blended(&font.font, text.c_str(), kColours.text));
  if (!rendered) return;
  SDL_Rect to{at.x, at.y, rendered->w, rendered->h};
  SDL_BlitSurface(rendered.get(), nullptr, &surface, &to);
}

class Dialog {
 public:
  Dialog(const DialogRequest& request, DialogFont font, const DialogLayout& layout)
      : request_(request), font_(font), layout_(layout) {}

  // False when the window cannot be made; nothing has been shown then.
  bool Open() {
    const bool ownerShown = request_.owner != nullptr && (SDL_GetWindowFlags(request_.owner) & SDL_WINDOW_SHOWN) != 0;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Beside a shown main window the box needs no task-bar button of its own;
    // before the main window it is the only thing the user can find.
    if (ownerShown) flags |= SDL_WINDOW_SKIP_TASKBAR;
    const std::string caption(request_.caption);
    {
      const ScopedHint dialogType(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
      window_.reset(SDL_CreateWindow(caption.c_str(), layout_.position.x, layout_.position.y, layout_.box.width,
                                     layout_.box.height, flags));
    }
    if (!window_) return false;
    // A box that minimises, or grows to the whole screen around its text and
    // button, is no use: its frame offers moving and closing only.
    MarkX11FixedSizeDialog(window_.get());
    if (request_.icon == DialogIcon::Stop) {
      iconPixels_ = PaintStopIcon(layout_.icon.width);
      icon_.reset(SDL_CreateRGBSurfaceWithFormatFrom(iconPixels_.data(), layout_.icon.width, layout_.icon.height, 32,
                                                     layout_.icon.width * 4, SDL_PIXELFORMAT_ARGB8888));
      if (icon_) SDL_SetSurfaceBlendMode(icon_.get(), SDL_BLENDMODE_BLEND);
    }
    if (ownerShown) {
      SDL_SetWindowModalFor(window_.get(), request_.owner);
      MarkX11WindowModal(window_.get());
    }
    Draw();
    SDL_ShowWindow(window_.get());
    // Without a window manager SDL gives a newly shown window the keyboard
    // itself; with one, raising it asks the manager to activate it.
    SDL_RaiseWindow(window_.get());
    Present();
    return true;
  }

  // The nested event loop: runs until the box is closed.
  void Run() {
    const Uint32 self = SDL_GetWindowID(window_.get());
    const Uint32 owner = request_.owner != nullptr ? SDL_GetWindowID(request_.owner) : 0;
    while (!closed_) {
      SDL_Event e;
      if (SDL_WaitEvent(&e) == 0) return;  // the queue is broken; better closed than spinning
      if (request_.endNoticeEvent != 0 && e.type == request_.endNoticeEvent) {
        // The system is ending the program: the box goes as if OK were
        // pressed, and the main loop must still see the notice.
        SDL_PushEvent(&e);
        return;
      }
      if (IsWindowDestroyed(e, window_.get())) {
        // Another program destroyed the box: it counts as answered.
        PrepareToDestroyGoneWindow(window_.get());
        closed_ = true;
        continue;
      }
      if (IsWindowDestroyed(e, request_.owner)) {
        // The main window went the same way: the box goes, and the main
        // loop, which ends the program for it, must still see it.
        SDL_PushEvent(&e);
        return;
      }
      switch (e.type) {
        case SDL_WINDOWEVENT:
          if (e.window.windowID == self) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
          } else if (e.window.windowID == owner && owner != 0 &&
                     (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            // The main window keeps its last picture in its surface; show it
            // again rather than leave it damaged behind the box.
            SDL_UpdateWindowSurface(request_.owner);
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          // The box is modal for the main window, so a key that reaches the
          // program at all is the box's. Right after a display mode switch
          // SDL may for a moment count the main window, or none, as the one
          // with the keyboard, and a Return meant for the box would be lost.
          if (e.key.windowID == self || e.key.windowID == owner || e.key.windowID == 0) OnKey(e.key);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT) OnButton(e.button, e.button.windowID == self);
          // A click on the main window finds the box waiting for an answer:
          // it comes to the front with the keyboard.
          if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == owner && owner != 0) {
            SDL_RaiseWindow(window_.get());
            SDL_SetWindowInputFocus(window_.get());
          }
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.windowID == self) OnMotion(e.motion);
          break;
        default: break;  // the main window's input and everything else: dropped
      }
    }
  }

  Uint32 WindowId() const { return window_ ? SDL_GetWindowID(window_.get()) : 0; }

 private:
  // OK answers to Return, Enter and Esc (default and cancel button) and to
  // Space (the focused button). It acts when the key is let go, and only for
  // a key pressed while the box was up: so the release never reaches the main
  // window once the box is gone, where Esc would end the program.
  void OnKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (sym != SDLK_RETURN && sym != SDLK_KP_ENTER && sym != SDLK_ESCAPE && sym != SDLK_SPACE) return;
    if (key.type == SDL_KEYDOWN) {
      if (key.repeat == 0) heldKeys_.insert(sym);
    } else if (heldKeys_.erase(sym) != 0) {
      closed_ = true;
      return;
    }
    SetPressed(heldKeys_.contains(SDLK_SPACE) || (pointerHeld_ && pointerOnButton_));
  }

  // A click on OK: pressed on the button, released on it.
  void OnButton(const SDL_MouseButtonEvent& button, bool inBox) {
    const bool onButton = inBox && layout_.button.Contains(Point{button.x, button.y});
    if (button.type == SDL_MOUSEBUTTONDOWN) {
      pointerHeld_ = onButton;
      pointerOnButton_ = onButton;
    } else {
      if (pointerHeld_ && onButton) closed_ = true;
      pointerHeld_ = false;
    }
    SetPressed(heldKeys_.contains(SDLK_SPACE) || (pointerHeld_ && pointerOnButton_));
  }

  // While the button is held, it looks pressed only with the pointer on it.
  void OnMotion(const SDL_MouseMotionEvent& motion) {
    if (!pointerHeld_) return;
    pointerOnButton_ = layout_.button.Contains(Point{motion.x, motion.y});
    SetPressed(heldKeys_.contains(SDLK_SPACE) || pointerOnButton_);
  }

  void SetPressed(bool pressed) {
    if (pressed == pressed_ || closed_) return;
    pressed_ = pressed;
    Draw();
    Present();
  }

  void Draw() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) return;
    Fill(*surface, {0, 0, layout_.box.width, layout_.box.height}, kColours.background);
    if (icon_) {
      SDL_Rect to{layout_.icon.left, layout_.icon.top, layout_.icon.width, layout_.icon.height};
      SDL_BlitSurface(icon_.get(), nullptr, surface, &to);
    }
    const int lineHeight = font_.fonts.FontLineSkip(&font_.font);
    for (std::size_t i = 0; i < layout_.lines.size(); ++i) {
      DrawText(*surface, font_, layout_.lines[i],
               {layout_.text.left, layout_.text.top + static_cast<int>(i) * lineHeight});
    }

    // The default button: a dark outer frame, its edge, its face and the
    // dotted focus mark; pressed, the face darkens and the label moves down
    // and right by a pixel.
    const Rect& b = layout_.button;
    Fill(*surface, b, kColours.defaultFrame);
    Fill(*surface, Inset(b, 1), kColours.buttonEdge);
    Fill(*surface, Inset(b, 2), pressed_ ? kColours.buttonFacePressed : kColours.buttonFace);
    DottedFrame(*surface, Inset(b, 4), kColours.focusDots);
    const FontMeasure measure(font_);
    const int shift = pressed_ ? 1 : 0;
    DrawText(*surface, font_, "OK",
             {b.left + (b.width - measure.Width("OK")) / 2 + shift,
              b.top + (b.height - font_.fonts.FontHeight(&font_.font)) / 2 + shift});
  }

  void Present() { SDL_UpdateWindowSurface(window_.get()); }

  const DialogRequest& request_;
  DialogFont font_;
  const DialogLayout& layout_;
  std::vector<std::uint32_t> iconPixels_;  // the icon surface's pixels
  SurfacePtr icon_;
  WindowPtr window_;
  std::set<SDL_Keycode> heldKeys_;
  bool pointerHeld_ = false, pointerOnButton_ = false, pressed_ = false, closed_ = false;
};

// The default arrow while the box is up; the shape in force before comes
// back afterwards. Whether the pointer is drawn at all is left as it was.
class DefaultPointer {
 public:
  DefaultPointer() : previous_(SDL_GetCursor()) { SDL_SetCursor(SDL_GetDefaultCursor()); }
  ~DefaultPointer() { SDL_SetCursor(previous_); }
  DefaultPointer(const DefaultPointer&) = delete;
  DefaultPointer& operator=(const DefaultPointer&) = delete;

 private:
  SDL_Cursor* previous_;
};

// The window an event is addressed to, or 0 for events that have none.
Uint32 WindowOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

// Drops what is still queued for the box's window once it is gone, so that a
// late close request of the box is never taken for one of the main window.
void DropEventsFor(Uint32 window) {
  SDL_PumpEvents();
  SDL_FilterEvents([](void* id, SDL_Event* e) -> int { return WindowOf(*e) != *static_cast<Uint32*>(id) ? 1 : 0; },
                   &window);
}

// The box with our own drawing; false when the font or the window cannot be
// had, before anything was shown.
bool RunOwnDialog(const DialogRequest& request) {
  const FontStack* fonts = LoadedFontStack();
  if (fonts == nullptr) return false;
  const TtfSession ttf(*fonts);
  if (!ttf.Ready()) return false;
  const std::optional<FontFile> file = FindSansSerif(*fonts);
  if (!file) return false;
  const unsigned dpi = static_cast<unsigned>(std::max(request.pixelsPerInch, 1));
  const FontPtr font(fonts->OpenFontIndexDPI(file->path.c_str(), kFontPoints, file->index, dpi, dpi), {fonts});
  if (!font) return false;
  const DialogFont dialogFont{*fonts, *font};

  const FontMeasure measure(dialogFont);
  DialogLayout layout = LayOutDialog(request.text, measure, request.screen,
                                     DialogMetrics::ForResolution(request.pixelsPerInch, request.icon));
  layout.position = {request.origin.x + layout.position.x, request.origin.y + layout.position.y};
  const bool ownerHadKeyboard = request.owner != nullptr && SDL_GetKeyboardFocus() == request.owner;
  Uint32 dialogId = 0;
  {
    const DefaultPointer pointer;
    Dialog dialog(request, dialogFont, layout);
    if (!dialog.Open()) return false;
    dialogId = dialog.WindowId();
    dialog.Run();
  }
  DropEventsFor(dialogId);
  if (ownerHadKeyboard) {
    SDL_RaiseWindow(request.owner);
    SDL_SetWindowInputFocus(request.owner);
  }
  return true;
}

// SDL's own message box, with the text broken as ours would be; it cannot
// wrap on its own and would grow wider than the screen.
bool RunSdlMessageBox(const DialogRequest& request) {
  const DialogLayout layout = LayOutDialog(request.text, AverageCharMeasure(), request.screen,
                                           DialogMetrics::ForResolution(96, DialogIcon::None));
  std::string text;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) text += (i == 0 ? "" : "\n") + layout.lines[i];
  const std::string caption(request.caption);
  const SDL_MessageBoxButtonData ok = {
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
  const SDL_MessageBoxData data = {request.icon == DialogIcon::Stop ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                   nullptr,
                                   caption.c_str(),
                                   text.c_str(),
                                   1,
                                   &ok,
                                   &kFallbackColours};
  int pressed = 0;
  return SDL_ShowMessageBox(&data, &pressed) == 0;
}

}  // namespace

void RunDialog(const DialogRequest& request) {
  // Without any box the message has still reached the user: the application
  // writes every message on stderr as well.
  if (!RunOwnDialog(request)) RunSdlMessageBox(request);
}

}  // namespace ui
