// The clock step of the older particles: emission, sub-stepped motion and the trail's ring of points.
#include "core/FastMath.h"
#include "effects3d/ParticleRandom.h"
#include "effects3d/legacy/ParticleGust.h"
#include "effects3d/legacy/TGeneralParticlesSystem.h"
#include "effects3d/legacy/TGeneralParticlesSystemParams.h"
#include "render/Camera.h"

#include <algorithm>
#include <cmath>

namespace corelib {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegrees = kPi / 180.0f;
constexpr float kRandomScale = 3.051851e-5f;
/// Beyond this distance from the camera a system may step more coarsely.
constexpr float kNearDistance = 10.0f;
constexpr float kRateFactor = 10.0f;
/// A spiral moving this fast emits one extra puff per 75/4 units of speed.
constexpr float kSpiralBoost = 4.0f / 75.0f;
constexpr float kFixedSpinBase = 168.0f;
constexpr int kFixedSpinRange = 25;
constexpr float kMinSpin = 0.01f;
constexpr float kMinAlive = 0.01f;
constexpr float kMinDrag = 1e-8f;
constexpr float kStillSpeedSq = 0.1f;
constexpr int kRingMode = 2;
constexpr float kSharpCos = 0.9659258f;  // cos 15 degrees
constexpr float kFullTurn = 6.283005f;
constexpr int kDegreeTable = 360;
constexpr float kSharpEnd = 1.0f;
constexpr float kPlainEnd = 2.0f;

float unit() { return static_cast<float>(ParticleRandom::next()) * kRandomScale; }

float sinDeg(float d) { return FastSin(d * kDegrees); }
// Cosine is taken as the sine 90 degrees further on, so both functions share FastSin.
float cosDeg(float d) { return FastSin((d + 90.0f) * kDegrees); }

/// velocity += acceleration x h with drag that at most stops the particle in this sub-step.
void applyDrag(LegacyParticle& p, float k, float vertical, float h) {
    const float speed = p.vel.length();
    // The lost fraction itself grows with speed, so the slowdown is quadratic: speed 20 with k =
    // 0.01 and h = 0.05 loses 0.01 of its velocity. A fraction above 1 would turn the particle
    // round. The vertical part is added after the cap, so a particle stopped by drag can still
    // rise or fall.
    float drag = speed * k * h;
    if (drag > 1.0f) {
        drag = 1.0f;
    }
    const Vector3<float> before = p.vel;
    p.vel.set(p.vel.x - p.vel.x * drag, p.vel.y - p.vel.y * drag, p.vel.z - p.vel.z * drag + vertical * h);
    // The last sub-step of a run can have zero length; acc then keeps its earlier value instead of
    // dividing by zero.
    if (h > 0.0f) {
        p.acc.set((p.vel.x - before.x) / h, (p.vel.y - before.y) / h, (p.vel.z - before.z) / h);
    }
}

}  // namespace

/// What every particle of one clock step shares.
struct TGeneralParticlesSystem::Step {
    float dt = 0.0f;
    float subStep = 1.0f / kNearRate;
    Vector3<float> wind{0, 0, 0};
    Vector3<float> forward{0, 0, 0};
    Vector3<float> pos{0, 0, 0};
    Vector3<float> speed{0, 0, 0};
    // Collected over all live particles as a squared distance from the emitter; Move takes the
    // root once at the end.
    float farthestSq = 0.0f;
};

