#include "screen/ombrel_form.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "display/full_screen.h"
#include "playback/song_files.h"
#include "screen/element_table.h"
#include "screen/resources.h"
#include "ui/resource_formats.h"

namespace ombrel {
namespace {

using MoveHandler = void (TOmbrelForm::*)(ui::Element&, const ui::MouseMoveArgs&);
using ClickHandler = void (TOmbrelForm::*)(ui::Element&);

template <class Handler>
struct Binding {
  std::string_view name;
  Handler handler;
};

// Handler names as the element table gives them, and the methods they bind.
constexpr Binding<MoveHandler> kMoveHandlers[] = {
    {"ImagePozadiMouseMove", &TOmbrelForm::ImagePozadiMouseMove},
    {"Alabaster1MouseMove", &TOmbrelForm::Alabaster1MouseMove},
    {"BrainStorming1MouseMove", &TOmbrelForm::BrainStorming1MouseMove},
    {"DancingRainbow1MouseMove", &TOmbrelForm::DancingRainbow1MouseMove},
    {"FuzzyBeatles1MouseMove", &TOmbrelForm::FuzzyBeatles1MouseMove},
    {"IntroToOmbrel1MouseMove", &TOmbrelForm::IntroToOmbrel1MouseMove},
    {"SweetHarmony1MouseMove", &TOmbrelForm::SweetHarmony1MouseMove},
    {"YeahOmbrel1MouseMove", &TOmbrelForm::YeahOmbrel1MouseMove},
    {"YellowButtonTo1MouseMove", &TOmbrelForm::YellowButtonTo1MouseMove},
    {"Help1MouseMove", &TOmbrelForm::Help1MouseMove},
    {"Quit1MouseMove", &TOmbrelForm::Quit1MouseMove},
};

constexpr Binding<ClickHandler> kClickHandlers[] = {
    {"Alabaster2Click", &TOmbrelForm::Alabaster2Click},
    {"BrainStorming2Click", &TOmbrelForm::BrainStorming2Click},
    {"DancingRainbow2Click", &TOmbrelForm::DancingRainbow2Click},
    {"FuzzyBeatles2Click", &TOmbrelForm::FuzzyBeatles2Click},
    {"IntroToOmbrel2Click", &TOmbrelForm::IntroToOmbrel2Click},
    {"SweetHarmony2Click", &TOmbrelForm::SweetHarmony2Click},
    {"YeahOmbrel2Click", &TOmbrelForm::YeahOmbrel2Click},
    {"YellowButtonTo2Click", &TOmbrelForm::YellowButtonTo2Click},
    {"Help2Click", &TOmbrelForm::Help2Click},
    {"Quit2Click", &TOmbrelForm::Quit2Click},
    {"CreditsClick", &TOmbrelForm::CreditsClick},
};

// Each element's member, by the element's name.
constexpr std::pair<std::string_view, ui::Element * TOmbrelForm::*> kMembers[] = {
    {"PanelPoz", &TOmbrelForm::PanelPoz},
    {"Logo", &TOmbrelForm::Logo},
    {"ImagePozadi", &TOmbrelForm::ImagePozadi},
    {"Alabaster1", &TOmbrelForm::Alabaster1},
    {"BrainStorming1", &TOmbrelForm::BrainStorming1},
    {"DancingRainbow1", &TOmbrelForm::DancingRainbow1},
    {"FuzzyBeatles1", &TOmbrelForm::FuzzyBeatles1},
    {"IntroToOmbrel1", &TOmbrelForm::IntroToOmbrel1},
    {"SweetHarmony1", &TOmbrelForm::SweetHarmony1},
    {"YeahOmbrel1", &TOmbrelForm::YeahOmbrel1},
    {"YellowButtonTo1", &TOmbrelForm::YellowButtonTo1},
    {"Help1", &TOmbrelForm::Help1},
    {"Quit1", &TOmbrelForm::Quit1},
    {"Help2", &TOmbrelForm::Help2},
    {"Quit2", &TOmbrelForm::Quit2},
    {"BrainStorming2", &TOmbrelForm::BrainStorming2},
    {"DancingRainbow2", &TOmbrelForm::DancingRainbow2},
    {"FuzzyBeatles2", &TOmbrelForm::FuzzyBeatles2},
    {"IntroToOmbrel2", &TOmbrelForm::IntroToOmbrel2},
    {"SweetHarmony2", &TOmbrelForm::SweetHarmony2},
    {"YeahOmbrel2", &TOmbrelForm::YeahOmbrel2},
    {"YellowButtonTo2", &TOmbrelForm::YellowButtonTo2},
    {"Alabaster2", &TOmbrelForm::Alabaster2},
    {"Credits", &TOmbrelForm::Credits},
};

template <class Handler, std::size_t N>
constexpr bool Binds(const Binding<Handler> (&table)[N], std::string_view name) {
  for (const auto& b : table)
    if (b.name == name) return true;
  return false;
}

constexpr bool EveryHandlerNameIsBound() {
  for (const ElementRow& row : kElementTable) {
    if (!row.onMouseMove.empty() && !Binds(kMoveHandlers, row.onMouseMove)) return false;
    if (!row.onClick.empty() && !Binds(kClickHandlers, row.onClick)) return false;
  }
  return true;
}
static_assert(EveryHandlerNameIsBound(), "every handler name in the element table must have its method above");

constexpr bool EveryElementHasItsMember() {
  for (const auto& [name, member] : kMembers)
    if (!IsElementName(name)) return false;
  for (const ElementRow& row : kElementTable) {
    int members = 0;
    for (const auto& [name, member] : kMembers) members += name == row.name ? 1 : 0;
    if (members != 1) return false;
  }
  return true;
}
static_assert(EveryElementHasItsMember(), "every element has exactly one member, named as the element is");

template <class Handler, std::size_t N>
Handler Lookup(const Binding<Handler> (&table)[N], std::string_view name) {
  for (const auto& b : table)
    if (b.name == name) return b.handler;
  // Every name in the element table is checked against the bindings when the
  // program is compiled, so this is never reached.
  throw std::logic_error("The main screen has no handler named " + std::string(name) + ".");
}

const EmbeddedResource& RequireResource(std::string_view name) {
  const EmbeddedResource* r = FindResource(name);
  if (r == nullptr) throw std::logic_error("The program carries no resource named " + std::string(name) + ".");
  return *r;
}

const ui::IconImage& ProgramIcon() {
  static const ui::IconImage icon = ui::ReadIco(RequireResource("MAINICON").Bytes());
  return icon;
}

}  // namespace

ui::FormSettings MainScreenSettings() {
  ui::FormSettings s;
  s.caption = "Ombrel \u00B499";  // the acute accent, not an apostrophe: it is window text only
  s.clientSize = {674, 518};
  s.designPosition = {98, 28};
  s.colour = 0;  // black
  s.icon = &ProgramIcon();
  return s;
}

TOmbrelForm::TOmbrelForm(ui::Application& app, Shell& shell, Playback& playback, DisplayLibrary& display,
                         FirstShowing first)
    : ui::Form(app, MainScreenSettings()), shell_(shell), playback_(playback), display_(display), first_(first) {
  BuildElements();
  BindLifecycle();
}

void TOmbrelForm::BuildElements() {
  for (const ElementRow& row : kElementTable) {
    const ui::PictureFile* picture = nullptr;
    if (!row.picture.empty()) {
      pictures_.push_back(std::make_unique<ui::PictureFile>(RequireResource(row.picture).Bytes()));
      picture = pictures_.back().get();
    }
    ui::Element* parent = row.parent.empty() ? nullptr : FindElement(row.parent);
    ui::Element& e = AddElement(parent, std::string(row.name), KindOf(row.role), row.rect,
                                row.visibleAtStart ? ui::Visibility::Visible : ui::Visibility::Hidden);
    e.SetPicture(picture);
    if (!row.onMouseMove.empty()) {
      e.OnMouseMove = [this, h = Lookup(kMoveHandlers, row.onMouseMove)](ui::Element& s, const ui::MouseMoveArgs& a) {
        (this->*h)(s, a);
      };
    }
    if (!row.onClick.empty()) {
      e.OnClick = [this, h = Lookup(kClickHandlers, row.onClick)](ui::Element& s) { (this->*h)(s); };
    }
  }
  for (const auto& [name, member] : kMembers) this->*member = FindElement(name);
  for (const ElementRow& row : kElementTable)
    if (row.role == Role::Highlight) highlights_.push_back(FindElement(row.name));

  IntroTimer = &AddTimer(std::string(kIntroTimer.name), kIntroTimer.interval,
                         kIntroTimer.enabledAtStart ? ui::TimerStart::Enabled : ui::TimerStart::Disabled);
  IntroTimer->OnTimer = [this](ui::Timer& s) { IntroTimerTimer(s); };
}

void TOmbrelForm::BindLifecycle() {
  OnCreate = [this](ui::Form& s) { FormCreate(s); };
  OnShow = [this](ui::Form& s) { FormShow(s); };
  OnClose = [this](ui::Form& s, ui::CloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](ui::Form& s) { FormDestroy(s); };
  OnKeyDown = [this](ui::Form& s, ui::VirtualKey& k, ui::ShiftState m) { FormKeyDown(s, k, m); };
  OnKeyUp = [this](ui::Form& s, ui::VirtualKey& k, ui::ShiftState m) { FormKeyUp(s, k, m); };
  OnSwitchFullScreen = [this](ui::Form& s) { FormSwitchFullScreen(s); };
}

void TOmbrelForm::StartSongOf(std::string_view highlight) {
  playback_.StartSong(SongTitled(TitleLitBy(highlight).song).path);
}

// The start-up checks, in this order; a refusal ends the program with its
// message, before anything of the menu has been shown.
void TOmbrelForm::FormCreate(ui::Form&) {
  if (App().PixelsPerInch() > kMaxPixelsPerInch) {
    shell_.ShowMessageDialog(kWrongResolutionMessage);
    shell_.OrderlyStop();
  }
  // The song table lists the files in the order they are looked for; only
  // the first missing one matters. The line on stderr says where they were
  // looked for, which the program's own folder need not be.
  for (const SongFile& row : kSongTable) {
    if (!SongFilePresent(row.path)) {
      shell_.ShowMessageDialog(kSongsMissingMessage, "looked for in " + FolderLookedIn(row.path).string());
      shell_.OrderlyStop();
    }
  }
  playback_.StartModulePlayer();

  // The menu pointer over every window of the program. Without its shape the
  // slot stays empty and the default arrow shows.
  if (const EmbeddedResource* shape = FindResource(kMenuCursorResource)) menuCursor_ = ui::ReadCur(shape->Bytes());
  App().SetCursorSlot(kMenuCursorSlot, menuCursor_ ? &*menuCursor_ : nullptr);
  App().SetScreenCursor(kMenuCursorSlot);

  // The intro begins on a black screen without a pointer.
  PanelPoz->SetVisible(false);
  App().ShowCursor(false);
  IntroTick = 0;
  IntroTimer->SetEnabled(true);
}

// The intro, one step per handled tick: ticks that came late, or several of
// them at once, move it on by one, so no step is ever skipped.
void TOmbrelForm::IntroTimerTimer(ui::Timer&) {
  ++IntroTick;
  if (IntroTick == kIntroSongTick) playback_.StartSong(kSongTable[kIntroSongRow].path);
  if (IntroTick == kTitlePictureShownTick) Logo->SetVisible(true);
  if (IntroTick == kTitlePictureHiddenTick) Logo->SetVisible(false);
  if (IntroTick == kMenuTick) {
    IntroTimer->SetEnabled(false);
    PanelPoz->SetVisible(true);
    App().ShowCursor(true);
  }
}

void TOmbrelForm::Light(const ui::Element* lit) {
  for (ui::Element* picture : highlights_) picture->SetVisible(picture == lit);
}

// Pointing at a title, help or quit lights it; pointing anywhere else in the
// menu (the background, the panel, the credits) unlights everything.
void TOmbrelForm::ImagePozadiMouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(nullptr); }
void TOmbrelForm::Alabaster1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(Alabaster2); }
void TOmbrelForm::BrainStorming1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(BrainStorming2); }
void TOmbrelForm::DancingRainbow1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(DancingRainbow2); }
void TOmbrelForm::FuzzyBeatles1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(FuzzyBeatles2); }
void TOmbrelForm::IntroToOmbrel1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(IntroToOmbrel2); }
void TOmbrelForm::SweetHarmony1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(SweetHarmony2); }
void TOmbrelForm::YeahOmbrel1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(YeahOmbrel2); }
void TOmbrelForm::YellowButtonTo1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(YellowButtonTo2); }
void TOmbrelForm::Help1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(Help2); }
void TOmbrelForm::Quit1MouseMove(ui::Element&, const ui::MouseMoveArgs&) { Light(Quit2); }

