#pragma once

namespace ui {

// The desktop's logical resolution in pixels per inch: the Xft.dpi resource
// where the desktop sets one, otherwise the X screen's resolution, and 96
// where no display can be asked.
int ReadX11LogicalDpi();

}  // namespace ui