void TGeneralParticlesSystem::Move() {
    float dt = m_timeStep;
    const float savedDt = dt;
    // A new effect only clears its state here, and emission begins with the next step. A reset
    // with FullRegenAtTimeout goes on instead, with dt stretched to a whole life, so the system
    // comes back already filled.
    if (m_state == kEffectNew || m_state == kEffectReset) {
        const int state = m_state;
        restartMotion(dt);
        if (state == kEffectNew || !m_params->FullRegenAtTimeout) {
            return;
        }
    }
    Step s;
    // A trail keeps the uncut step, because moveTrail compares it with LiveTime to decide whether
    // to drop all its points, and makes the cut itself.
    s.dt = kind() == kSmokeTrail ? dt : std::min(dt, m_params->LiveTime);
    s.subStep = subStepLength();
    s.wind = ParticleGust::Get(m_clockKind);
    s.wind.scale(m_params->Wind);
    s.forward = forward();
    s.pos.setDouble(m_pos);
    s.speed.setDouble(m_speed);
    if (kind() == kSmokeTrail) {
        moveTrail(s);
    } else {
        moveByRate(s);
    }
    m_timeStep = savedDt;
    // The largest particle size is added because farthestSq measures centres only. m_spare carries
    // the result to the next step, where subStepLength reads it as the size of the system.
    m_radius = m_spare = std::sqrt(s.farthestSq) + m_params->Size.max * m_size;
}

void TGeneralParticlesSystem::restartMotion(float& dt) {
    // A trail is emptied by its count alone: the head may stay anywhere, since layTrailPoint
    // overwrites each slot it takes. The other kinds have no count and mark every slot free.
    if (kind() == kSmokeTrail) {
        m_trailCount = 0;
    } else {
        for (LegacyParticle& p : m_particles) {
            p.age = LegacyParticle::kFree;
        }
    }
    m_radius = 0.0f;
    m_accumulator = 0.0f;
    // Credits one life of emission in advance: EmitFrq 20 and LiveTime 3 give 60 particles. The
    // caller's dt changes too, so that moveByRate spreads their births over that whole life.
    if (m_state != kEffectNew && m_params->FullRegenAtTimeout) {
        m_accumulator = m_params->EmitFrq * m_params->LiveTime;
        dt = m_params->LiveTime;
    }
}

// The rate follows the apparent size, radius over distance times 10. A radius of 2 at distance 40
// gives 0.5, hence a rate of 20 and sub-steps of 0.05. Trails, near systems and systems without a
// radius yet use the full rate of 30.
float TGeneralParticlesSystem::subStepLength() const {
    float rate = kNearRate;
    if (kind() != kSmokeTrail && m_spare > 0.0f) {
        // Subtracted in double and narrowed only afterwards, so that large world coordinates don't
        // cost precision.
        const double dx = m_pos.x - Cam.pos.x;
        const double dy = m_pos.y - Cam.pos.y;
        const double dz = m_pos.z - Cam.pos.z;
        const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        if (distance > kNearDistance) {
            rate = kFarRate + (kNearRate - kFarRate) * std::clamp(m_spare / distance * kRateFactor, 0.0f, 1.0f);
        }
    }
    return 1.0f / rate;
}

// The angles are in degrees. Yaw 0 and pitch 0 look along x, yaw 90 along y, and pitch 90 straight
// up.
Vector3<float> TGeneralParticlesSystem::forward() const {
    const float yaw = m_orient.x;
    const float pitch = m_orient.y;
    return {cosDeg(pitch) * cosDeg(yaw), cosDeg(pitch) * sinDeg(yaw), sinDeg(pitch)};
}