// The credits: the question mark shows and hides them, a click on them or
// Esc hides them, and while they are shown the quit button and Esc only hide
// them. F10 ends the program in any case; modifier keys change nothing.
void TOmbrelForm::Help2Click(ui::Element&) { Credits->SetVisible(!Credits->Visible()); }

void TOmbrelForm::CreditsClick(ui::Element&) { Credits->SetVisible(false); }

void TOmbrelForm::Quit2Click(ui::Element&) {
  if (Credits->Visible()) {
    Credits->SetVisible(false);
  } else {
    Close();
  }
}

void TOmbrelForm::FormKeyDown(ui::Form&, ui::VirtualKey& key, ui::ShiftState) {
  if (key == ui::kVkF10) Close();
}

void TOmbrelForm::FormKeyUp(ui::Form&, ui::VirtualKey& key, ui::ShiftState) {
  if (key != ui::kVkEscape) return;
  if (Credits->Visible()) {
    Credits->SetVisible(false);
  } else {
    Close();
  }
}

// Closing: the program leaves the screen first, then the music stops; the
// close goes on (the action stays as it came) and the program ends.
void TOmbrelForm::FormClose(ui::Form&, ui::CloseAction&) {
  App().Minimize();
  Minimize();
  if (!playback_.Player().MIDASclose()) playback_.ReportAudioFailure();
}

