#pragma once
/// The older sprite particles, one effect class with three kinds:
/// - `TSmokeSpiral` (kind 1): puffs emitted at a rate, each drifting with its own velocity and the wind
///   while it circles outward around its drifting centre; drawn as sprites;
/// - `TSmokeTrail` (kind 3): points laid along the emitter's path at a fixed spacing in a ring buffer,
///   drawn as a ribbon facing the camera or lying on the ground, or as a flat ring on the ground;
/// - `TParticlesSystem` (kind 6): particles shot at a rate into a cone around the emitter's forward axis,
///   optionally from random points of the creation box; drawn as sprites.
///
/// `Move` runs once a clock step from the base's `PreRender`: it emits, advances every particle in
/// sub-steps (1/30 of a clock unit near the camera, down to 1/10 for far, small systems) under wind gusts,
/// drag and a vertical acceleration, and sets the radius to the farthest particle. Drag never does more
/// than stop a particle within a sub-step, and a clock jump is cut to one particle life. These systems
/// never finish by themselves: the host releases them. Render thread only.

#include "core/Vector3.h"
#include "effects3d/TEffect3D.h"

#include <cstdint>
#include <vector>

namespace corelib {

class LegacyGeometrySink;
class TGeneralParticlesSystemParams;

/// The kinds of the older particle systems (stored in the effect's sub-type).
enum GeneralParticlesKind : int { kSmokeSpiral = 1, kSmokeTrail = 3, kParticlesCone = 6 };

/// One particle or trail point.
struct LegacyParticle {
    static constexpr float kFree = -1.0f;

    Vector3<float> spiral{0, 0, 0};      ///< radius, angle (radians), third coordinate
    Vector3<float> spiralRate{0, 0, 0};  ///< their rates of change
    Vector3<float> base{0, 0, 0};        ///< world position without the spiral offset
    Vector3<float> vel{0, 0, 0};
    Vector3<float> acc{0, 0, 0};  ///< drag plus vertical acceleration of the last sub-step
    float alpha = 0.0f;
    float age = kFree;
    Vector3<float> drawn{0, 0, 0};  ///< world position drawn and bounded
    float size = 0.0f;              ///< diameter
    float rotation = 0.0f;          ///< sprite angle; trails: texture coordinate at the point's start
    float endCoord = 0.0f;          ///< trails: texture coordinate at the point's end

    bool isFree() const { return age < 0.0f; }
};

class TGeneralParticlesSystem : public TEffect3D {
public:
    ~TGeneralParticlesSystem() noexcept(false) override;

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
    void Render(const I_Clipper* clipper, int flagMask, int flagValue, const uint32_t* hideMask) override;
    void Move() override;
    /// The last step was longer than one particle life.
    int NeedReset() override;
    float timeFinish() override;
    /// Life over: what exists dies out.
    void finish() override;
    void DumpInfo(const char* text) override;

    int kind() const { return m_subType; }
    const TGeneralParticlesSystemParams& params() const { return *m_params; }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    const LegacyParticle& particle(int i) const { return m_particles[static_cast<size_t>(i)]; }
    LegacyParticle& particle(int i) { return m_particles[static_cast<size_t>(i)]; }
    float boxScale() const { return m_boxScale; }
    float emissionOwed() const { return m_accumulator; }
    /// The number of points in the trail's ring.
    int trailCount() const { return m_trailCount; }
    /// The i-th trail point from the oldest.
    const LegacyParticle& trailPoint(int i) const;

    /// What Render draws, into any sink: sprites, or the trail's ribbon or ring.
    void Draw(LegacyGeometrySink& sink);
    /// The colour of a particle of that alpha over a grey level (255 for sprites).
    uint32_t colourOf(float alpha, int grey) const;
    /// The grey of a trail lying on the ground, from the main light.
    static int groundLight();

    /// The sub-step rate near the camera and its floor for far, small systems.
    static constexpr float kNearRate = 30.0f;
    static constexpr float kFarRate = 10.0f;

protected:
    /// Copies the creation record and fetches the kind's parameters; a file of another class is fatal.
    explicit TGeneralParticlesSystem(int kind);

private:
    struct Step;

    void sizeParticles();
    void restartMotion(float& dt);
    float subStepLength() const;
    Vector3<float> forward() const;
    void moveByRate(Step& s);
    void moveTrail(Step& s);
    void emit(LegacyParticle& p, const Step& s, float alpha, float timeOffset);
    void stepParticle(LegacyParticle& p, const Step& s, float h);
    void stepTrailPoint(LegacyParticle& p, const Step& s, float h);
    int dropExpiredTail(int expired);
    int trailPointsToLay(const Step& s, Vector3<float>& from, bool& sharp);
    void layTrailPoint(const Step& s, const Vector3<float>& from, int m, int n, bool sharp, float alpha);
    LegacyParticle& ring(int j) { return m_particles[static_cast<size_t>((m_trailHead + j) % m_trailCapacity)]; }

    void drawSprites(LegacyGeometrySink& sink);
    void drawRibbon(LegacyGeometrySink& sink);
    void drawRing(LegacyGeometrySink& sink);

    TGeneralParticlesSystemParams* m_params = nullptr;
    float m_accumulator = 0.0f;
    Vector3<double> m_boxMin{0, 0, 0};
    Vector3<double> m_boxMax{0, 0, 0};
    float m_boxVolume = 0.0f;
    float m_boxScale = 1.0f;
    std::vector<LegacyParticle> m_particles;
    float m_sinceLifeOver = 0.0f;
    int m_trailHead = 0;
    int m_trailCount = 0;
    int m_trailCapacity = 0;
    std::vector<uint16_t> m_indices;
};

class TParticlesSystem : public TGeneralParticlesSystem {
public:
    TParticlesSystem() : TGeneralParticlesSystem(kParticlesCone) {}
    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
};

class TSmokeSpiral : public TGeneralParticlesSystem {
public:
    TSmokeSpiral() : TGeneralParticlesSystem(kSmokeSpiral) {}
    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
};

class TSmokeTrail : public TGeneralParticlesSystem {
public:
    TSmokeTrail() : TGeneralParticlesSystem(kSmokeTrail) {}
    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;
};

}  // namespace corelib
