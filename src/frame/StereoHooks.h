#pragma once
/// Joins the context's headset output to the frame renderer: the headset's start and each head pose land in
/// the HDR object's headset state, which the stereo frames read.

namespace corelib {

void InstallStereoHooks();

}  // namespace corelib
