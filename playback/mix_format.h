// The one format the player renders and every output plays.
#pragma once

namespace ombrel {

// 48 kHz, interleaved stereo, 32-bit float.
inline constexpr int kMixRate = 48000;
inline constexpr int kMixChannels = 2;
// The fades at a song change and at the close: 5 ms.
inline constexpr int kRampFrames = kMixRate / 200;
// The loudest sample the player puts out. Nothing above it is lost to
// clipping when an output converts to the device's format.
inline constexpr float kOutputCeiling = 0.98F;

}  // namespace ombrel
