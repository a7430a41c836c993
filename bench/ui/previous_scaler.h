// The scaler of the release before, kept as the benchmark's yardstick: each
// picture pixel repeated the largest whole number of times, and that image
// smoothed bilinearly to the final size, with the window pixels a change of
// the picture reaches. The benchmark draws a lit title with it beside the
// program's own, in one run.
#pragma once

#include "ui/picture_scaling.h"

namespace ombrel::previous_scaler {

ui::Rect PictureToWindow(const ui::PictureFit& fit, ui::Rect area);
void DrawScaled(const ui::Image16& source, const ui::PictureFit& fit, ui::Rect area, ui::PixelRows32 out);

}  // namespace ombrel::previous_scaler
