// What the editor's cloud test programs share: the camera and sun it sets ("__CamPos", "__CamDir",
// "__DirToSun", world space), the scattering statistics of the droplets ("meanCos", the mean cosine of the
// scattering angle; "meanSquareAngle", radians squared) and the phase function read from a table whose u
// runs over the scattering angle from 0 to 180 degrees.
#ifndef DORNEL_TOOL3D_COMMON
#define DORNEL_TOOL3D_COMMON

#include "Global.hlsl"

float3 __CamPos;
float3 __CamDir;
float3 __DirToSun;
float meanCos;
float meanSquareAngle;

static const float kPi = 3.14159265;

// The angle between the light's way on (away from the sun) and the way to the eye, as the table's u.
float scatterU(float3 toEye) {
    const float3 sun = length(__DirToSun) > 0.0 ? normalize(__DirToSun) : float3(0, 0, 1);
    const float3 eye = length(toEye) > 0.0 ? normalize(toEye) : -sun;
    return acos(clamp(dot(-sun, eye), -1.0, 1.0)) / kPi;
}

// The light that reaches a droplet after earlier scattering: forward scattering (meanCos near 1) keeps it,
// a wide spread of angles loses it.
float multipleScatter() {
    return saturate(0.5 + 0.5 * meanCos) * exp(-max(meanSquareAngle, 0.0));
}

#endif
