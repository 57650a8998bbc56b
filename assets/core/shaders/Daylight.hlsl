// The light of the hour on sprites that the sun lights from the direction to the sun alone (clouds, smoke),
// in the HDR chain's units, where the sun lights a white ground facing it with about 20 / pi: white by day,
// reddened and dimmed as the sun nears the horizon (its light crosses much more air: about a third of it is
// left at the horizon), down to a dim blue-grey at night, so nothing lit this way glows in the dark.
#ifndef DORNEL_DAYLIGHT
#define DORNEL_DAYLIGHT

static const float kSunOnWhite = 20.0 / 3.14159265;
static const float kHorizonSunLight = 0.35;
static const float kClearSunSine = 0.35;  // above about 20 degrees the sun's light is whole

// How much of the light is the day's (1) rather than the night's (0), for the sine of the sun's elevation.
float dayShare(float elevation) {
    return saturate(elevation * 8.0 + 0.4);
}

// The light a surface of the albedo gives back by day, for the sine of the sun's elevation; the night's dim
// light is the same for every albedo.
float3 daylight(float elevation, float albedo) {
    const float3 day = float3(1.0, 1.0, 0.97);
    const float3 low = float3(1.0, 0.55, 0.3);
    const float3 night = float3(0.08, 0.09, 0.13);
    const float strength = lerp(kHorizonSunLight, 1.0, smoothstep(0.0, kClearSunSine, elevation));
    const float3 lit = lerp(low, day, saturate(elevation * 4.0)) * (kSunOnWhite * albedo * strength);
    return lerp(night, lit, dayShare(elevation));
}

#endif
