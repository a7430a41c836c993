// The menu as its window should show it, drawn from the element table and
// the pictures: what the end-to-end tests compare screenshots with.
#pragma once

#include <string>
#include <string_view>

#include "screen/element_table.h"
#include "testing/e2e_harness.h"
#include "testing/screen_image.h"

namespace ombrel::e2e {

// The main screen's window, and the panel that fills it at (0,0).
inline constexpr ui::Size kMenuWindowSize{674, 518};

// Where an element lies in the window: the panel lies at (0,0), so an
// element's own rectangle is its place in the window.
inline ui::Rect ElementRect(std::string_view name) {
  for (const ElementRow& row : kElementTable)
    if (row.name == name) return row.rect;
  throw HarnessError("no element " + std::string(name));
}

enum class Credits { Hidden, Shown };

// The whole window: the background, one highlight picture lit (none for an
// empty name), and the credits over it or not.
inline RgbImage ExpectedMenu(std::string_view lit, Credits credits = Credits::Hidden) {
  ExpectedScreen screen(kMenuWindowSize);
  screen.Draw("ImagePozadi", {0, 0, kMenuWindowSize.width, kMenuWindowSize.height});
  if (!lit.empty()) screen.Draw(lit, ElementRect(lit));
  if (credits == Credits::Shown) screen.Draw("Credits", ElementRect("Credits"));
  return screen.Image();
}

}  // namespace ombrel::e2e
