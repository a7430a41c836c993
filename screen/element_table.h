// The main screen as data: every element with its kind, parent, rectangle,
// default visibility, picture and bound handlers, in building order. Within
// one parent an element lies above those listed before it; a panel lies above
// every picture element of its parent.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "playback/song_table.h"
#include "ui/element.h"
#include "ui/geometry.h"

namespace ombrel {

enum class Role : std::uint8_t { TitlePicture, Panel, Background, HotZone, Highlight, CreditsPicture };

struct ElementRow {
  std::string_view name;
  std::string_view parent;  // empty: the main screen itself
  Role role;
  ui::Rect rect;  // left, top, width, height in the parent's coordinates
  bool visibleAtStart;
  std::string_view picture;      // embedded resource name; empty: no picture
  std::string_view onMouseMove;  // handler names; empty: none bound
  std::string_view onClick;
};

constexpr ui::ElementKind KindOf(Role role) {
  return role == Role::Panel ? ui::ElementKind::Panel : ui::ElementKind::Picture;
}

// clang-format off
inline constexpr std::array<ElementRow, 24> kElementTable = {{
  // name               parent      role                  rectangle              visible picture            OnMouseMove                 OnClick
  {"Logo",              "",         Role::TitlePicture,   {  0,   0, 674, 518}, false, "Logo",             "",                         ""},
  {"PanelPoz",          "",         Role::Panel,          {  0,   0, 674, 518}, true,  "",                 "ImagePozadiMouseMove",     ""},
  {"ImagePozadi",       "PanelPoz", Role::Background,     {  0,   0, 674, 518}, true,  "ImagePozadi",      "ImagePozadiMouseMove",     ""},
  {"Alabaster1",        "PanelPoz", Role::HotZone,        {184, 112, 289,  33}, true,  "",                 "Alabaster1MouseMove",      ""},
  {"BrainStorming1",    "PanelPoz", Role::HotZone,        {192, 144, 257,  33}, true,  "",                 "BrainStorming1MouseMove",  ""},
  {"DancingRainbow1",   "PanelPoz", Role::HotZone,        {160, 176, 337,  41}, true,  "",                 "DancingRainbow1MouseMove", ""},
  {"FuzzyBeatles1",     "PanelPoz", Role::HotZone,        {200, 216, 257,  33}, true,  "",                 "FuzzyBeatles1MouseMove",   ""},
  {"IntroToOmbrel1",    "PanelPoz", Role::HotZone,        {168, 248, 305,  41}, true,  "",                 "IntroToOmbrel1MouseMove",  ""},
  {"SweetHarmony1",     "PanelPoz", Role::HotZone,        {176, 288, 297,  33}, true,  "",                 "SweetHarmony1MouseMove",   ""},
  {"YeahOmbrel1",       "PanelPoz", Role::HotZone,        {200, 320, 241,  41}, true,  "",                 "YeahOmbrel1MouseMove",     ""},
  {"YellowButtonTo1",   "PanelPoz", Role::HotZone,        {144, 360, 353,  41}, true,  "",                 "YellowButtonTo1MouseMove", ""},
  {"Help1",             "PanelPoz", Role::HotZone,        {  0, 416,  57,  65}, true,  "",                 "Help1MouseMove",           ""},
  {"Quit1",             "PanelPoz", Role::HotZone,        {576, 424,  65,  57}, true,  "",                 "Quit1MouseMove",           ""},
  {"Help2",             "PanelPoz", Role::Highlight,      { 11, 424,  45,  41}, false, "Help2",            "",                         "Help2Click"},
  {"Quit2",             "PanelPoz", Role::Highlight,      {580, 430,  43,  38}, false, "Quit2",            "",                         "Quit2Click"},
  {"BrainStorming2",    "PanelPoz", Role::Highlight,      {193, 148, 254,  37}, false, "BrainStorming2",   "",                         "BrainStorming2Click"},
  {"DancingRainbow2",   "PanelPoz", Role::Highlight,      {172, 186, 294,  35}, false, "DancingRainbow2",  "",                         "DancingRainbow2Click"},
  {"FuzzyBeatles2",     "PanelPoz", Role::Highlight,      {193, 222, 258,  36}, false, "FuzzyBeatles2",    "",                         "FuzzyBeatles2Click"},
  {"IntroToOmbrel2",    "PanelPoz", Role::Highlight,      {175, 258, 293,  33}, false, "IntroToOmbrel2",   "",                         "IntroToOmbrel2Click"},
  {"SweetHarmony2",     "PanelPoz", Role::Highlight,      {182, 293, 276,  37}, false, "SweetHarmony2",    "",                         "SweetHarmony2Click"},
  {"YeahOmbrel2",       "PanelPoz", Role::Highlight,      {204, 329, 233,  34}, false, "YeahOmbrel2",      "",                         "YeahOmbrel2Click"},
  {"YellowButtonTo2",   "PanelPoz", Role::Highlight,      {150, 365, 338,  37}, false, "YellowButtonTo2",  "",                         "YellowButtonTo2Click"},
  {"Alabaster2",        "PanelPoz", Role::Highlight,      {181, 112, 279,  35}, true,  "Alabaster2",       "",                         "Alabaster2Click"},
  {"Credits",           "PanelPoz", Role::CreditsPicture, { 97,   0, 441, 409}, false, "Credits",          "ImagePozadiMouseMove",     "CreditsClick"},
}};
// clang-format on

// The song titles on the menu: pointing at the hot zone lights the highlight
// picture, and a click on the lit picture runs the click handler, which plays
// the song. In the order of the song table.
struct TitleRow {
  std::string_view hotZone;
  std::string_view highlight;
  std::string_view clickHandler;
  std::string_view song;  // its title in the song table
};

// clang-format off
inline constexpr std::array<TitleRow, 8> kTitleTable = {{
  // hot zone            highlight           OnClick of the highlight   song
  {"Alabaster1",        "Alabaster2",        "Alabaster2Click",         "Alabaster"},
  {"BrainStorming1",    "BrainStorming2",    "BrainStorming2Click",     "Brain Storming"},
  {"DancingRainbow1",   "DancingRainbow2",   "DancingRainbow2Click",    "Dancing Rainbow"},
  {"FuzzyBeatles1",     "FuzzyBeatles2",     "FuzzyBeatles2Click",      "Fuzzy Beatles"},
  {"IntroToOmbrel1",    "IntroToOmbrel2",    "IntroToOmbrel2Click",     "Intro to Ombrel"},
  {"SweetHarmony1",     "SweetHarmony2",     "SweetHarmony2Click",      "Sweet Harmony"},
  {"YeahOmbrel1",       "YeahOmbrel2",       "YeahOmbrel2Click",        "Yeah Ombrel"},
  {"YellowButtonTo1",   "YellowButtonTo2",   "YellowButtonTo2Click",    "Yellow Button To..."},
}};
// clang-format on

// True when the element table has an element of this name. The checks below
// compare names and never pointers into the table, which GCC cannot evaluate
// at compile time in a sanitizer build.
constexpr bool IsElementName(std::string_view name) {
  for (const ElementRow& row : kElementTable) {
    if (row.name == name) return true;
  }
  return false;
}

// The tables are checked when the program is compiled: a misspelt name fails
// the build instead of the start of the menu.
constexpr bool EveryParentIsListedBeforeItsChildren() {
  for (std::size_t i = 0; i < kElementTable.size(); ++i) {
    if (kElementTable[i].parent.empty()) continue;
    bool found = false;
    for (std::size_t j = 0; j < i; ++j) found = found || kElementTable[j].name == kElementTable[i].parent;
    if (!found) return false;
  }
  return true;
}
static_assert(EveryParentIsListedBeforeItsChildren(), "an element's parent must be an element listed before it");

constexpr bool EveryTitleIsBound() {
  for (const TitleRow& title : kTitleTable) {
    bool zone = false, lit = false;
    for (const ElementRow& row : kElementTable) {
      zone = zone || (row.name == title.hotZone && row.role == Role::HotZone);
      lit = lit || (row.name == title.highlight && row.role == Role::Highlight && row.onClick == title.clickHandler);
    }
    if (!zone || !lit) return false;
    if (!IsSongTitle(title.song)) return false;
  }
  return true;
}
static_assert(EveryTitleIsBound(),
              "every title's hot zone and highlight must be elements of those roles, the click handler the "
              "highlight's own, and the song a title of the song table");

// The row of the title whose highlight picture is `highlight`. Only the click
// handlers of the title table call it, with names checked above.
constexpr const TitleRow& TitleLitBy(std::string_view highlight) {
  for (const TitleRow& title : kTitleTable) {
    if (title.highlight == highlight) return title;
  }
  throw std::logic_error("No song title is lit by the picture " + std::string(highlight) + ".");
}

// The intro's one-second tick.
struct TimerRow {
  std::string_view name;
  std::chrono::milliseconds interval;
  bool enabledAtStart;
  std::string_view onTimer;
};
inline constexpr TimerRow kIntroTimer = {"IntroTimer", std::chrono::milliseconds(1000), true, "IntroTimerTimer"};

}  // namespace ombrel
