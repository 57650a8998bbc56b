#pragma once
/// One particle system of a particle effect at run time: its particles, its timer against the start delay
/// and the system life, its emission budget and the box its particles fill.
///
/// The node keeps the parameter records it was built from alive, so a reload of the file does not pull
/// them away; the effect builds new nodes on its own Reload. Nodes are moved on one thread at a time.

#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects3d/PS_Params.h"
#include "effects3d/ParticleArrays.h"
#include "effects3d/ParticleCurve.h"
#include "effects3d/ParticleRandom.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corelib {

class I_Clipper;
class LegacyGeometrySink;
class LightSource_Point;
class TEffect3D;
class TParticleSystem;

/// What a node's step reports.
enum NodeStatus : int { kNodeRunning = 2, kNodeFinished = 4 };

class PS_Node {
public:
    using Records = std::vector<PS_Params>;

    PS_Node(TParticleSystem& owner, std::shared_ptr<const Records> records, int index);
    virtual ~PS_Node();
    PS_Node(const PS_Node&) = delete;
    PS_Node& operator=(const PS_Node&) = delete;

    /// One motion step of the node's particles: 0 before the effect starts, 2 emitting, 3 no longer
    /// emitting, kNodeFinished once nothing of it is left to show.
    virtual int Step();
    /// The particles owed for this step, into free records.
    virtual void Emit();
    /// Gives a free record its life, place, speed, colour, size and spin, then moves it by the time offset.
    /// The emitter wind is sampled unless the caller gives the value it sampled for this step.
    void EmitParticle(TParticle& p, const Vector3<float>& emitterVel, float timeOffset,
                      const Vector3<float>* emitterWindNow = nullptr);
    /// Moves a particle by dt in sub-steps; false when it dies. A system without collision, offset curves,
    /// attraction, acceleration alignment, links or child effects takes a shorter path to the same result.
    bool advance(TParticle& p, float dt);
    /// The same move by the whole rule, whatever the system: the plain version the shorter path is held to.
    bool advanceInFull(TParticle& p, float dt);
    /// A move too long for sub-steps (a slow frame, a jump of the clock): one step in closed form where the
    /// forces allow it, else steps that start at the sub-step s and grow fourfold, each in closed form for
    /// the forces at its start, so that the cost grows with the logarithm of dt at most and the particle
    /// ends about where sub-steps would have taken it.
    /// advance takes it for a particle that would need more than 64 sub-steps. P: a record (TParticle), or
    /// for a simple system a particle where it lies in the arrays.
    template <class P>
    bool catchUp(P& p, float dt, float s);
    /// Whether advance takes the shorter path for this system.
    bool plainMotion() const { return m_plainMotion; }
    /// The emitter in world coordinates.
    Vector3<float> worldPos() const;
    /// The emitter wind: one value for every node, sampled at most every 30 frames.
    static Vector3<float> emitterWind(const Vector3<float>& at);
    /// Flags the particles each view sees (main camera, reflection camera, shadow) and counts them; the
    /// live children when no particle lives. 0 leaves the node out of the draw buckets.
    virtual int CountVisible(const I_Clipper* clipper);
    /// The flagged particles of the current pass as sprites: the number of records met, -1 without live
    /// particles. Without continueBatch the node starts its own sprite batch.
    virtual int Draw(LegacyGeometrySink& sink, bool continueBatch);
    /// The alpha of the particles the main view saw in the last CountVisible, summed in their order; 0 once
    /// the particles have moved since. A node the view sees whole leaves the sum to be taken when asked.
    float visibleAlpha() const;
    /// Whether the particles darken the shadow: not emissive, not excluded, a material that casts, facing
    /// the camera or the velocity, and big enough at one end of the life.
    bool CastsShadow() const;
    /// The animation frame a particle shows in the texture grid of `TexParams`: the frame's corner (fu, fv)
    /// and the size of one frame (du, dv); the whole texture when the grid has no frames.
    struct Frame {
        float fu = 0.0f, fv = 0.0f, du = 1.0f, dv = 1.0f;
    };
    Frame frameOf(const TParticle& part) const;
    /// Half a texel of the system's diffuse texture as its material scales it; 0 without a texture.
    void halfTexel(float& hu, float& hv) const;

    const PS_Params& params() const { return *m_params; }
    int type() const { return params().Type; }
    bool hasBox() const { return boxMin.x <= boxMax.x; }
    /// The node's box in the effect's frame: plain nodes keep theirs about the node position.
    virtual void boxInEffectFrame(const Vector3<double>& effectPos, float min[3], float max[3]) const;
    /// Draws a new life scale and starts the timer again; particles alive stay alive.
    void restart();
    void emptyBox();

