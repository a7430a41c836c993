// Where the artwork goes on the 640x480 menu and what it says: the element
// rectangles the pictures are cut for, and the eight display titles. The
// generator and the asset tests read this one table.
#pragma once

#include <array>
#include <string_view>

namespace artgen {

// A half-open pixel rectangle: left <= x < left + width, top <= y < top + height.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  constexpr int Right() const { return left + width; }
  constexpr int Bottom() const { return top + height; }
  constexpr bool Contains(int x, int y) const { return x >= left && x < Right() && y >= top && y < Bottom(); }
  constexpr Rect Intersect(const Rect& o) const {
    const int l = left > o.left ? left : o.left;
    const int t = top > o.top ? top : o.top;
    const int r = Right() < o.Right() ? Right() : o.Right();
    const int b = Bottom() < o.Bottom() ? Bottom() : o.Bottom();
    return {l, t, r > l ? r - l : 0, b > t ? b - t : 0};
  }
};

// One menu entry: its picture's file stem, the title shown, its hot zone and
// its highlight picture's rectangle.
struct MenuEntry {
  std::string_view picture;
  std::string_view title;
  Rect hotZone;
  Rect highlight;
};

// In song order, top to bottom.
inline constexpr std::array<MenuEntry, 8> kSongs{{
    {"Alabaster2", "Alabaster", {184, 112, 289, 33}, {181, 112, 279, 35}},
    {"BrainStorming2", "Brain Storming", {192, 144, 257, 33}, {193, 148, 254, 37}},
    {"DancingRainbow2", "Dancing Rainbow", {160, 176, 337, 41}, {172, 186, 294, 35}},
    {"FuzzyBeatles2", "Fuzzy Beatles", {200, 216, 257, 33}, {193, 222, 258, 36}},
    {"IntroToOmbrel2", "Intro to Ombrel", {168, 248, 305, 41}, {175, 258, 293, 33}},
    {"SweetHarmony2", "Sweet Harmony", {176, 288, 297, 33}, {182, 293, 276, 37}},
    {"YeahOmbrel2", "Yeah Ombrel", {200, 320, 241, 41}, {204, 329, 233, 34}},
    {"YellowButtonTo2", "Yellow Button To...", {144, 360, 353, 41}, {150, 365, 338, 37}},
}};

inline constexpr MenuEntry kHelp{"Help2", "?", {0, 416, 57, 65}, {11, 424, 45, 41}};
inline constexpr MenuEntry kQuit{"Quit2", "X", {576, 424, 65, 57}, {580, 430, 43, 38}};

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
// Every song title is centred on this column.
inline constexpr int kTitleColumn = 320;

inline constexpr std::string_view kBackground = "ImagePozadi";
inline constexpr std::string_view kLogo = "Logo";
inline constexpr std::string_view kCredits = "Credits";
inline constexpr Rect kCreditsRect{97, 0, 441, 409};

}  // namespace artgen