// Advances the live particles and fills free slots in a single pass. Particles that find no slot
// are dropped and not owed to the next step, because their count has already left m_accumulator.
void TGeneralParticlesSystem::moveByRate(Step& s) {
    const TGeneralParticlesSystemParams& P = *m_params;
    // A fast emitter lays more but fainter puffs, so the trail keeps its density without gaps.
    // Speed 37.5 gives a boost of 2: twice the puffs, each at half the alpha. Up to 18.75 nothing
    // changes.
    const float boost = kind() == kSmokeSpiral ? std::max(1.0f, s.speed.length() * kSpiralBoost) : 1.0f;
    float alpha0 = 1.0f / boost;
    m_accumulator += s.dt * P.EmitFrq * boost * std::clamp(m_intensity, 0.0f, 1.0f);
    // Fade-in of a young effect. It shows only on the spiral, because emit gives cone particles an
    // alpha of 1 whatever is passed.
    if (P.TranspTransitionTime > m_age) {
        alpha0 *= m_age / P.TranspTransitionTime;
    }
    if (m_state == kEffectLifeOver) {
        m_sinceLifeOver += s.dt;
        // After the end of life a spiral goes on emitting ever fainter puffs for the transition
        // time. The cone, or a spiral whose transition is over, stops at once.
        if (kind() == kSmokeSpiral && P.TranspTransitionTime != 0.0f && P.TranspTransitionTime > m_sinceLifeOver) {
            alpha0 *= 1.0f - m_sinceLifeOver / P.TranspTransitionTime;
        } else {
            m_accumulator = 0.0f;
        }
    }
    // The fraction is carried over, so low rates come out right on average: an owed 1.2 emits one
    // particle and keeps 0.2.
    int count = static_cast<int>(m_accumulator);
    m_accumulator -= static_cast<float>(count);
    const int total = count;
    // Stepping comes before emission, so a slot freed in this step can be refilled at once. A new
    // particle is advanced inside emit and must not be stepped here as well.
    for (LegacyParticle& p : m_particles) {
        if (!p.isFree()) {
            stepParticle(p, s, s.dt);
        }
        if (p.isFree() && count > 0) {
            --count;
            // Spreads the births evenly over the step: four particles in 0.04 get offsets of 0.03,
            // 0.02, 0.01 and 0.
            emit(p, s, alpha0, static_cast<float>(count) * s.dt / static_cast<float>(total));
        }
        // Asked again because the step inside emit may already have used up the new particle.
        if (!p.isFree()) {
            s.farthestSq = std::max(s.farthestSq, p.drawn.distanceSquared(&s.pos.x));
        }
    }
}

void TGeneralParticlesSystem::emit(LegacyParticle& p, const Step& s, float alpha, float timeOffset) {
    const TGeneralParticlesSystemParams& P = *m_params;
    p.spiral.set(0, 0, 0);
    p.spiralRate.set(0, 0, 0);
    p.vel.set(0, 0, 0);
    p.acc.set(0, 0, 0);
    p.age = 0.0f;
    // Spinning sprites start at any whole degree; those that don't spin get an angle from 168 to
    // 192.
    p.rotation = P.PsiN >= kMinSpin ? static_cast<float>(ParticleRandom::next() % kDegreeTable)
                                    : kFixedSpinBase + static_cast<float>(ParticleRandom::next() % kFixedSpinRange);
    if (kind() == kSmokeSpiral) {
        p.spiral.y = static_cast<float>(ParticleRandom::next() % kDegreeTable) * kDegrees;
        const float v = P.EmitVelocity.pick(unit()) * m_size;
        p.vel.set(s.speed.x + s.forward.x * v, s.speed.y + s.forward.y * v, s.speed.z + s.forward.z * v);
        // stepParticle slows both spiral rates linearly to zero over the life, so a particle
        // covers about half of rate x life. MaxR 6 over a life of 3 starts at rate 2 and ends near
        // radius 3; likewise PhiN 2 makes about one turn.
        p.spiralRate.x = P.MaxR / P.LiveTime * (1.0f - unit() * P.Rnd);
        p.spiralRate.y = P.PhiN * 2.0f * kPi / P.LiveTime * (1.0f - unit() * P.Rnd);
        p.alpha = alpha;
    } else {
        const float v = P.EmitVelocity.pick(unit()) * m_size * (1.0f - unit() * P.Rnd);
        const float a = static_cast<float>(ParticleRandom::next() % kDegreeTable);
        // Clamping hi to at least lo keeps the divisor below at 1 or more. Limits of 10 and 30
        // draw whole degrees from 10 to 30, both included.
        const int lo = std::clamp(static_cast<int>(P.EmitTheta.min), 0, kDegreeTable - 1);
        const int hi = std::clamp(static_cast<int>(P.EmitTheta.max), lo, kDegreeTable - 1);
        const float e = static_cast<float>(lo + ParticleRandom::next() % (hi - lo + 1));
        const Vector3<float> cone{v * sinDeg(e) * cosDeg(a), v * sinDeg(e) * sinDeg(a), v * cosDeg(e)};
        // The cone is built around z; swapping x and z lays its axis along local x, the forward
        // axis, before the orientation is applied. An angle of 0 gives (v, 0, 0).
        const Vector3<float> local{cone.z, cone.y, cone.x};
        m_orientMatrix.transform(local, p.vel);
        p.vel.set(p.vel.x + s.speed.x, p.vel.y + s.speed.y, p.vel.z + s.speed.z);
        p.alpha = 1.0f;
    }
    // Puts the birth where the emitter was timeOffset ago: at speed 50 and an offset of 0.02, one
    // unit back. The closing stepParticle call then brings the particle up to the present, so a
    // fast emitter leaves an even line instead of clumps.
    p.base.set(s.pos.x - s.speed.x * timeOffset, s.pos.y - s.speed.y * timeOffset, s.pos.z - s.speed.z * timeOffset);
    if (kind() == kParticlesCone && m_boxVolume > 0.0f) {
        // The box is given in the emitter's own frame, so the random point is picked there and
        // then turned with the emitter.
        const Vector3<float> corner{static_cast<float>(m_boxMin.x + (m_boxMax.x - m_boxMin.x) * unit()),
                                    static_cast<float>(m_boxMin.y + (m_boxMax.y - m_boxMin.y) * unit()),
                                    static_cast<float>(m_boxMin.z + (m_boxMax.z - m_boxMin.z) * unit())};
        Vector3<float> placed;
        m_orientMatrix.transformPoint(corner, placed);
        p.base.set(p.base.x + placed.x, p.base.y + placed.y, p.base.z + placed.z);
    }
    p.drawn = p.base;
    stepParticle(p, s, timeOffset);
}