// The first showing takes the display before the window is visible, so the
// shell's placement that follows reads the 640 x 480 screen and puts the
// window at its corner. A later showing finds full screen already in force.
// Asked to start in a window, the first showing puts it in the desktop's
// frame instead, and the display is taken only when the user asks.
void TOmbrelForm::FormShow(ui::Form&) {
  if (first_ == FirstShowing::InWindow) {
    first_ = FirstShowing::FullScreen;
    SetDesktopFrame(ui::Size{kFullScreenWidth, kFullScreenHeight});
    return;
  }
  if (DirectDrawObject == nullptr && !DesktopFrame()) StartFullScreen();
}

// Every way out destroys the screen, so the desktop's mode comes back on each.
void TOmbrelForm::FormDestroy(ui::Form&) { EndFullScreen(); }

// To a window: the desktop's mode back first, then the window in the
// desktop's frame, the picture scaled to its size. Back: the frame off first,
// then the display taken again (or for the first time, after a start in a
// window or a full screen that failed) and the window placed on it. When full
// screen cannot be had the user has been told, and the window stays.
void TOmbrelForm::FormSwitchFullScreen(ui::Form&) {
  if (!DesktopFrame()) {
    LeaveFullScreen();
    SetDesktopFrame(ui::Size{kFullScreenWidth, kFullScreenHeight});
    return;
  }
  SetDesktopFrame(std::nullopt);
  try {
    if (DirectDrawObject == nullptr) {
      StartFullScreen();
    } else {
      ReturnToFullScreen();
    }
  } catch (const std::exception&) {
    SetDesktopFrame(ui::Size{kFullScreenWidth, kFullScreenHeight});
    throw;
  }
  App().PlaceAgain(*this);
}

