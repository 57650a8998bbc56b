#pragma once
/// The parameters of one particle system of a particle file, as its section gives them. Angles are in
/// radians, ranges are stored as a mean and a half range, colours as r, g, b, a in [0, 1].

#include "core/FObj.h"
#include "core/GObj.h"
#include "core/Ref.h"
#include "core/String.h"
#include "effects3d/ParticleCurve.h"

namespace corelib {

/// Internal node kinds of a system.
enum ParticleNodeType : int { kNodeTrail = 3, kNodeEmitter = 6, kNodeTracer = 7 };

struct PS_Params {
    /// The light a system carries.
    struct LightSource {
        float Color[3] = {0, 0, 0};
        float Intencity = 0.0f;
        float Range = 0.0f;
        int Local = 0;
        float Offset = 0.0f;
        float Freq = 0.0f;
    };
    /// Frame grid of the texture: columns, rows, first frame, frame count, frames per second.
    struct TexParams {
        float v[5] = {1, 1, 0, 0, 1};
    };
    /// Sub-rectangle of the texture: offs_x, size x, offs_y, size y, spare.
    struct TexParams2 {
        float v[5] = {0, 1, 0, 1, 0};
    };
    struct TrailSpriteParams {
        float TransitionK = 0.38f;
        float MinSpriteAlpha = 0.1f;
        float SpriteDiv = 1.0f;
    };

    String_<char, 32> name;
    String_<char, 32> EffectName;
    int Type = kNodeEmitter;
    ParticleColorCurve colour;
    LightSource light;
    int ColorFromGround = 0;
    TexParams texParams;
    TexParams2 texParams2;
    float AnimRandomPhase = 0.0f;
    ParticleCurve size;
    float Aspect[3] = {1, 0, 0};
    ParticleCurve XR;
    ParticleCurve XZ;
    float Speed[2] = {0, 0};
    float StartAngle[2] = {0, 0};
    float RotSpeed[2] = {0, 0};
    float Theta[2] = {0, 0};
    float Life[3] = {0, 0, 0};
    float GravityStart[3] = {0, 0, 0};
    float GravityVar[3] = {0, 0, 0};
    float GravityEnd[3] = {0, 0, 0};
    float emitterSize[3] = {0, 0, 0};
    int LineEmitter = 0;
    int EmitSingleShot = 0;
    int Linked = 0;
    float ParticlesPerSec = 0.0f;
    int nParticles[2] = {1000, 1000};
    float GasResist[2] = {0, 0};
    float LimitDeccel[2] = {0, 0.2f};
    float WindK = 1.0f;
    float SystemPhiThetaRad[3] = {0, 0, 0};
    float Attractive[2] = {0, 0};
    float Attractor[3] = {0, 0, 0};
    int Align = 0;
    float SpriteOffset[3] = {0, 0, 0};
    float Offset[3] = {0, 0, 0};
    float SystemSpeedVarTheta[3] = {0, 0, 0};
    float SpeedMinMax[2] = {0, 1000};
    float DistMinMax[3] = {0, 50000, 0};
    float LandOffset = 0.0f;
    float Colliding = -1.0f;
    Ref<FObj> material;
    Ref<FObj> trailMaterial;
    Ref<GObj> diffuseTexture;
    float SystemLife[2] = {0, 1.0f};
    float FadeTime = 0.0f;
    float startDelay = 0.0f;
    bool Lighted = false;
    float Emissive = 0.0f;
    int NoCastShadow = 0;
    TrailSpriteParams TrailSprite;

    /// Life mean + half range.
    float maxLife() const { return Life[0] + Life[1]; }
};

}  // namespace corelib