// Runs n whole sub-steps and one remainder: 0.05 at 1/30 is one full step and 0.0167. The loop
// also runs once for a total of zero, and a particle born at the very end of the step depends on
// that pass for its size and offset.
void TGeneralParticlesSystem::stepParticle(LegacyParticle& p, const Step& s, float hTotal) {
    const TGeneralParticlesSystemParams& P = *m_params;
    const float k = P.GasResist * m_size * m_size;
    const int n = static_cast<int>(hTotal / s.subStep);
    Vector3<float> offset{0, 0, 0};
    for (int i = 0; i <= n; ++i) {
        const float h = i < n ? s.subStep : hTotal - static_cast<float>(n) * s.subStep;
        p.age += h;
        const float t = std::clamp(p.age / P.LiveTime, 0.0f, 1.0f);
        const float tp = P.Size.reversed ? 1.0f - t : t;
        const float grown = P.Size.min + (P.Size.max - P.Size.min) * tp;
        // Wind acts on a spiral puff by the square of its relative size: at half of Size.max it
        // feels a quarter of the wind. Cone particles take all of it. The test on Size.max
        // prevents a division by zero.
        const float g = kind() == kSmokeSpiral && P.Size.max > 0.0f ? grown / P.Size.max : 1.0f;
        p.base.set(p.base.x + (p.vel.x + g * g * s.wind.x) * h, p.base.y + (p.vel.y + g * g * s.wind.y) * h,
                   p.base.z + (p.vel.z + g * g * s.wind.z) * h);
        applyDrag(p, k, P.VertAccel, h);
        float spin = h * P.PsiN * 360.0f / P.LiveTime;
        if (kind() == kParticlesCone) {
            p.alpha = 1.0f;
        } else {
            // Radius, angle and spin all slow down with age and stand still at the end of life.
            const float slowing = 1.0f - t;
            p.spiral.set(p.spiral.x + p.spiralRate.x * h * slowing, p.spiral.y + p.spiralRate.y * h * slowing,
                         p.spiral.z + p.spiralRate.z * h * slowing);
            // Falls by 1 over a full life, so a puff that started at 0.5 is freed after about half
            // of it.
            p.alpha -= h / P.LiveTime;
            const float r = p.spiral.x;
            // Recomputed from the spiral state in each sub-step and not summed; only the last
            // value reaches drawn.
            offset.set(r * std::cos(p.spiral.y), r * std::sin(p.spiral.y),
                       p.spiral.z - FastSin(P.PsiN * 4.0f * t - kPi / 2.0f) * r);
            spin *= slowing;
        }
        p.rotation += spin;
        p.size = grown * m_size;
    }
    if (kind() == kSmokeSpiral) {
        p.drawn.set(p.base.x + offset.x * m_size, p.base.y + offset.y * m_size, p.base.z + offset.z * m_size);
    } else {
        p.drawn = p.base;
        if (m_boxVolume > 0.0f) {
            // The loop above sets size afresh on each call, so the box scale does not build up
            // from step to step.
            p.size *= m_boxScale;
        }
    }
    if (p.age > P.LiveTime || p.alpha < kMinAlive) {
        p.age = LegacyParticle::kFree;
    }
}

