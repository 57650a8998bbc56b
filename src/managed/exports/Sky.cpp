// The sky's glare for dornel.core.WLandscape: the host draws the sun glare of the current sky.

#include "managed/exports/Bridge.h"
#include "sky/I_Sky.h"

/// The four values are handed on; the scattering sky does not use them. Nothing without a sky.
DORNEL_EXPORT(void) WLandscape_renderSunGlare(bool drawGlare, double curGlare, bool drawSun, double curSun) {
    dornel::bridge::guarded([&] {
        if (corelib::I_Sky* sky = corelib::GetSky()) {
            sky->renderSunGlare(drawGlare, curGlare, drawSun, curSun);
        }
    });
}
