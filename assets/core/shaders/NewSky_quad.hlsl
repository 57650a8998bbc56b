// The full-screen quad of the sky passes: clip-space corners in, the corner's normalised device position
// out (x right, y up) for the pixel stage.
#ifndef DORNEL_NEWSKY_QUAD
#define DORNEL_NEWSKY_QUAD

struct QuadOut {
    float4 position : SV_Position;
    float2 ndc : TEXCOORD0;
};

QuadOut quadVertex(float4 position) {
    QuadOut o;
    o.position = float4(position.xy, 0.0, 1.0);
    o.ndc = position.xy;
    return o;
}

// Texture coordinate of a normalised device position (v down).
float2 screenUV(float2 ndc) {
    return float2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
}

#endif