void TGeneralParticlesSystem::stepTrailPoint(LegacyParticle& p, const Step& s, float hTotal) {
    const TGeneralParticlesSystemParams& P = *m_params;
    const float k = P.GasResist * m_size * m_size;
    // Without drag the path has a closed form, and no sub-steps are needed. base stays where the
    // point was laid, so drawn is always base plus drift over the whole age, and a change of wind
    // shifts the entire trail at once.
    if (k < kMinDrag && P.LandComplanar < kRingMode) {
        p.age += hTotal;
        const float t = p.age / P.LiveTime;
        const float tp = P.Size.reversed ? 1.0f - t : t;
        p.drawn.set(p.base.x + (p.vel.x + s.wind.x) * p.age, p.base.y + (p.vel.y + s.wind.y) * p.age,
                    p.base.z + (p.vel.z + s.wind.z) * p.age);
        p.size = (P.Size.min + (P.Size.max - P.Size.min) * tp) * m_size;
        p.alpha -= hTotal / P.LiveTime;
        return;
    }
    // In ring mode, points thrown towards the emitter's direction of travel also take on its
    // speed, so the front of the ring is not overrun.
    const bool carried = P.LandComplanar >= kRingMode && s.speed.dot(p.vel) > 0.0f;
    const int n = static_cast<int>(hTotal / s.subStep);
    for (int i = 0; i <= n; ++i) {
        const float h = i < n ? s.subStep : hTotal - static_cast<float>(n) * s.subStep;
        Vector3<float> drift{p.vel.x + s.wind.x, p.vel.y + s.wind.y, p.vel.z + s.wind.z};
        if (carried) {
            drift.set(drift.x + s.speed.x, drift.y + s.speed.y, drift.z + s.speed.z);
        }
        p.base.set(p.base.x + drift.x * h, p.base.y + drift.y * h, p.base.z + drift.z * h);
        applyDrag(p, k, 0.0f, h);
        p.alpha -= h / P.LiveTime;
        p.age += h;
        const float t = std::clamp(p.age / P.LiveTime, 0.0f, 1.0f);
        const float tp = P.Size.reversed ? 1.0f - t : t;
        p.size = (P.Size.min + (P.Size.max - P.Size.min) * tp) * m_size;
    }
    p.drawn = p.base;
}

