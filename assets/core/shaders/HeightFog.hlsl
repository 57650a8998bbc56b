// The height fog along a view ray: the fog object's density, which depends only on the height: two linear
// pieces over the heights in "_FogHBounds" (lower bound, middle, middle, top), nothing below the lower bound or
// above the top. "_FogABAB" holds each piece's half slope and its intercept, so that y (a y + b) is the piece's
// density integrated up to height y. The surface behind an optical depth tau keeps exp(-tau) of its light
// (the processor's fog factor for sprites, 1 - exp(-sqrt(tau)), would lay a fifth of the haze over the ground
// a few hundred metres below the aircraft). Heights and distances in metres; the callers pass the two vectors
// they were given.
#ifndef DORNEL_HEIGHT_FOG
#define DORNEL_HEIGHT_FOG

static const float kFogLevelRise = 0.05;  // a ray that rises or falls less than this (metres) counts as level

// One piece's density integrated over the part of the heights from y0 to y1 that lies within [lo, hi];
// negative when the ray descends. A piece of no height (whose slope the fog could not divide out) adds
// nothing.
float fogPieceDepth(float y0, float y1, float lo, float hi, float2 ab) {
    if (!(hi > lo)) {
        return 0.0;
    }
    const float from = clamp(y0, lo, hi), to = clamp(y1, lo, hi);
    return to * (ab.x * to + ab.y) - from * (ab.x * from + ab.y);
}

// The density at a height: the ground's below the lower bound, none above the top.
float fogDensityAt(float y, float4 bounds, float4 ab) {
    const float h = clamp(y, bounds.x, bounds.w);
    const float2 piece = h >= bounds.y ? ab.zw : ab.xy;
    return 2.0 * piece.x * h + piece.y;
}

// Opacity of the fog between an eye at height eyeZ and a point at height pointZ, the distance apart.
float heightFogOpacity(float eyeZ, float pointZ, float distance, float4 bounds, float4 ab) {
    const float rise = pointZ - eyeZ;
    float depth;
    if (abs(rise) < kFogLevelRise) {
        depth = fogDensityAt(eyeZ, bounds, ab) * distance;
    } else {
        const float along = fogPieceDepth(eyeZ, pointZ, bounds.x, bounds.y, ab.xy) +
                            fogPieceDepth(eyeZ, pointZ, bounds.z, bounds.w, ab.zw);
        depth = along * distance / rise;
    }
    return 1.0 - exp(-max(depth, 0.0));
}

#endif
