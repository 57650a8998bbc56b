#pragma once
/// One particle system of a particle effect at run time: its particles, its timer against the start delay
/// and the system life, its emission budget and the box its particles fill.
///
/// The node keeps the parameter records it was built from alive, so a reload of the file does not pull
/// them away; the effect builds new nodes on its own Reload. Nodes are moved on one thread at a time.

#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects3d/PS_Params.h"
#include "effects3d/ParticleCurve.h"

#include <cfloat>
#include <memory>
#include <vector>

namespace corelib {

class I_Clipper;
class LegacyGeometrySink;
class LightSource_Point;
class TEffect3D;
class TParticleSystem;

/// One particle. A new record has age and life 0, so it dies in its node's first step and is then free.
struct TParticle {
    Vector3<float> pos{0, 0, 0};
    Vector3<float> windAt{0, 0, 0};  ///< where the wind was last sampled
    Vector3<float> wind{0, 0, 0};
    Vector3<float> groundNormal{0, 0, 1};
    Vector3<float> vel{0, 0, 0};
    Vector3<float> initialVel{0, 0, 0};  ///< relative to the emitter
    Vector3<float> accDir{0, 0, 1};      ///< `Align` 4 only
    Vector3<float> gravity{0, 0, 0};
    Vector3<float> gravityChange{0, 0, 0};  ///< per clock unit
    float groundQuery[3] = {0, 0, 0};       ///< x, y and the ground height there
    bool groundQueried = false;
    float rotSpeed = 0.0f;
    float angle = 0.0f;
    float startAngle = 0.0f;
    Colour4 colour{1.0f, 0.0f, 0.0f, 127.0f / 255.0f};
    Colour4 colourOffset{};
    float animPhase = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
    float size = 1.0f;
    float sizeFactor = 1.0f;
    float alphaFactor = 1.0f;
    int visibility = 0;
    TEffect3D* child = nullptr;
    bool alive = false;
};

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
    void EmitParticle(TParticle& p, const Vector3<float>& emitterVel, float timeOffset);
    /// Moves a particle by dt in sub-steps; false when it dies.
    bool advance(TParticle& p, float dt);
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

    const PS_Params& params() const { return (*m_records)[static_cast<size_t>(m_index)]; }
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
    float visibleAlpha = 0.0f;
    int emitted = 0;
    int emissionStopped = 0;
    float phi = 0.0f;
    float theta = 0.0f;
    Vector3<float> boxMin{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3<float> boxMax{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::vector<TParticle> particles;
    /// The light of a system with a light source; null otherwise.
    Ref<LightSource_Point> light;

protected:
    void updatePosition();
    void placeInEmitter(TParticle& p);
    Vector3<float> direction();
    void collide(TParticle& p, Vector3<float>& rel, const Vector3<float>& origin);
    void applyForces(TParticle& p, float h);
    void attract(TParticle& p, const Vector3<float>& at, float h);
    void attachChild(TParticle& p);
    void moveChild(TParticle& p);

    std::shared_ptr<const Records> m_records;
    int m_index;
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

    /// The i-th point from the oldest.
    TParticle& point(int i) { return particles[static_cast<size_t>((ringStart + i) % capacity)]; }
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