// Ages the points, drops the expired ones from the old end, then lays new ones. The order matters:
// trailPointsToLay needs the updated count and the newest remaining point.
void TGeneralParticlesSystem::moveTrail(Step& s) {
    const TGeneralParticlesSystemParams& P = *m_params;
    float a = std::clamp(m_intensity, 0.0f, 1.0f);
    // No existing point could outlive such a step, so the trail starts again empty.
    if (s.dt > P.LiveTime) {
        s.dt = P.LiveTime;
        m_trailCount = 0;
    }
    if (P.TranspTransitionTime > m_age) {
        a *= m_age / P.TranspTransitionTime;
    }
    bool layNone = false;
    if (m_state == kEffectLifeOver) {
        m_sinceLifeOver += s.dt;
        m_accumulator = 0.0f;
        if (m_sinceLifeOver < P.TranspTransitionTime) {
            a *= 1.0f - m_sinceLifeOver / P.TranspTransitionTime;
        } else {
            layNone = true;  // the fade-out is over: the trail only dies out
        }
    }
    int expired = 0;
    bool counting = true;
    for (int j = 0; j < m_trailCount; ++j) {
        LegacyParticle& p = ring(j);
        stepTrailPoint(p, s, s.dt);
        const bool gone = p.age > P.LiveTime || p.alpha <= 0.0f;
        // Only the unbroken run from the oldest point counts, because the ring can be shortened at
        // its head alone. Random alphas let a newer point die first: gone, gone, alive, gone
        // counts as 2.
        counting = counting && gone;
        expired += counting ? 1 : 0;
    }
    Vector3<float> from = s.pos;
    bool sharp = false;
    int n = 0;
    if (P.LandComplanar < kRingMode) {
        dropExpiredTail(expired);
        n = trailPointsToLay(s, from, sharp);
    } else {
        // One dead point is kept on purpose: new points are laid only when the count is 0, so this
        // keeps the ring from being laid again until a restart or an overlong step empties it.
        if (m_trailCount > 0 && expired == m_trailCount) {
            m_trailHead = (m_trailHead + m_trailCount - 1) % m_trailCapacity;
            m_trailCount = 1;
        }
        // Ring mode lays the whole circle in a single step.
        n = m_trailCount == 0 ? m_trailCapacity : 0;
    }
    if (layNone) {
        n = 0;
    }
    for (int m = 1; m <= n && m_trailCount < m_trailCapacity; ++m) {
        layTrailPoint(s, from, m, n, sharp, a);
    }
    for (int j = 0; j < m_trailCount; ++j) {
        s.farthestSq = std::max(s.farthestSq, ring(j).drawn.distanceSquared(&s.pos.x));
    }
}

int TGeneralParticlesSystem::dropExpiredTail(int expired) {
    if (expired == 0) {
        return 0;
    }
    if (expired >= m_trailCount) {
        m_trailCount = 0;
        return expired;
    }
    // With 3 expired points out of 10, two are dropped.
    const int dropped = expired - 1;  // the last expired point anchors the ribbon's tail
    m_trailHead = (m_trailHead + dropped) % m_trailCapacity;
    m_trailCount -= dropped;
    return dropped;
}

