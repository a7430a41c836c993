// The main screen: the menu of eight songs over a background picture, the
// help and quit buttons, the credits and title pictures, and the intro timer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "display/direct_draw.h"
#include "playback/playback.h"
#include "shell/shell.h"
#include "ui/application.h"
#include "ui/form.h"

namespace ombrel {

// How the screen shows at first: full screen, or (asked for on the command
// line) in a window on the desktop, from which Alt+Enter takes full screen.
enum class FirstShowing : std::uint8_t { FullScreen, InWindow };

class TOmbrelForm : public ui::Form {
 public:
  // Builds the screen from the element table, binds every handler by name and
  // starts the intro timer. The create handler runs afterwards, called by the
  // application. Full screen is entered through `display`.
  TOmbrelForm(ui::Application& app, Shell& shell, Playback& playback, DisplayLibrary& display,
              FirstShowing first = FirstShowing::FullScreen);

  // One member per element, in declaration order.
  ui::Element* PanelPoz = nullptr;
  ui::Element* Logo = nullptr;
  ui::Timer* IntroTimer = nullptr;
  ui::Element* ImagePozadi = nullptr;
  ui::Element* Alabaster1 = nullptr;
  ui::Element* BrainStorming1 = nullptr;
  ui::Element* DancingRainbow1 = nullptr;
  ui::Element* FuzzyBeatles1 = nullptr;
  ui::Element* IntroToOmbrel1 = nullptr;
  ui::Element* SweetHarmony1 = nullptr;
  ui::Element* YeahOmbrel1 = nullptr;
  ui::Element* YellowButtonTo1 = nullptr;
  ui::Element* Help1 = nullptr;
  ui::Element* Quit1 = nullptr;
  ui::Element* Help2 = nullptr;
  ui::Element* Quit2 = nullptr;
  ui::Element* BrainStorming2 = nullptr;
  ui::Element* DancingRainbow2 = nullptr;
  ui::Element* FuzzyBeatles2 = nullptr;
  ui::Element* IntroToOmbrel2 = nullptr;
  ui::Element* SweetHarmony2 = nullptr;
  ui::Element* YeahOmbrel2 = nullptr;
  ui::Element* YellowButtonTo2 = nullptr;
  ui::Element* Alabaster2 = nullptr;
  ui::Element* Credits = nullptr;

  // Full screen: the DirectDraw object while full screen is in force or being
  // set up, and the two surfaces it owns. Only the object is ever tested.
  std::unique_ptr<TDirectDraw> DirectDrawObject;
  TDirectDrawSurface* PrimarySurface = nullptr;
  TDirectDrawSurface* BackSurface = nullptr;

  // The intro's count of handled ticks: 0 before the first, 9 from the menu on.
  std::uint8_t IntroTick = 0;

  // The handlers, bound by name to the events of the screen and its elements.
  void FormKeyDown(ui::Form& sender, ui::VirtualKey& key, ui::ShiftState shift);
  void FormDestroy(ui::Form& sender);
  void FormShow(ui::Form& sender);
  void FormClose(ui::Form& sender, ui::CloseAction& action);
  void FormKeyUp(ui::Form& sender, ui::VirtualKey& key, ui::ShiftState shift);
  void FormCreate(ui::Form& sender);
  void ImagePozadiMouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void Alabaster1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void BrainStorming1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void DancingRainbow1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void FuzzyBeatles1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void IntroToOmbrel1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void SweetHarmony1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void YeahOmbrel1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void YellowButtonTo1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void Alabaster2Click(ui::Element& sender);
  void BrainStorming2Click(ui::Element& sender);
  void DancingRainbow2Click(ui::Element& sender);
  void FuzzyBeatles2Click(ui::Element& sender);
  void IntroToOmbrel2Click(ui::Element& sender);
  void SweetHarmony2Click(ui::Element& sender);
  void YeahOmbrel2Click(ui::Element& sender);
  void YellowButtonTo2Click(ui::Element& sender);
  void IntroTimerTimer(ui::Timer& sender);
  void Help1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void Quit1MouseMove(ui::Element& sender, const ui::MouseMoveArgs& args);
  void Quit2Click(ui::Element& sender);
  void Help2Click(ui::Element& sender);
  void CreditsClick(ui::Element& sender);
  // Alt+Enter: from full screen to a window on the desktop, and back.
  void FormSwitchFullScreen(ui::Form& sender);

  // Takes the display at 640 x 480 for the screen's window; on a failure the
  // user is told, the display is given back, and the failure passes on.
  void StartFullScreen();
  // Gives the display back in the desktop's own mode; nothing when full
  // screen was never entered.
  void EndFullScreen();
  // Gives the desktop its own mode back for a window on it, keeping the
  // display for the way back; and takes full screen again from there.
  void LeaveFullScreen();
  void ReturnToFullScreen();

 private:
  void BuildElements();
  void BindLifecycle();
  // Starts the song of the menu entry whose highlight picture is `highlight`.
  void StartSongOf(std::string_view highlight);
  // Shows `lit` and hides every other highlight picture; null hides all. Each
  // of the ten is written once, and a write that changes nothing costs nothing.
  void Light(const ui::Element* lit);

  Shell& shell_;
  Playback& playback_;
  DisplayLibrary& display_;
  FirstShowing first_;
  std::vector<std::unique_ptr<ui::PictureFile>> pictures_;
  std::vector<ui::Element*> highlights_;  // the ten highlight pictures
  std::optional<ui::CursorShape> menuCursor_;
};

// The start-up refusals and what they say.
inline constexpr int kMaxPixelsPerInch = 100;
inline constexpr std::string_view kWrongResolutionMessage = "Nesprávné dpi. Doporučeno je dpi 96 (malé fonty).";
inline constexpr std::string_view kSongsMissingMessage = "Songy nebyly nalezeny!";

// The slot of the screen's pointer table that holds the menu pointer, and the
// pointer resource it shows.
inline constexpr int kMenuCursorSlot = 11;
inline constexpr std::string_view kMenuCursorResource = "kurzor2";

// The intro's steps, by the number of the tick that takes them.
inline constexpr std::uint8_t kIntroSongTick = 2;
inline constexpr std::uint8_t kTitlePictureShownTick = 3;
inline constexpr std::uint8_t kTitlePictureHiddenTick = 7;
inline constexpr std::uint8_t kMenuTick = 9;

// The main screen's settings: borderless, 674 x 518, black, its caption and
// design position, and the program icon.
ui::FormSettings MainScreenSettings();

}  // namespace ombrel
