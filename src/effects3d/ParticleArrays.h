#pragma once
/// The particles of one node, held as a structure of arrays: each value that a step moves (place, age,
/// velocity, life, gravity, size, colour, wind...) lies in runs of its own, so that a step reads four
/// particles' values straight into vector lanes and a pass over the flags reads only the flags. The values
/// read seldom (the ground query, the initial velocity, the start angle...) lie together in one record a
/// particle, apart from the moving ones.
///
/// A run holds the four particles of a quad (kBlock), and a quad's runs follow each other, one for each
/// column, quad after quad: a step that moves the quads in order reads and writes the moving values as one
/// stream from start to end (dense arrays of whole columns are as many streams as columns, and a small node's
/// are too short for the processor's prefetch to follow), and each value of a particle lies a constant
/// distance from its first. Every run is 16-byte aligned, so that it loads as one aligned vector. A whole
/// particle is read and written by copy (get, put) for the rules that work one particle at a time. Nothing
/// allocates but resize.

#include "core/Vector3.h"
#include "effects3d/ParticleCurve.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corelib {

class TEffect3D;

/// One particle, whole. A new record has age and life 0, so it dies in its node's first step and is then free.
struct TParticle {
    Vector3<float> pos{0, 0, 0};
    float age = 0.0f;
    Vector3<float> vel{0, 0, 0};
    float life = 0.0f;
    Vector3<float> gravity{0, 0, 0};
    float size = 1.0f;
    Vector3<float> gravityChange{0, 0, 0};  ///< per clock unit
    float rotSpeed = 0.0f;
    Colour4 colour{1.0f, 0.0f, 0.0f, 127.0f / 255.0f};
    Vector3<float> windAt{0, 0, 0};  ///< where the wind was last sampled
    Vector3<float> wind{0, 0, 0};
    float angle = 0.0f;
    float sizeFactor = 1.0f;
    float alphaFactor = 1.0f;
    bool alive = false;
    uint8_t visibility = 0;
    bool groundQueried = false;
    TEffect3D* child = nullptr;
    Colour4 colourOffset{};  ///< the system's colour variation, as emission gives it to every particle
    Vector3<float> groundNormal{0, 0, 1};
    Vector3<float> initialVel{0, 0, 0};  ///< relative to the emitter
    Vector3<float> accDir{0, 0, 1};      ///< `Align` 4 only
    float groundQuery[3] = {0, 0, 0};    ///< x, y and the ground height there
    float startAngle = 0.0f;
    float animPhase = 0.0f;
};

class ParticleArrays {
public:
    /// The arrays of floats, one value of every particle each.
    enum Column : int {
        kPosX, kPosY, kPosZ, kAge,
        kVelX, kVelY, kVelZ, kLife,
        kGravityX, kGravityY, kGravityZ, kSize,
        kGravityChangeX, kGravityChangeY, kGravityChangeZ, kRotSpeed,
        kRed, kGreen, kBlue, kAlpha,
        kWindAtX, kWindAtY, kWindAtZ,
        kWindX, kWindY, kWindZ,
        kAngle, kSizeFactor, kAlphaFactor,
        kColumns
    };

    ParticleArrays() = default;
    ParticleArrays(const ParticleArrays&) = delete;
    ParticleArrays& operator=(const ParticleArrays&) = delete;

    /// n new records (TParticle{}) in place of what was held.
    void resize(int n);
    int size() const { return m_count; }

    /// Particles in a run, and the floats of one quad's runs.
    static constexpr int kBlock = 4;
    static constexpr size_t kBlockFloats = static_cast<size_t>(kBlock) * kColumns;
    /// Where particle i's values start in data(): its value of column c lies c * kBlock floats further.
    static constexpr size_t offset(int i) {
        return static_cast<size_t>(i / kBlock) * kBlockFloats + static_cast<size_t>(i % kBlock);
    }
    float* data() { return m_floats.get(); }
    const float* data() const { return m_floats.get(); }
    float value(Column c, int i) const { return m_floats[offset(i) + static_cast<size_t>(c) * kBlock]; }
    float& value(Column c, int i) { return m_floats[offset(i) + static_cast<size_t>(c) * kBlock]; }

    /// 1 for a live particle, else 0.
    uint8_t* alive() { return m_alive.data(); }
    const uint8_t* alive() const { return m_alive.data(); }
    /// The views that see each particle (the bits of TParticle::visibility).
    uint8_t* visibility() { return m_visibility.data(); }
    const uint8_t* visibility() const { return m_visibility.data(); }
    /// The child effect each particle carries, or null.
    TEffect3D** children() { return m_children.data(); }
    TEffect3D* const* children() const { return m_children.data(); }

    /// A copy of particle i, whole.
    TParticle get(int i) const;
    /// Particle i becomes p, whole.
    void put(int i, const TParticle& p);
    /// What the motion of a simple system reads of particle i: its columns, whether it lives, its colour
    /// offset and its child; the rest of the copy holds the defaults.
    TParticle getMoving(int i) const;
    /// Particle i takes p's columns and whether it lives; the rest of it stays.
    void putMoving(int i, const TParticle& p);

    bool isAlive(int i) const { return m_alive[static_cast<size_t>(i)] != 0; }
    const Colour4& colourOffset(int i) const { return m_rest[static_cast<size_t>(i)].colourOffset; }
    Vector3<float> pos(int i) const {
        return {value(kPosX, i), value(kPosY, i), value(kPosZ, i)};
    }

private:
    /// What a step never reads.
    struct Rest {
        Colour4 colourOffset{};
        Vector3<float> groundNormal{0, 0, 1};
        Vector3<float> initialVel{0, 0, 0};
        Vector3<float> accDir{0, 0, 1};
        float groundQuery[3] = {0, 0, 0};
        float startAngle = 0.0f;
        float animPhase = 0.0f;
        bool groundQueried = false;
    };
    struct AlignedFree {
        void operator()(float* p) const;
    };

    int m_count = 0;
    std::unique_ptr<float[], AlignedFree> m_floats;
    std::vector<uint8_t> m_alive;
    std::vector<uint8_t> m_visibility;
    std::vector<TEffect3D*> m_children;
    std::vector<Rest> m_rest;
};

}  // namespace corelib