int TGeneralParticlesSystem::trailPointsToLay(const Step& s, Vector3<float>& from, bool& sharp) {
    // A nearly still emitter has no usable direction of travel, so its orientation is taken.
    Vector3<float> d = s.speed.lengthSquared() > kStillSpeedSq ? s.speed : s.forward;
    d.normalize();
    from = m_trailCount > 0 ? ring(m_trailCount - 1).base : s.pos;
    Vector3<float> along;
    along.sub(s.pos, from);
    const float distance = along.length();
    Vector3<float> newDir = along;
    if (!newDir.normalizeChecked()) {
        newDir = d;
    }
    // The direction of the last laid segment, or the heading while there are fewer than two
    // distinct points.
    Vector3<float> prevDir = d;
    if (m_trailCount > 1) {
        Vector3<float> last;
        last.sub(ring(m_trailCount - 1).base, ring(m_trailCount - 2).base);
        if (last.normalizeChecked()) {
            prevDir = last;
        }
    }
    float spacing = m_params->SegmentLen;
    // A turn of more than 15 degrees halves the spacing to round the corner. layTrailPoint halves
    // the end coordinate to match, so the texture is not squeezed.
    sharp = prevDir.dot(newDir) < kSharpCos;
    if (sharp) {
        spacing *= 0.5f;
    }
    int n = 0;
    if (distance > spacing) {
        // Rounds to the nearest count: distance 26 at spacing 10 gives 3 points about 8.7 apart.
        // The cap comes before the cast, so a huge jump cannot overflow the int.
        n = static_cast<int>(std::min(distance / spacing + 0.5f, static_cast<float>(m_trailCapacity)));
    } else {
        // An empty trail gets its first point even at a standstill; otherwise the distance keeps
        // growing until it exceeds the spacing.
        n = m_trailCount == 0 ? 1 : 0;
    }
    // Makes room by giving up the oldest points: capacity 50 with 48 in use and 5 to lay drops 3.
    const int room = m_trailCapacity - m_trailCount;
    if (n > room) {
        const int drop = std::min(n - room, m_trailCount);
        m_trailHead = (m_trailHead + drop) % m_trailCapacity;
        m_trailCount -= drop;
        n = std::min(n, m_trailCapacity);
    }
    return n;
}

void TGeneralParticlesSystem::layTrailPoint(const Step& s, const Vector3<float>& from, int m, int n, bool sharp,
                                            float alpha) {
    const TGeneralParticlesSystemParams& P = *m_params;
    LegacyParticle& p = m_particles[static_cast<size_t>((m_trailHead + m_trailCount) % m_trailCapacity)];
    // Raised before the angle below is computed, so the ring positions run from 1 to the capacity.
    ++m_trailCount;
    // The last point, m = n, lands exactly on the emitter's present position.
    const float f = static_cast<float>(m) / static_cast<float>(n);
    p = LegacyParticle{};
    p.base.set(from.x + (s.pos.x - from.x) * f, from.y + (s.pos.y - from.y) * f, from.z + (s.pos.z - from.z) * f);
    const float v = P.EmitTheta.pick(unit());
    if (P.LandComplanar < kRingMode) {
        // Perpendicular to the emitter's motion in the ground plane: speed (3, 4) with v = 0.1
        // gives (0.4, -0.3).
        p.vel.set(v * s.speed.y, -v * s.speed.x, 0.0f);
    } else {
        const float angle = static_cast<float>(m_trailCount) * kFullTurn / static_cast<float>(m_trailCapacity);
        const float sa = std::sin(angle);
        const float ca = std::cos(angle);
        const float scale = v * (1.0f - unit() * P.Rnd);
        // The emitter's horizontal velocity turned by the point's angle, so the points fly apart
        // in all directions.
        p.vel.set((sa * s.speed.y + ca * s.speed.x) * scale, (ca * s.speed.y - sa * s.speed.x) * scale, 0.0f);
        Vector3<float> out = p.vel;
        if (out.normalizeChecked()) {  // a point without a velocity stays where it was laid
            p.base.set(p.base.x + out.x * P.Size.min, p.base.y + out.y * P.Size.min, p.base.z);
        }
    }
    // Points nearer the old end are born older: with n = 4 and a step of 0.04 the ages are 0.03,
    // 0.02, 0.01 and 0.
    p.age = s.dt - static_cast<float>(m) * s.dt / static_cast<float>(n);
    // Rnd only ever darkens: 0.2 scales alpha by a factor between 0.8 and 1.
    p.alpha = alpha * (1.0f - P.Rnd + unit() * P.Rnd);
    p.drawn = p.base;
    const float t = std::clamp(p.age / P.LiveTime, 0.0f, 1.0f);
    const float tp = P.Size.reversed ? 1.0f - t : t;
    p.size = (P.Size.min + (P.Size.max - P.Size.min) * tp) * m_size;
    p.rotation = 0.0f;
    p.endCoord = sharp ? kSharpEnd : kPlainEnd;
}

}  // namespace corelib