    TParticleSystem& owner;
    float lifeScale = 1.0f;
    float timer = 0.0f;
    float systemLife = 0.0f;
    Vector3<float> pos{0, 0, 0};
    Vector3<float> prevPos{0, 0, 0};
    int capacity = 1;
    float emissionRate = 0.0f;
    int budget = 0;
    float emissionRemainder = 0.0f;
    float emitterSize[3] = {0, 0, 0};
    int liveCount = 0;
    int firstLive = -1;
    int liveChildren = 0;
    int lastLive = -1;
    int visibleCounts[3] = {0, 0, 0};  ///< main, reflection, shadow
    int emitted = 0;
    /// The integration steps the particles took in the node's last step: what its motion cost.
    int integrationSteps = 0;
    int emissionStopped = 0;
    float phi = 0.0f;
    float theta = 0.0f;
    Vector3<float> boxMin{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3<float> boxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    /// The records, `capacity` of them.
    ParticleArrays particles;
    /// The light of a system with a light source; null otherwise.
    Ref<LightSource_Point> light;

protected:
    void updatePosition();
    /// What every particle of one emission starts from, the same for all of them: the colour and the size
    /// at age 0 (the colour clamped), the emitter, the half extent of the emitter box as placed in the
    /// world, and the fade of the system's end.
    struct Birth {
        Colour4 colour{};
        float size = 0.0f;
        Vector3<float> origin{0, 0, 0};
        Vector3<float> extent{0, 0, 0};
        float alphaFactor = 1.0f;
    };
    Birth birth() const;
    /// Everything of EmitParticle but the first move; false when the particle is born dead.
    bool giveLife(TParticle& p, const Birth& b, const Vector3<float>& emitterVel, float timeOffset,
                  const Vector3<float>* emitterWindNow);
    void placeInEmitter(TParticle& p, const Birth& start);
    Vector3<float> direction();
    /// The emission's random values in [0, 1) and [-1, 1): through the hold Emit took, else each one locked.
    float draw() { return m_draws ? m_draws->uniform() : ParticleRandom::uniform(); }
    float signedDraw() { return 2.0f * draw() - 1.0f; }
    void collide(TParticle& p, Vector3<float>& rel, const Vector3<float>& origin);
    void applyForces(TParticle& p, float h, const Vector3<float>& spinAxis);
    template <class P>
    void integrateLong(P& p, Vector3<float>& rel, float step);
    /// The wind sample and the ground at the start of a sub-step; false when the ground ended the particle.
    bool meetWindAndGround(TParticle& p, Vector3<float>& rel, const Vector3<float>& origin);
    /// The radial and vertical offset curves from t - h / life to t.
    void offset(TParticle& p, Vector3<float>& rel, const Vector3<float>& outward, float t, float h) const;
    /// Back to world coordinates, the colour's last touch, and the child effect brought along.
    void finishMove(TParticle& p, const Vector3<float>& rel, const Vector3<float>& origin);
    /// After a long step a colliding particle that went under the ground is put back on it.
    void keepAboveGround(TParticle& p, Vector3<float>& rel, const Vector3<float>& origin);

    void attract(TParticle& p, const Vector3<float>& at, float h);
    void attachChild(TParticle& p);
    void moveChild(TParticle& p);

    /// Sets the motion flags from the system's parameters.
    void classifyMotion();
    template <bool kPlain>
    void stepParticles();

    std::shared_ptr<const Records> m_records;
    int m_index;
    const PS_Params* m_params;
    bool m_plainMotion = false;
    bool m_drag = false;
    /// The free records the last step's pass met, in order, and whether they still stand for the records:
    /// emission takes them instead of searching the array again.
    std::vector<int> m_free;
    int m_freeCount = 0;
    bool m_freeListed = false;
    /// The generator's hold while Emit draws under one, else null.
    ParticleRandom::Hold* m_draws = nullptr;
    /// Where the live particles' centres lie about the node position and their largest size, as the last
    /// step and its emission left them; unknown once the particles may have changed since.
    Vector3<float> m_centreMin{0, 0, 0};
    Vector3<float> m_centreMax{0, 0, 0};
    float m_largestSize = 0.0f;
    bool m_centresKnown = false;
    void widenCentres(const TParticle& p);
    /// The whole node against the main view: 1 every live particle is seen, 0 none, -1 it takes each one.
    int wholeNodeSeen(const I_Clipper* clipper) const;
    /// Flags the live particles of a node the main view sees whole (or not at all); hidden counts those it
    /// does not see.
    void flagWholeNode(bool seen, int& hidden);
    mutable float m_visibleAlpha = 0.0f;
    /// Whether visibleAlpha is yet to sum the alpha of every live particle: the main view saw the node whole.
    mutable bool m_alphaOfAll = false;
};

/// A node whose particles are the points of a trail laid behind the moving emitter, kept in a ring over
/// the particle array (oldest at ringStart); drawn as a camera-facing ribbon. Its box is in world
/// coordinates. A point's alphaFactor holds its texture mark, the ribbon's u there.
class PS_NodeTrail : public PS_Node {
public:
    using PS_Node::PS_Node;
    int Step() override;
    void Emit() override;
    int CountVisible(const I_Clipper* clipper) override;
    int Draw(LegacyGeometrySink& sink, bool continueBatch) override;
    void boxInEffectFrame(const Vector3<double>& effectPos, float min[3], float max[3]) const override;

    /// The index of the i-th point from the oldest, and a copy of that point.
    int pointIndex(int i) const { return (ringStart + i) % capacity; }
    TParticle point(int i) const { return particles.get(pointIndex(i)); }
    int ringStart = 0;
    int ringCount = 0;
    /// Where the sprites along the ribbon go when the system has a `TrailSpriteMaterial`: a sprite batch
    /// of that material, set by the effect for one draw (null: the sprites become quads of the ribbon).
    LegacyGeometrySink* spriteSink = nullptr;

protected:
    /// Drops the oldest points, all of them when n reaches the count.
    void dropOldest(int n);
    bool gatesPass(bool withWind) const;
};

/// A glowing streak between two points the host sets each frame: point[0] the head, point[1] the tail.
/// It never finishes by itself.
class PS_NodeTracer : public PS_NodeTrail {
public:
    using PS_NodeTrail::PS_NodeTrail;
    int Step() override;
    void Emit() override;
    int CountVisible(const I_Clipper* clipper) override;
    int Draw(LegacyGeometrySink& sink, bool continueBatch) override;

    float point[2][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
};

}  // namespace corelib