void TOmbrelForm::StartFullScreen() {
  ombrel::StartFullScreen({DirectDrawObject, PrimarySurface, BackSurface}, display_,
                          App().GetPlatform().NativeWindowId(), shell_);
}

void TOmbrelForm::EndFullScreen() { ombrel::EndFullScreen({DirectDrawObject, PrimarySurface, BackSurface}); }

void TOmbrelForm::LeaveFullScreen() {
  ombrel::LeaveFullScreen({DirectDrawObject, PrimarySurface, BackSurface}, App().GetPlatform().NativeWindowId());
}

void TOmbrelForm::ReturnToFullScreen() {
  ombrel::ReturnToFullScreen({DirectDrawObject, PrimarySurface, BackSurface}, App().GetPlatform().NativeWindowId(),
                             shell_);
}

// A click on a lit song title plays that song, looping, in place of whatever
// played before.
void TOmbrelForm::Alabaster2Click(ui::Element&) { StartSongOf("Alabaster2"); }
void TOmbrelForm::BrainStorming2Click(ui::Element&) { StartSongOf("BrainStorming2"); }
void TOmbrelForm::DancingRainbow2Click(ui::Element&) { StartSongOf("DancingRainbow2"); }
void TOmbrelForm::FuzzyBeatles2Click(ui::Element&) { StartSongOf("FuzzyBeatles2"); }
void TOmbrelForm::IntroToOmbrel2Click(ui::Element&) { StartSongOf("IntroToOmbrel2"); }
void TOmbrelForm::SweetHarmony2Click(ui::Element&) { StartSongOf("SweetHarmony2"); }
void TOmbrelForm::YeahOmbrel2Click(ui::Element&) { StartSongOf("YeahOmbrel2"); }
void TOmbrelForm::YellowButtonTo2Click(ui::Element&) { StartSongOf("YellowButtonTo2"); }

}  // namespace ombrel
