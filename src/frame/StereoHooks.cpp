/*
 * Fills two entries of the context's hook table with functions that copy the headset's field of
 * view, eye distance and head pose into static members of HDR, so they need no HDR object.
 */
#include "frame/StereoHooks.h"

#include "context/ContextHooks.h"
#include "frame/hdr/HDR.h"

namespace corelib {

void InstallStereoHooks() {
    g_contextHooks.vrStarted = [](double verticalFov, double eyeDistance) {
        HDR::IsVREnabled = true;
        HDR::VRVerticalFOV = verticalFov;
        HDR::VREyeDistance = eyeDistance;
    };
    g_contextHooks.vrHeadPose = [](const double orientation[4], const double translation[3]) {
        HDR::VRHMDOrientation = Vector4<double>(orientation[0], orientation[1], orientation[2], orientation[3]);
        HDR::VRHMDTranslation = Vector3<double>(translation[0], translation[1], translation[2]);
    };
}

}  // namespace corelib
