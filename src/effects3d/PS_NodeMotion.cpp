// A particle node's step: the emitter's place, emission into free records and the sub-stepped motion of
// every particle under gravity, gas resistance, wind, attraction, offset curves and ground collision.
#include "context/Context.h"
#include "core/FastMath.h"
#include "effects3d/PS_Node.h"
#include "effects3d/ParticleLanes.h"
#include "effects3d/ParticleRandom.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/TParticleSystem.h"
#include "land/HFLand.h"
#include "land/Landscape.h"
#include "weather/facade/CloudsSettings.h"
#include "weather/facade/I_Weather.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>

namespace corelib {

namespace {

constexpr float kMinSystemLife = 0.00001f;
constexpr float kMinLife = 0.034f;
constexpr float kMaxLife = 300.0f;
constexpr float kMinSize = 0.01f;
constexpr float kMaxSize = 1000.0f;
constexpr float kMaxSpeed = 2500.0f;
constexpr float kMaxRotSpeed = 10.0f;
constexpr float kMinIntensity = 0.1f;
constexpr float kMaxSubStep = 1.0f / 30.0f;
constexpr float kMinSubStep = 0.005f;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = 1.570795f;
constexpr float kTurn = 6.283f;
constexpr float kMaxWind = 20.0f;
constexpr int kWindFrames = 30;
constexpr float kWindRefreshHeight = 1.0f;
constexpr float kWindRefreshSq = 4096.0f;
constexpr float kGroundCache = 1.0f;
constexpr float kMinCollide = 0.01f;
constexpr float kNoCollide = -0.000001f;
constexpr float kStopSpeed = 0.1f;
constexpr float kMinGasResist = 0.00001f;
constexpr float kSpinDriftSpeed = 3.0f;
constexpr float kSpinDrift = 0.0005f;
constexpr float kMinVelSq = 1e-8f;
constexpr float kMinEmissive = 1e-8f;
constexpr int kAlignAcceleration = 4;
constexpr float kMinSpin = 0.000001f;
/// A move of more sub-steps than this (a slow frame or a jump of the clock) catches up in growing steps.
constexpr int kMaxSubSteps = 64;
constexpr float kCatchUpGrowth = 4.0f;
constexpr int kMaxCatchUpSteps = 24;
constexpr double kMinDecay = 1e-6;
constexpr float kMinAttraction = 0.000001f;

float sinT(float a) { return FastSin(a); }
float cosT(float a) { return FastSin(a + kHalfPi); }

bool curveSet(const ParticleCurve& c) { return c.hasKeys() || c.start != 0.0f || c.end != 0.0f; }

/// The process-wide emitter wind, refreshed in frames that are multiples of 30.
struct EmitterWind {
    std::mutex lock;
    int frame = -1;
    Vector3<float> value{0, 0, 0};
};

EmitterWind& emitterWindState() {
    static EmitterWind state;
    return state;
}

/// The weather's wind query is not re-entrant: the moves on the workers ask it one at a time.
std::mutex& windQueryLock() {
    static std::mutex lock;
    return lock;
}

/// Whether the wind differs from place to place: the weather's wind, while a landscape exists and
/// "Clouds" is not below 0; else everywhere the host's global wind.
bool windVaries() { return land::globalLandscape() && WeatherBase::CloudsLevel(-1) >= 0 && GetIWeather(); }

/// The wind at a point: the weather's while a landscape exists and "Clouds" is not below 0 and the weather
/// answers; else the host's global wind.
Vector3<float> windAt(const Vector3<float>& at) {
    constexpr int kWindSamples = 5;
    if (land::globalLandscape() && WeatherBase::CloudsLevel(-1) >= 0) {
        if (I_Weather* weather = GetIWeather()) {
            float sample[kWindSamples] = {};
            const std::lock_guard guard(windQueryLock());
            if (weather->windGetWindInPointLOD2(at.x, at.y, at.z, sample)) {
                return {sample[0], sample[1], sample[2]};
            }
        }
    }
    return {TEffect3D::_globalWind[0], TEffect3D::_globalWind[1], TEffect3D::_globalWind[2]};
}

/// The axis spinning particles drift across, from the effect's yaw and pitch.
Vector3<float> spinAxis(const TEffect3D& effect) {
    constexpr float kDegrees = kPi / 180.0f;
    const Vector3<float>& o = effect.orientation();
    return {cosT(o.y * kDegrees) * cosT(o.x * kDegrees), cosT(o.y * kDegrees) * sinT(o.x * kDegrees),
            sinT(o.y * kDegrees)};
}

/// Samples the wind again once the particle has left the place of its last sample.
template <class P>
[[gnu::always_inline]] inline void refreshWind(P& part, const Vector3<float>& at) {
    const float dx = at.x - part.windAt.x;
    const float dy = at.y - part.windAt.y;
    if (std::fabs(at.z - part.windAt.z) > kWindRefreshHeight || dx * dx + dy * dy > kWindRefreshSq) {
        part.wind = windAt(at);
        part.windAt = at;
    }
}

/// The sub-step of a particle: at most 1/30 and 0.7 sizes of travel, at least 0.005.
[[gnu::always_inline]] inline float subStep(const Vector3<float>& vel, float size, float dt) {
    float s = std::min(dt, kMaxSubStep);
    const float v2 = vel.lengthSquared();
    const float half = size * size * 0.5f;
    if (v2 * s * s > half) {
        s = std::sqrt(half / v2);
    }
    return std::max(s, kMinSubStep);
}

/// A particle's colour and size at t of its life, with the system fade for all but trails and tracers.
template <class P>
void lookAt(P& part, const PS_Params& p, float t) {
    const Colour4 c = p.colour.evaluate(t);
    for (size_t k = 0; k < 4; ++k) {
        part.colour[k] = c[k] + part.colourOffset[k];
    }
    part.size = std::clamp(p.size.evaluate(t) * part.sizeFactor, kMinSize, kMaxSize);
    if (p.Type != kNodeTrail && p.Type != kNodeTracer) {
        part.colour[3] *= part.alphaFactor;
    }
}

/// Gas resistance and wind on a particle moving at speed (its |velocity|), with the deceleration limited
/// to limit[1] of the speed in a sub-step h once the speed is above limit[0].
template <class P>
[[gnu::always_inline]] inline Vector3<float> dragAcceleration(const P& part, float speed, float h, float halfWindK, const float resist[2],
                                const float limit[2]) {
    const float drag = resist[0] * speed + resist[1];
    Vector3<float> acc{halfWindK * part.wind.x + part.gravity.x - drag * part.vel.x,
                       halfWindK * part.wind.y + part.gravity.y - drag * part.vel.y,
                       halfWindK * part.wind.z + part.gravity.z - drag * part.vel.z};
    if (h > 0.0f && speed > limit[0] && limit[1] > 0.0f && acc.dot(part.vel) < 0.0f) {
        const float most = speed * limit[1] / h;
        const float length = acc.length();
        if (length > most) {
            acc.scale(most / length);
        }
    }
    return acc;
}

/// A spinning particle that was faster than speed 3 drifts sideways to its velocity, across the axis that
/// axis() gives.
template <class P, class Axis>
[[gnu::always_inline]] inline void spinDrift(P& part, float speed, const Axis& axis) {
    const float v2 = part.vel.lengthSquared();
    if (!(speed > kSpinDriftSpeed && std::fabs(part.rotSpeed) > kMinSpin && v2 > kMinVelSq)) {
        return;
    }
    const Vector3<float>& w = axis();
    const Vector3<float> vh{part.vel.x / speed, part.vel.y / speed, part.vel.z / speed};
    const float along = w.dot(vh);
    const float f = -kSpinDrift * speed * part.rotSpeed;
    part.vel.set(part.vel.x + f * (w.x - along * vh.x), part.vel.y + f * (w.y - along * vh.y),
                 part.vel.z + f * (w.z - along * vh.z));
}

template <class P>
[[gnu::always_inline]] inline void changeGravity(P& part, float h) {
    part.gravity.set(part.gravity.x + h * part.gravityChange.x, part.gravity.y + h * part.gravityChange.y,
                     part.gravity.z + h * part.gravityChange.z);
}

/// The moving values of a node's particles, four at a time from an index that is a multiple of four.
struct Columns {
    explicit Columns(ParticleArrays& a) : base(a.data()) {}
    [[gnu::always_inline]] float* at(ParticleArrays::Column c, int i) const {
        return base + ParticleArrays::offset(i) + static_cast<size_t>(c) * ParticleArrays::kBlock;
    }
    [[gnu::always_inline]] Lanes load(ParticleArrays::Column c, int i) const { return Lanes::load(at(c, i)); }
    [[gnu::always_inline]] void store(ParticleArrays::Column c, int i, Lanes v) const { v.store(at(c, i)); }
    float* base;
};


/// The emitter's place in all four lanes.
struct LanesOrigin {
    Lanes x, y, z;
};

/// The bounds of the particles moved four at a time, lane by lane, as stepParticles keeps them for the
/// others; folded into theirs at the end.
struct QuadBounds {
    explicit QuadBounds(float reach) : reach(Lanes::all(reach)) {}

    void add(Lanes x, Lanes y, Lanes z, Lanes size) {
        const Lanes e = reach * size;
        const Lanes at[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = min(lo[k], at[k] - e);
            hi[k] = max(hi[k], at[k] + e);
            centreLo[k] = min(centreLo[k], at[k]);
            centreHi[k] = max(centreHi[k], at[k]);
        }
        largest = max(largest, size);
    }

    void foldInto(Vector3<float>& boxLo, Vector3<float>& boxHi, Vector3<float>& cLo, Vector3<float>& cHi,
                  float& big) const {
        for (int lane = 0; lane < 4; ++lane) {
            boxLo.set(std::min(boxLo.x, lo[0].lane(lane)), std::min(boxLo.y, lo[1].lane(lane)),
                      std::min(boxLo.z, lo[2].lane(lane)));
            boxHi.set(std::max(boxHi.x, hi[0].lane(lane)), std::max(boxHi.y, hi[1].lane(lane)),
                      std::max(boxHi.z, hi[2].lane(lane)));
            cLo.set(std::min(cLo.x, centreLo[0].lane(lane)), std::min(cLo.y, centreLo[1].lane(lane)),
                    std::min(cLo.z, centreLo[2].lane(lane)));
            cHi.set(std::max(cHi.x, centreHi[0].lane(lane)), std::max(cHi.y, centreHi[1].lane(lane)),
                    std::max(cHi.z, centreHi[2].lane(lane)));
            big = std::max(big, largest.lane(lane));
        }
    }

    Lanes reach;
    Lanes lo[3] = {Lanes::all(FLT_MAX), Lanes::all(FLT_MAX), Lanes::all(FLT_MAX)};
    Lanes hi[3] = {Lanes::all(-FLT_MAX), Lanes::all(-FLT_MAX), Lanes::all(-FLT_MAX)};
    Lanes centreLo[3] = {Lanes::all(FLT_MAX), Lanes::all(FLT_MAX), Lanes::all(FLT_MAX)};
    Lanes centreHi[3] = {Lanes::all(-FLT_MAX), Lanes::all(-FLT_MAX), Lanes::all(-FLT_MAX)};
    Lanes largest = Lanes::all(0.0f);
};

/// A line over the life, start + (end - start) t, with its slope taken once; a keyed curve is asked.
template <class Curve, class Value>
class LifeLine {
public:
    explicit LifeLine(const Curve& curve) : m_curve(curve), m_keyed(curve.hasKeys()), m_start(curve.start) {
        if constexpr (std::is_same_v<Value, float>) {
            m_slope = curve.end - curve.start;
        } else {
            for (size_t c = 0; c < m_slope.size(); ++c) {
                m_slope[c] = curve.end[c] - curve.start[c];
            }
        }
    }
    bool keyed() const { return m_keyed; }
    const Value& start() const { return m_start; }
    const Value& slope() const { return m_slope; }
    /// Component c of the line at t, for a curve without keys.
    [[gnu::always_inline]] float lineAt(size_t c, float t) const { return m_start[c] + m_slope[c] * t; }
    [[gnu::always_inline]] Value at(float t) const {
        if (m_keyed) {
            return m_curve.evaluate(t);
        }
        if constexpr (std::is_same_v<Value, float>) {
            return m_start + m_slope * t;
        } else {
            Value out;
            for (size_t c = 0; c < out.size(); ++c) {
                out[c] = m_start[c] + m_slope[c] * t;
            }
            return out;
        }
    }

private:
    const Curve& m_curve;
    bool m_keyed;
    Value m_start;
    Value m_slope{};
};

/// What a particle's sub-steps read and write, held apart from its record while it moves, by the names
/// the force rules use: the record is read once and written once.
struct MovingParticle {
    Vector3<float> vel;
    Vector3<float> gravity;
    Vector3<float> gravityChange;
    Vector3<float> wind;
    Vector3<float> windAt;
    float rotSpeed;
    float age;
    float angle;

    template <class P>
    explicit MovingParticle(const P& p)
        : vel(p.vel),
          gravity(p.gravity),
          gravityChange(p.gravityChange),
          wind(p.wind),
          windAt(p.windAt),
          rotSpeed(p.rotSpeed),
          age(p.age),
          angle(p.angle) {}
    template <class P>
    void storeInto(P& p) const {
        p.vel = vel;
        p.gravity = gravity;
        p.wind = wind;
        p.windAt = windAt;
        p.age = age;
        p.angle = angle;
    }
};

/// A particle's moving values where they lie in the arrays, by the names of a record's, so that the motion
/// of a simple system moves a particle in place, the catch-up too.
class InArrays {
public:
    /// Three values of the arrays as one vector.
    class Triple {
    public:
        Triple(float* at, ParticleArrays::Column first) : x(value(at, first)), y(value(at, first + 1)), z(value(at, first + 2)) {}
        operator Vector3<float>() const { return {x, y, z}; }
        Triple& operator=(const Vector3<float>& v) {
            x = v.x, y = v.y, z = v.z;
            return *this;
        }
        void set(float a, float b, float c) { x = a, y = b, z = c; }
        float& x;
        float& y;
        float& z;
    };
    /// The four channels of the colour.
    class Channels {
    public:
        explicit Channels(float* at) : m_at(at) {}
        float& operator[](size_t k) const { return value(m_at, ParticleArrays::kRed + static_cast<int>(k)); }

    private:
        float* m_at;
    };

    InArrays(ParticleArrays& a, int i)
        : arrays(a),
          index(i),
          m_at(a.data() + ParticleArrays::offset(i)),
          pos(m_at, ParticleArrays::kPosX),
          vel(m_at, ParticleArrays::kVelX),
          gravity(m_at, ParticleArrays::kGravityX),
          gravityChange(m_at, ParticleArrays::kGravityChangeX),
          windAt(m_at, ParticleArrays::kWindAtX),
          wind(m_at, ParticleArrays::kWindX),
          colour(m_at),
          age(value(m_at, ParticleArrays::kAge)),
          life(value(m_at, ParticleArrays::kLife)),
          size(value(m_at, ParticleArrays::kSize)),
          rotSpeed(value(m_at, ParticleArrays::kRotSpeed)),
          angle(value(m_at, ParticleArrays::kAngle)),
          sizeFactor(value(m_at, ParticleArrays::kSizeFactor)),
          alphaFactor(value(m_at, ParticleArrays::kAlphaFactor)),
          alive(a.alive()[i]),
          colourOffset(a.colourOffset(i)) {}

    ParticleArrays& arrays;
    const int index;

private:
    static float& value(float* at, int c) { return at[static_cast<size_t>(c) * ParticleArrays::kBlock]; }
    float* m_at;

public:
    Triple pos, vel, gravity, gravityChange, windAt, wind;
    Channels colour;
    float& age;
    float& life;
    float& size;
    float& rotSpeed;
    float& angle;
    float& sizeFactor;
    float& alphaFactor;
    uint8_t& alive;
    const Colour4& colourOffset;
};

/// The motion of a system without collision, offset curves, attraction, acceleration alignment, links
/// or child effects, with the system's values taken once for all its particles. It gives what the whole
/// rule gives: a sub-step of length 0 changes nothing there but the wind sample, so it only samples, and
/// colour and size are taken once, at the age of the last sub-step. It reads and writes a particle's moving
/// values and whether it lives, and reads its colour offset, nothing else, and so does the catch-up it hands
/// long moves to.
class PlainMotion {
public:
    PlainMotion(PS_Node& node, const PS_Params& p, const TEffect3D& effect, bool drag)
        : m_node(node),
          m_colour(p.colour),
          m_colourOffset(p.colour.variation),
          m_size(p.size),
          m_wind(p.WindK > 0.0f),
          m_drag(drag),
          m_spinDrifts(drag && !(p.RotSpeed[0] == 0.0f && p.RotSpeed[1] == 0.0f)),
          m_halfWindK(0.5f * p.WindK),
          m_resist{p.GasResist[0], p.GasResist[1]},
          m_limit{p.LimitDeccel[0], p.LimitDeccel[1]},
          m_emissive(p.Emissive > kMinEmissive ? p.Emissive : 0.0f),
          m_effect(effect),
          m_windEverywhere(m_wind && !windVaries()),
          m_lanes(*this) {}

    /// P: a record (TParticle) or a particle in place (InArrays).
    template <class P>
    [[gnu::always_inline]] bool advance(P& part, float dt, const Vector3<float>& origin) const {
        if (part.age + dt >= part.life) {
            part.alive = false;
            part.age = -1.0f;
            return false;
        }
        const float s = subStep(part.vel, part.size, dt);
        const int n = static_cast<int>(dt / s);
        if (n > kMaxSubSteps) {
            return m_node.catchUp(part, dt, s);
        }
        MovingParticle m(part);
        Vector3<float> rel{part.pos.x - origin.x, part.pos.y - origin.y, part.pos.z - origin.z};
        steps += n + 1;
        for (int i = 0; i < n; ++i) {
            stepBy(m, rel, origin, s);
        }
        const float last = dt - static_cast<float>(n) * s;
        if (last != 0.0f || (m_drag && std::fabs(m.rotSpeed) > kMinSpin)) {
            stepBy(m, rel, origin, last);
        } else if (m_wind) {
            refreshWind(m, Vector3<float>{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z});
        }
        m.storeInto(part);
        look(part, std::clamp(m.age / part.life, 0.0f, 1.0f));
        part.pos.set(origin.x + rel.x, origin.y + rel.y, origin.z + rel.z);
        return true;
    }

    /// Whether a step of dt is one sub-step of the whole dt for every particle that is not too fast for
    /// its size: then four at a time may take advanceQuad.
    bool movesQuads(float dt) const { return dt >= kMinSubStep && dt <= kMaxSubStep; }

    /// Moves four live particles side by side, one in each lane, by the same operations as advance, when
    /// each of them takes the common path: it lives on and one sub-step of dt covers its move. Otherwise it
    /// writes nothing and answers false. The four are those from index i, a multiple of four.
    /// kWeather: the wind is sampled from the weather, a call for each lane that is due (see windAt); without
    /// it, a due sample is the global wind, and the move calls nothing.
    template <bool kWeather>
    bool advanceQuad(const Columns& q, int i, float dt, const LanesOrigin& origin, QuadBounds& bounds) const {
        using C = ParticleArrays;
        const Lanes age0 = q.load(C::kAge, i), life = q.load(C::kLife, i), size0 = q.load(C::kSize, i);
        Lanes vx = q.load(C::kVelX, i), vy = q.load(C::kVelY, i), vz = q.load(C::kVelZ, i);
        const Lanes h = Lanes::all(dt);
        const Lanes v2 = vx * vx + vy * vy + vz * vz;
        if (any((age0 + h >= life) | (v2 * h * h > size0 * size0 * Lanes::all(0.5f)))) {
            return false;
        }
        Lanes age = age0;
        const Lanes px = q.load(C::kPosX, i), py = q.load(C::kPosY, i), pz = q.load(C::kPosZ, i);
        Lanes gx = q.load(C::kGravityX, i), gy = q.load(C::kGravityY, i), gz = q.load(C::kGravityZ, i);
        Lanes windAtX = q.load(C::kWindAtX, i), windAtY = q.load(C::kWindAtY, i), windAtZ = q.load(C::kWindAtZ, i);
        Lanes windX = q.load(C::kWindX, i), windY = q.load(C::kWindY, i), windZ = q.load(C::kWindZ, i);
        Lanes angle = q.load(C::kAngle, i);
        const Lanes cx = q.load(C::kGravityChangeX, i), cy = q.load(C::kGravityChangeY, i),
                    cz = q.load(C::kGravityChangeZ, i), rot = q.load(C::kRotSpeed, i);
        const Lanes ox = origin.x, oy = origin.y, oz = origin.z;
        Lanes relX = px - ox, relY = py - oy, relZ = pz - oz;
        // The wind is sampled again, lane by lane, where a particle has left the place of its last sample.
        bool sampled = false;
        const auto refreshWinds = [&]() __attribute__((always_inline)) {
            const Lanes atX = ox + relX, atY = oy + relY, atZ = oz + relZ;
            const Lanes dx = atX - windAtX;
            const Lanes dy = atY - windAtY;
            const Lanes due = (abs(atZ - windAtZ) > Lanes::all(kWindRefreshHeight)) |
                              (dx * dx + dy * dy > Lanes::all(kWindRefreshSq));
            const int lanes = _mm_movemask_ps(due.v);
            if (lanes == 0) {
                return;
            }
            sampled = true;
            if constexpr (!kWeather) {
                windX = select(due, m_lanes.wind[0], windX), windY = select(due, m_lanes.wind[1], windY),
                windZ = select(due, m_lanes.wind[2], windZ);
            } else {
                alignas(16) float at[3][4], sample[3][4];
                atX.store(at[0]), atY.store(at[1]), atZ.store(at[2]);
                windX.store(sample[0]), windY.store(sample[1]), windZ.store(sample[2]);
                for (int k = 0; k < 4; ++k) {
                    if (lanes & (1 << k)) {
                        const Vector3<float> w = windAt(Vector3<float>{at[0][k], at[1][k], at[2][k]});
                        sample[0][k] = w.x, sample[1][k] = w.y, sample[2][k] = w.z;
                    }
                }
                windX = Lanes::load(sample[0]), windY = Lanes::load(sample[1]), windZ = Lanes::load(sample[2]);
            }
            windAtX = select(due, atX, windAtX), windAtY = select(due, atY, windAtY),
            windAtZ = select(due, atZ, windAtZ);
        };
        if (m_wind) {
            refreshWinds();
        }
        age = age + h;
        relX = relX + h * vx, relY = relY + h * vy, relZ = relZ + h * vz;
        if (!m_drag) {
            vx = vx + h * gx, vy = vy + h * gy, vz = vz + h * gz;
        } else {
            const Lanes speed = sqrt(v2);
            const Lanes drag = m_lanes.resist[0] * speed + m_lanes.resist[1];
            const Lanes windK = m_lanes.halfWindK;
            Lanes ax = windK * windX + gx - drag * vx;
            Lanes ay = windK * windY + gy - drag * vy;
            Lanes az = windK * windZ + gz - drag * vz;
            if (dt > 0.0f && m_limit[1] > 0.0f) {
                const Lanes against =
                    (speed > m_lanes.limit[0]) & (ax * vx + ay * vy + az * vz < Lanes::all(0.0f));
                if (any(against)) {
                    const Lanes most = speed * m_lanes.limit[1] / h;
                    const Lanes length = sqrt(ax * ax + ay * ay + az * az);
                    const Lanes over = against & (length > most);
                    const Lanes ratio = most / length;
                    ax = select(over, ax * ratio, ax), ay = select(over, ay * ratio, ay),
                    az = select(over, az * ratio, az);
                }
            }
            vx = vx + h * ax, vy = vy + h * ay, vz = vz + h * az;
            if (m_spinDrifts) {
                driftLanes(vx, vy, vz, speed, rot);
            }
        }
        gx = gx + h * cx, gy = gy + h * cy, gz = gz + h * cz;
        angle = angle + h * rot;
        if (m_wind) {
            refreshWinds();
        }
        if (m_drag) {
            // A spinning particle under gas resistance takes the last sub-step of length 0, where it drifts.
            const Lanes spinning = abs(rot) > Lanes::all(kMinSpin);
            if (any(spinning)) {
                const Lanes none = Lanes::all(0.0f);
                age = select(spinning, age + none, age);
                relX = select(spinning, relX + none * vx, relX), relY = select(spinning, relY + none * vy, relY);
                relZ = select(spinning, relZ + none * vz, relZ);
                const Lanes speed = sqrt(vx * vx + vy * vy + vz * vz);
                const Lanes drag = m_lanes.resist[0] * speed + m_lanes.resist[1];
                const Lanes windK = m_lanes.halfWindK;
                Lanes wx = vx + none * (windK * windX + gx - drag * vx);
                Lanes wy = vy + none * (windK * windY + gy - drag * vy);
                Lanes wz = vz + none * (windK * windZ + gz - drag * vz);
                if (m_spinDrifts) {
                    driftLanes(wx, wy, wz, speed, rot);
                }
                vx = select(spinning, wx, vx), vy = select(spinning, wy, vy), vz = select(spinning, wz, vz);
                gx = select(spinning, gx + none * cx, gx), gy = select(spinning, gy + none * cy, gy);
                gz = select(spinning, gz + none * cz, gz);
                angle = select(spinning, angle + none * rot, angle);
            }
        }
        q.store(C::kPosX, i, ox + relX), q.store(C::kPosY, i, oy + relY), q.store(C::kPosZ, i, oz + relZ);
        q.store(C::kAge, i, age);
        q.store(C::kVelX, i, vx), q.store(C::kVelY, i, vy), q.store(C::kVelZ, i, vz);
        q.store(C::kGravityX, i, gx), q.store(C::kGravityY, i, gy), q.store(C::kGravityZ, i, gz);
        q.store(C::kAngle, i, angle);
        if (sampled) {
            q.store(C::kWindAtX, i, windAtX), q.store(C::kWindAtY, i, windAtY), q.store(C::kWindAtZ, i, windAtZ);
            q.store(C::kWindX, i, windX), q.store(C::kWindY, i, windY), q.store(C::kWindZ, i, windZ);
        }
        steps += 8;
        lookQuad(q, i, origin, bounds);
        return true;
    }

    /// advanceQuad where the wind is the weather's: apart, so that the move without calls keeps its values
    /// in registers.
    [[gnu::noinline]] bool advanceWeatherQuad(const Columns& q, int i, float dt, const LanesOrigin& origin,
                                              QuadBounds& bounds) const {
        return advanceQuad<true>(q, i, dt, origin, bounds);
    }
    /// Whether the wind is sampled from the weather.
    bool samplesWeather() const { return m_wind && !m_windEverywhere; }

private:
    /// The colour and size of the four particles from index i at the age they were just moved to, as look
    /// gives them, and the bounds widened to them. Apart from the motion, so that neither holds the other's
    /// values in registers.
    [[gnu::noinline]] void lookQuad(const Columns& q, int i, const LanesOrigin& origin, QuadBounds& bounds) const {
        using C = ParticleArrays;
        const Lanes t = clamp(q.load(C::kAge, i) / q.load(C::kLife, i), Lanes::all(0.0f), Lanes::all(1.0f));
        Lanes red, green, blue, opacity;
        colourLanes(t, red, green, blue, opacity);
        // Emission gives every particle of the system the same offset: the quads take it from the system.
        red = red + m_lanes.colourOffset[0], green = green + m_lanes.colourOffset[1];
        blue = blue + m_lanes.colourOffset[2], opacity = opacity + m_lanes.colourOffset[3];
        const Lanes size =
            clamp(sizeLanes(t) * q.load(C::kSizeFactor, i), Lanes::all(kMinSize), Lanes::all(kMaxSize));
        opacity = opacity * q.load(C::kAlphaFactor, i);
        if (m_emissive != 0.0f) {
            const Lanes e = m_lanes.emissive;
            red = red * e, green = green * e, blue = blue * e, opacity = opacity * e;
        }
        const Lanes zero = Lanes::all(0.0f), one = Lanes::all(1.0f);
        red = clamp(red, zero, one), green = clamp(green, zero, one), blue = clamp(blue, zero, one);
        opacity = clamp(opacity, zero, one);
        q.store(C::kSize, i, size);
        q.store(C::kRed, i, red), q.store(C::kGreen, i, green), q.store(C::kBlue, i, blue);
        q.store(C::kAlpha, i, opacity);
        bounds.add(q.load(C::kPosX, i) - origin.x, q.load(C::kPosY, i) - origin.y, q.load(C::kPosZ, i) - origin.z,
                   size);
    }

    [[gnu::always_inline]] void stepBy(MovingParticle& m, Vector3<float>& rel, const Vector3<float>& origin,
                                       float h) const {
        if (m_wind) {
            refreshWind(m, Vector3<float>{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z});
        }
        m.age += h;
        rel.set(rel.x + h * m.vel.x, rel.y + h * m.vel.y, rel.z + h * m.vel.z);
        forces(m, h);
        m.angle += h * m.rotSpeed;
    }

    [[gnu::always_inline]] void forces(MovingParticle& m, float h) const {
        if (!m_drag) {
            m.vel.set(m.vel.x + h * m.gravity.x, m.vel.y + h * m.gravity.y, m.vel.z + h * m.gravity.z);
        } else {
            const float speed = m.vel.length();
            const Vector3<float> acc = dragAcceleration(m, speed, h, m_halfWindK, m_resist, m_limit);
            m.vel.set(m.vel.x + h * acc.x, m.vel.y + h * acc.y, m.vel.z + h * acc.z);
            if (m_spinDrifts) {
                spinDrift(m, speed, [this]() -> const Vector3<float>& { return spin(); });
            }
        }
        changeGravity(m, h);
    }

    /// Colour and size at t of the life, the colour clamped as the move leaves it; each channel is worked
    /// in a register of its own and written once.
    template <class P>
    [[gnu::always_inline]] void look(P& part, float t) const {
        float channel[4];
        if (m_colour.keyed()) {
            const Colour4 c = m_colour.at(t);
            for (size_t k = 0; k < 4; ++k) {
                channel[k] = c[k];
            }
        } else {
            for (size_t k = 0; k < 4; ++k) {
                channel[k] = m_colour.lineAt(k, t);
            }
        }
        for (size_t k = 0; k < 4; ++k) {
            channel[k] += part.colourOffset[k];
        }
        part.size = std::clamp(m_size.at(t) * part.sizeFactor, kMinSize, kMaxSize);
        channel[3] *= part.alphaFactor;
        for (size_t k = 0; k < 4; ++k) {
            if (m_emissive != 0.0f) {
                channel[k] *= m_emissive;
            }
            part.colour[k] = std::clamp(channel[k], 0.0f, 1.0f);
        }
    }

    /// The sideways drift of spinning particles (spinDrift) lane by lane: speed is each one's speed before
    /// its velocity changed to (vx, vy, vz).
    void driftLanes(Lanes& vx, Lanes& vy, Lanes& vz, Lanes speed, Lanes rot) const {
        const Lanes v2 = vx * vx + vy * vy + vz * vz;
        const Lanes drifts = (speed > Lanes::all(kSpinDriftSpeed)) & (abs(rot) > Lanes::all(kMinSpin)) &
                             (v2 > Lanes::all(kMinVelSq));
        if (!any(drifts)) {
            return;
        }
        const Vector3<float>& axis = spin();
        const Lanes wx = Lanes::all(axis.x), wy = Lanes::all(axis.y), wz = Lanes::all(axis.z);
        const Lanes hx = vx / speed, hy = vy / speed, hz = vz / speed;
        const Lanes along = wx * hx + wy * hy + wz * hz;
        const Lanes f = Lanes::all(-kSpinDrift) * speed * rot;
        vx = select(drifts, vx + f * (wx - along * hx), vx);
        vy = select(drifts, vy + f * (wy - along * hy), vy);
        vz = select(drifts, vz + f * (wz - along * hz), vz);
    }

    /// The colour line at the lanes' t, or the keyed curve asked lane by lane.
    void colourLanes(Lanes t, Lanes& red, Lanes& green, Lanes& blue, Lanes& opacity) const {
        if (!m_colour.keyed()) {
            red = m_lanes.colourStart[0] + m_lanes.colourSlope[0] * t;
            green = m_lanes.colourStart[1] + m_lanes.colourSlope[1] * t;
            blue = m_lanes.colourStart[2] + m_lanes.colourSlope[2] * t;
            opacity = m_lanes.colourStart[3] + m_lanes.colourSlope[3] * t;
            return;
        }
        alignas(16) float c[4][4];
        for (int k = 0; k < 4; ++k) {
            const Colour4 at = m_colour.at(t.lane(k));
            for (int channel = 0; channel < 4; ++channel) {
                c[channel][k] = at[static_cast<size_t>(channel)];
            }
        }
        red = Lanes::load(c[0]), green = Lanes::load(c[1]), blue = Lanes::load(c[2]), opacity = Lanes::load(c[3]);
    }

    Lanes sizeLanes(Lanes t) const {
        if (!m_size.keyed()) {
            return m_lanes.sizeStart + m_lanes.sizeSlope * t;
        }
        return {_mm_set_ps(m_size.at(t.lane(3)), m_size.at(t.lane(2)), m_size.at(t.lane(1)), m_size.at(t.lane(0)))};
    }

    PS_Node& m_node;
    LifeLine<ParticleColorCurve, Colour4> m_colour;
    /// The colour offset emission gives each particle.
    Colour4 m_colourOffset;
    LifeLine<ParticleCurve, float> m_size;
    bool m_wind;
    bool m_drag;
    /// Whether any particle of the system spins: only a spinning one drifts.
    bool m_spinDrifts;
    float m_halfWindK;
    float m_resist[2];
    float m_limit[2];
    /// The emissive factor, 0 when the colour is not scaled.
    float m_emissive;
    const TEffect3D& m_effect;
    /// Whether every wind sample is the host's global wind, the same everywhere (see windAt).
    bool m_windEverywhere;
    /// The system's values that the moves four at a time use, each in all four lanes once for all quads.
    struct Broadcast {
        explicit Broadcast(const PlainMotion& m)
            : resist{Lanes::all(m.m_resist[0]), Lanes::all(m.m_resist[1])},
              limit{Lanes::all(m.m_limit[0]), Lanes::all(m.m_limit[1])},
              halfWindK(Lanes::all(m.m_halfWindK)),
              emissive(Lanes::all(m.m_emissive)),
              sizeStart(Lanes::all(m.m_size.start())),
              sizeSlope(Lanes::all(m.m_size.slope())),
              wind{Lanes::all(TEffect3D::_globalWind[0]), Lanes::all(TEffect3D::_globalWind[1]),
                   Lanes::all(TEffect3D::_globalWind[2])} {
            for (size_t c = 0; c < 4; ++c) {
                colourStart[c] = Lanes::all(m.m_colour.start()[c]);
                colourOffset[c] = Lanes::all(m.m_colourOffset[c]);
                colourSlope[c] = Lanes::all(m.m_colour.slope()[c]);
            }
        }
        Lanes resist[2];
        Lanes limit[2];
        Lanes halfWindK;
        Lanes emissive;
        Lanes sizeStart;
        Lanes sizeSlope;
        Lanes colourStart[4];
        Lanes colourSlope[4];
        Lanes colourOffset[4];
        /// The global wind, which every sample takes while the wind is the same everywhere.
        Lanes wind[3];
    };
    const Broadcast m_lanes;
    mutable Vector3<float> m_spin{0, 0, 0};
    mutable bool m_spinKnown = false;

    const Vector3<float>& spin() const {
        if (!m_spinKnown) {
            m_spin = spinAxis(m_effect);
            m_spinKnown = true;
        }
        return m_spin;
    }

public:
    /// The sub-steps taken so far.
    mutable int steps = 0;
};

Vector3<float> rotated(const Matrix4_<float>& m, const Vector3<float>& v) {
    Vector3<float> out;
    m.transform(v, out);
    return out;
}

}  // namespace

Vector3<float> PS_Node::emitterWind(const Vector3<float>& at) {
    EmitterWind& w = emitterWindState();
    const std::lock_guard guard(w.lock);
    if (g_frameCounter != w.frame && g_frameCounter % kWindFrames == 0) {
        w.frame = g_frameCounter;
        const Vector3<float> sample = windAt(at);
        w.value.set(std::clamp(sample.x, -kMaxWind, kMaxWind), std::clamp(sample.y, -kMaxWind, kMaxWind),
                    std::clamp(sample.z, -kMaxWind, kMaxWind));
    }
    return w.value;
}

Vector3<float> PS_Node::worldPos() const {
    const Vector3<double>& e = owner.position();
    return {static_cast<float>(e.x) + pos.x, static_cast<float>(e.y) + pos.y, static_cast<float>(e.z) + pos.z};
}

void PS_Node::updatePosition() {
    const PS_Params& p = params();
    owner.orientMatrix().transform(Vector3<float>{p.Offset[0], p.Offset[1], p.Offset[2]}, pos);
    if (owner.state() == kEffectNew) {
        prevPos = pos;
    } else if (p.Type != kNodeTracer) {
        phi += owner.timeStep() * p.SystemPhiThetaRad[0];
        theta += owner.timeStep() * p.SystemPhiThetaRad[1];
    }
}

template <bool kPlain>
void PS_Node::stepParticles() {
    const PS_Params& p = params();
    const Vector3<float> origin = worldPos();
    const float reach = std::max(p.Aspect[0], 1.0f);
    const float dt = owner.timeStep();
    const PlainMotion plain(*this, p, owner, m_drag);
    Vector3<float> lo = boxMin;
    Vector3<float> hi = boxMax;
    Vector3<float> centreLo{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3<float> centreHi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float largest = 0.0f;
    int first = -1;
    int last = -1;
    int live = 0;
    int children = 0;
    const int count = particles.size();
    uint8_t* const alive = particles.alive();
    TEffect3D* const* const childOf = particles.children();
    m_free.resize(static_cast<size_t>(count));
    int* const free = m_free.data();
    int freed = 0;
    // A dead record is free; the child of a dead particle lives on, stepped and counted until it ends.
    const auto freeOne = [&](int i) {
        TEffect3D* const child = childOf[i];
        children += child && child->PreRender() ? 1 : 0;
        free[freed++] = i;
    };
    const auto stepOne = [&](int i) {
        if (!alive[i]) {
            freeOne(i);
            return;
        }
        float& age = particles.value(ParticleArrays::kAge, i);
        if (age + dt >= particles.value(ParticleArrays::kLife, i)) {
            // What every rule does first, without copying the record: the life is over.
            alive[i] = 0;
            age = -1.0f;
            freeOne(i);
            return;
        }
        // The motion of a simple system moves the particle where it lies (see PlainMotion).
        bool livesOn = false;
        if constexpr (kPlain) {
            InArrays particle(particles, i);
            livesOn = plain.advance(particle, dt, origin);
        } else {
            TParticle particle = particles.get(i);
            livesOn = advance(particle, dt);
            particles.put(i, particle);
        }
        if (!livesOn) {
            freeOne(i);
            return;
        }
        const Vector3<float> at = particles.pos(i);
        const float size = particles.value(ParticleArrays::kSize, i);
        const Vector3<float> rel{at.x - origin.x, at.y - origin.y, at.z - origin.z};
        const float e = reach * size;
        lo.set(std::min(lo.x, rel.x - e), std::min(lo.y, rel.y - e), std::min(lo.z, rel.z - e));
        hi.set(std::max(hi.x, rel.x + e), std::max(hi.y, rel.y + e), std::max(hi.z, rel.z + e));
        centreLo.set(std::min(centreLo.x, rel.x), std::min(centreLo.y, rel.y), std::min(centreLo.z, rel.z));
        centreHi.set(std::max(centreHi.x, rel.x), std::max(centreHi.y, rel.y), std::max(centreHi.z, rel.z));
        largest = std::max(largest, size);
        first = first < 0 ? i : first;
        last = i;
        ++live;
    };
    int i = 0;
    if (kPlain && plain.movesQuads(dt)) {
        const Columns columns(particles);
        const bool weather = plain.samplesWeather();
        const LanesOrigin origin4{Lanes::all(origin.x), Lanes::all(origin.y), Lanes::all(origin.z)};
        QuadBounds quads(reach);
        constexpr uint32_t kAllAlive = 0x01010101u;
        for (; i + 4 <= count; i += 4) {
            uint32_t four = 0;
            std::memcpy(&four, alive + i, sizeof four);
            const bool moved = four == kAllAlive && (weather ? plain.advanceWeatherQuad(columns, i, dt, origin4, quads)
                                                             : plain.advanceQuad<false>(columns, i, dt, origin4, quads));
            if (moved) {
                first = first < 0 ? i : first;
                last = i + 3;
                live += 4;
                continue;
            }
            if (four == 0) {
                for (int k = i; k < i + 4; ++k) {
                    freeOne(k);
                }
                continue;
            }
            for (int k = i; k < i + 4; ++k) {
                stepOne(k);
            }
        }
        quads.foldInto(lo, hi, centreLo, centreHi, largest);
    }
    for (; i < count; ++i) {
        stepOne(i);
    }
    m_freeCount = freed;
    m_centreMin = centreLo;
    m_centreMax = centreHi;
    m_largestSize = largest;
    m_centresKnown = true;
    integrationSteps += plain.steps;
    boxMin = lo;
    boxMax = hi;
    firstLive = first;
    lastLive = last;
    liveCount = live;
    liveChildren = children;
}

int PS_Node::Step() {
    const PS_Params& p = params();
    const bool hasChildren = p.EffectName.c_str()[0] != 0;
    // A node still waiting for its start delay is running: its particles are yet to come.
    if (timer < 0.0f) {
        return owner.state() == kEffectLifeOver ? kNodeFinished : kNodeRunning;
    }
    if (!(timer < systemLife + kMinSystemLife || liveCount > 0)) {
        int children = 0;
        TEffect3D* const* const childOf = particles.children();
        for (int i = 0; i < particles.size(); ++i) {
            children += childOf[i] && childOf[i]->PreRender() ? 1 : 0;
        }
        liveChildren = children;
        return hasChildren && children > 0 ? kNodeRunning : kNodeFinished;
    }
    m_centresKnown = false;
    m_visibleAlpha = 0.0f;  // the particles move: the count's sum is gone with them
    m_alphaOfAll = false;
    const float startTimer = timer;
    updatePosition();
    if (owner.state() == kEffectNew && !p.EmitSingleShot) {
        return 0;
    }
    emissionStopped = 0;
    liveCount = 0;
    firstLive = lastLive = -1;
    liveChildren = 0;
    emptyBox();
    if (m_plainMotion) {
        stepParticles<true>();
    } else {
        stepParticles<false>();
    }
    if (p.EmitSingleShot && !(budget > emitted)) {
        systemLife = owner.age();
        timer = owner.age() + kMinSystemLife;
    }
    int result = 2;
    const bool over = startTimer >= systemLife + kMinSystemLife && systemLife >= kMinSystemLife;
    if (over || owner.state() == kEffectLifeOver || (systemLife >= kMinSystemLife && !(systemLife > timer))) {
        result = liveCount > 0 || liveChildren > 0 ? 3 : kNodeFinished;
    } else if (owner.intensity() > 0.0f) {
        m_freeListed = true;
        Emit();
    }
    m_freeListed = false;
    prevPos = pos;
    return result;
}

void PS_Node::Emit() {
    const PS_Params& p = params();
    // A particle born longer ago than the longest life is born dead: a step longer than that (a jump of the
    // clock) emits over its last part only.
    const float longest = std::clamp(p.maxLife() * lifeScale * owner.intensity(), kMinLife, kMaxLife);
    const float dt = std::min(owner.timeStep(), longest);
    const float k = std::clamp(owner.intensity(), kMinIntensity, 1.0f);
    const float owed = dt * emissionRate / k + emissionRemainder;
    if (emissionStopped) {
        emissionRemainder = owed;
        return;
    }
    int n = owed > 0.0f ? static_cast<int>(std::min(owed, static_cast<float>(capacity))) : 0;
    emissionRemainder = owed - std::trunc(owed);
    if (n == 0) {
        return;
    }
    const Vector3<float> origin = worldPos();
    const Vector3<float>& eye = owner.moveEye();
    const float d = owner.moveDistanceSq(origin.distanceSquared(&eye.x));
    const Vector3<float> speed{static_cast<float>(owner.speed().x), static_cast<float>(owner.speed().y),
                               static_cast<float>(owner.speed().z)};
    const Vector3<float> wind = emitterWind(origin);
    const Vector3<float> v{speed.x + wind.x, speed.y + wind.y, speed.z + wind.z};
    const bool outOfRange = d < p.DistMinMax[0] * p.DistMinMax[0] || d > p.DistMinMax[1] * p.DistMinMax[1];
    const float v2 = v.lengthSquared();
    const bool outOfSpeed = v2 < p.SpeedMinMax[0] * p.SpeedMinMax[0] || v2 > p.SpeedMinMax[1] * p.SpeedMinMax[1];
    if (outOfRange || outOfSpeed) {
        if (p.EmitSingleShot) {
            emitted = budget;
        }
        return;
    }
    const int count = n;
    // Every draw of the emission under one hold of the generator; a child effect's loader draws too.
    std::optional<ParticleRandom::Hold> draws;
    if (p.EffectName.c_str()[0] == 0) {
        m_draws = &draws.emplace();
    }
    const Birth start = birth();
    // The first moves of a plain system share its values, taken once here.
    std::optional<PlainMotion> plain;
    if (m_plainMotion) {
        plain.emplace(*this, p, owner, m_drag);
    }
    const auto emitInto = [&](int i) {
        ++liveCount;
        firstLive = firstLive < 0 || i < firstLive ? i : firstLive;
        lastLive = std::max(lastLive, i);
        TParticle particle = particles.get(i);
        const float timeOffset = static_cast<float>(n) * dt / static_cast<float>(count);
        if (giveLife(particle, start, speed, timeOffset, &wind)) {
            const bool lives = plain ? plain->advance(particle, timeOffset, origin) : advance(particle, timeOffset);
            liveCount -= lives ? 0 : 1;
        }
        particles.put(i, particle);
        widenCentres(particle);
        --n;
    };
    if (m_freeListed) {
        for (int k = 0; k < m_freeCount && n > 0; ++k) {
            emitInto(m_free[static_cast<size_t>(k)]);
        }
    } else {
        for (int i = 0; i < particles.size() && n > 0; ++i) {
            if (!particles.isAlive(i)) {
                emitInto(i);
            }
        }
    }
    integrationSteps += plain ? plain->steps : 0;
    m_draws = nullptr;
}

void PS_Node::widenCentres(const TParticle& part) {
    if (!m_centresKnown || !part.alive) {
        return;
    }
    const Vector3<float> origin = worldPos();
    const Vector3<float> rel{part.pos.x - origin.x, part.pos.y - origin.y, part.pos.z - origin.z};
    m_centreMin.set(std::min(m_centreMin.x, rel.x), std::min(m_centreMin.y, rel.y), std::min(m_centreMin.z, rel.z));
    m_centreMax.set(std::max(m_centreMax.x, rel.x), std::max(m_centreMax.y, rel.y), std::max(m_centreMax.z, rel.z));
    m_largestSize = std::max(m_largestSize, part.size);
}

void PS_Node::EmitParticle(TParticle& part, const Vector3<float>& emitterVel, float timeOffset,
                           const Vector3<float>* emitterWindNow) {
    if (giveLife(part, birth(), emitterVel, timeOffset, emitterWindNow) && !advance(part, timeOffset)) {
        --liveCount;
    }
}

PS_Node::Birth PS_Node::birth() const {
    const PS_Params& p = params();
    Birth b;
    b.colour = p.colour.evaluate(0.0f);
    for (float& c : b.colour) {
        c = std::clamp(c, 0.0f, 1.0f);
    }
    b.size = p.size.evaluate(0.0f);
    b.origin = worldPos();
    if (systemLife > kMinSystemLife && p.FadeTime > kMinSystemLife) {
        if (systemLife - p.FadeTime < kMinSystemLife) {
            b.alphaFactor = 1.0f - timer / systemLife;
        } else if (timer > systemLife - p.FadeTime) {
            b.alphaFactor = (systemLife - timer) / p.FadeTime;
        }
    }
    const int mode = owner.boxMode();
    if (mode == 0) {
        b.extent = rotated(owner.orientMatrix(), Vector3<float>{emitterSize[0], emitterSize[1], emitterSize[2]});
    } else if (mode == 2) {
        b.extent.set(owner.boxMin()[0], owner.boxMin()[1], owner.boxMin()[2]);
    } else {
        b.extent.set((owner.boxMax()[0] - owner.boxMin()[0]) * 0.5f, (owner.boxMax()[1] - owner.boxMin()[1]) * 0.5f,
                     (owner.boxMax()[2] - owner.boxMin()[2]) * 0.5f);
    }
    return b;
}

bool PS_Node::giveLife(TParticle& part, const Birth& b, const Vector3<float>& emitterVel, float timeOffset,
                       const Vector3<float>* emitterWindNow) {
    const PS_Params& p = params();
    ++emitted;
    part.life = std::clamp((p.Life[0] + signedDraw() * p.Life[1]) * lifeScale * owner.intensity(), kMinLife, kMaxLife);
    if (timeOffset >= part.life) {
        part.alive = false;
        part.age = -1.0f;
        --liveCount;
        return false;
    }
    part.alive = true;
    part.age = 0.0f;
    part.colour = b.colour;
    part.colourOffset = p.colour.variation;
    part.sizeFactor = (1.0f + signedDraw() * p.size.variation) * owner.intensity() * owner.size();
    part.size = std::clamp(b.size * part.sizeFactor, kMinSize, kMaxSize);
    const float g = signedDraw();
    part.gravity.set(p.GravityStart[0] + g * p.GravityVar[0], p.GravityStart[1] + g * p.GravityVar[1],
                     p.GravityStart[2] + g * p.GravityVar[2]);
    part.gravityChange.set((p.GravityEnd[0] - part.gravity.x) / part.life, (p.GravityEnd[1] - part.gravity.y) / part.life,
                           (p.GravityEnd[2] - part.gravity.z) / part.life);
    const Vector3<float>& origin = b.origin;
    part.pos.set(origin.x - timeOffset * emitterVel.x, origin.y - timeOffset * emitterVel.y,
                 origin.z - timeOffset * emitterVel.z + p.LandOffset);
    part.wind = emitterWindNow ? *emitterWindNow : emitterWind(origin);
    part.windAt = part.pos;
    part.groundQueried = false;
    part.groundNormal.set(0, 0, 1);
    part.alphaFactor = 1.0f;
    if (p.Type != kNodeTrail && p.Type != kNodeTracer) {
        placeInEmitter(part, b);
    }
    const Vector3<float> dir = direction();
    const float speed = std::clamp(p.Speed[0] + signedDraw() * p.Speed[1], 0.0f, kMaxSpeed);
    part.initialVel.set(dir.x * speed, dir.y * speed, dir.z * speed);
    part.vel.set(emitterVel.x + part.initialVel.x, emitterVel.y + part.initialVel.y, emitterVel.z + part.initialVel.z);
    part.rotSpeed = std::clamp(p.RotSpeed[0] + signedDraw() * p.RotSpeed[1], -kMaxRotSpeed, kMaxRotSpeed);
    part.startAngle = p.StartAngle[0] + signedDraw() * p.StartAngle[1];
    part.angle = part.startAngle;
    if (std::fabs(part.rotSpeed) > 1e-9f) {
        part.angle += signedDraw() * 3.1415f;
    }
    part.animPhase = draw() * p.AnimRandomPhase;
    if (p.EffectName.c_str()[0] != 0) {
        attachChild(part);
    }
    return true;
}

void PS_Node::placeInEmitter(TParticle& part, const Birth& start) {
    const PS_Params& p = params();
    part.alphaFactor = start.alphaFactor;
    const Vector3<float>& extent = start.extent;
    const int mode = owner.boxMode();
    Vector3<float> offset;
    if (!p.LineEmitter) {
        offset.set(signedDraw() * extent.x * 0.5f, signedDraw() * extent.y * 0.5f, signedDraw() * extent.z * 0.5f);
    } else {
        const float a = draw() * kTurn;
        constexpr float kFlat = 0.0001f;
        if (std::fabs(extent.x) < kFlat) {
            offset.set(0.0f, cosT(a) * extent.y, sinT(a) * extent.z);
        } else if (std::fabs(extent.y) < kFlat) {
            offset.set(cosT(a) * extent.x, 0.0f, sinT(a) * extent.z);
        } else if (std::fabs(extent.z) < kFlat) {
            offset.set(cosT(a) * extent.x, sinT(a) * extent.y, 0.0f);
        } else {
            const float b = signedDraw() * kHalfPi;
            offset.set(cosT(a) * cosT(b) * extent.x, sinT(a) * cosT(b) * extent.y, sinT(b) * extent.z);
        }
    }
    if (mode == 1 || mode == 2) {
        offset = rotated(owner.orientMatrix(), offset);
    }
    part.pos.set(part.pos.x + offset.x, part.pos.y + offset.y, part.pos.z + offset.z);
}

Vector3<float> PS_Node::direction() {
    const PS_Params& p = params();
    float a = 0.0f;
    if (p.EmitSingleShot && budget > 1) {
        a = (draw() + static_cast<float>(emitted - 1)) * 6.28318f / static_cast<float>(budget);
    } else {
        a = signedDraw() * 3.14159f;
    }
    const float product = draw() * (p.Theta[0] - p.Theta[1]);
    const float t = product > 0.0f ? product + p.Theta[1] : product - p.Theta[1];
    const Vector3<float> local{cosT(t), cosT(a) * sinT(t), sinT(a) * sinT(t)};
    return rotated(owner.orientMatrix(), local);
}

void PS_Node::attachChild(TParticle& part) {
    const PS_Params& p = params();
    GObj::UnlinkB(std::exchange(part.child, nullptr));
    TEffect3DInit::SetPos(part.pos.x, part.pos.y, part.pos.z);
    TEffect3DInit::SetProcessTime(-1.0f);
    try {
        part.child = TEffect3DInit::Load(p.EffectName.c_str());
    } catch (...) {
        part.child = nullptr;  // logged by the loader; the particle flies without its child
    }
}

void PS_Node::classifyMotion() {
    const PS_Params& p = params();
    m_drag = p.GasResist[0] + p.GasResist[1] > kMinGasResist;
    m_plainMotion = p.Type != kNodeTrail && p.Type != kNodeTracer && !p.Linked && !(p.Colliding > kNoCollide) &&
                    !(curveSet(p.XR) && curveSet(p.XZ)) && p.Align != kAlignAcceleration &&
                    !(std::fabs(p.Attractive[0]) > kMinAttraction) && p.EffectName.c_str()[0] == 0;
}

bool PS_Node::advance(TParticle& part, float dt) {
    if (!m_plainMotion) {
        return advanceInFull(part, dt);
    }
    const PlainMotion plain(*this, params(), owner, m_drag);
    const bool lives = plain.advance(part, dt, worldPos());
    integrationSteps += plain.steps;
    return lives;
}

bool PS_Node::advanceInFull(TParticle& part, float dt) {
    const PS_Params& p = params();
    if (part.age + dt >= part.life) {
        part.alive = false;
        part.age = -1.0f;
        return false;
    }
    const float s = subStep(part.vel, part.size, dt);
    const int n = p.Type == kNodeTrail || p.Linked ? 0 : static_cast<int>(dt / s);
    if (n > kMaxSubSteps) {
        return catchUp(part, dt, s);
    }
    integrationSteps += n + 1;
    const Vector3<float> origin = worldPos();
    Vector3<float> rel{part.pos.x - origin.x, part.pos.y - origin.y, part.pos.z - origin.z};
    const bool offsets = curveSet(p.XR) && curveSet(p.XZ);
    Vector3<float> outward{part.initialVel.x, part.initialVel.y, 0.0f};
    outward.normalize();
    const Vector3<float> spin = spinAxis(owner);
    for (int i = 0; i <= n; ++i) {
        const float h = i < n ? s : dt - static_cast<float>(n) * s;
        part.age += h;
        const float t = std::clamp(part.age / part.life, 0.0f, 1.0f);
        if (p.Linked) {
            rel.set(0, 0, 0);
        } else {
            if (!meetWindAndGround(part, rel, origin)) {
                return false;
            }
            rel.set(rel.x + h * part.vel.x, rel.y + h * part.vel.y, rel.z + h * part.vel.z);
            if (offsets) {
                offset(part, rel, outward, t, h);
            }
            applyForces(part, h, spin);
            attract(part, Vector3<float>{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z}, h);
        }
        lookAt(part, p, t);
        if (p.Align != kAlignAcceleration) {
            part.angle += h * part.rotSpeed;
        }
    }
    finishMove(part, rel, origin);
    return true;
}

bool PS_Node::meetWindAndGround(TParticle& part, Vector3<float>& rel, const Vector3<float>& origin) {
    const PS_Params& p = params();
    if (p.WindK > 0.0f) {
        refreshWind(part, Vector3<float>{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z});
    }
    if (p.Colliding > kNoCollide) {
        collide(part, rel, origin);
    }
    return part.alive;
}

void PS_Node::offset(TParticle& part, Vector3<float>& rel, const Vector3<float>& outward, float t, float h) const {
    const PS_Params& p = params();
    const float before = std::max(0.0f, (part.age - h) / part.life);
    const float dr = p.XR.evaluate(t) - p.XR.evaluate(before);
    rel.set(rel.x + outward.x * dr, rel.y + outward.y * dr, rel.z + p.XZ.evaluate(t) - p.XZ.evaluate(before));
}

void PS_Node::finishMove(TParticle& part, const Vector3<float>& rel, const Vector3<float>& origin) {
    const PS_Params& p = params();
    part.pos.set(origin.x + rel.x, origin.y + rel.y, origin.z + rel.z);
    for (float& c : part.colour) {
        c = std::clamp(p.Emissive > kMinEmissive ? c * p.Emissive : c, 0.0f, 1.0f);
    }
    if (part.child) {
        moveChild(part);
    }
}

template <class P>
bool PS_Node::catchUp(P& part, float dt, float s) {
    // A particle in the arrays is one of a simple system's: no ground, offset curves, attraction, alignment
    // with the acceleration or child effect (classifyMotion), so the steps for those are not taken for it.
    constexpr bool kRecord = std::is_same_v<P, TParticle>;
    const PS_Params& p = params();
    const Vector3<float> origin = worldPos();
    Vector3<float> rel{part.pos.x - origin.x, part.pos.y - origin.y, part.pos.z - origin.z};
    const bool offsets = kRecord && curveSet(p.XR) && curveSet(p.XZ);
    Vector3<float> outward{0, 0, 0};
    if constexpr (kRecord) {
        outward.set(part.initialVel.x, part.initialVel.y, 0.0f);
        outward.normalize();
    }
    // Without quadratic resistance, attraction, the ground, and a wind that changes along the way (it is
    // sampled where the particle goes), the motion has a closed form: one step, with the wind taken now.
    const bool windy = m_drag && p.WindK > 0.0f;
    const bool closedForm = !(p.GasResist[0] > 0.0f) && !(std::fabs(p.Attractive[0]) > kMinAttraction) &&
                            !(p.Colliding > kNoCollide) && !(windy && windVaries());
    if (closedForm && windy) {
        const Vector3<float> now = part.pos;
        part.windAt = now;
        part.wind = windAt(now);
    }
    float left = dt;
    float h = closedForm ? dt : s;
    for (int step = 0; left > 0.0f; ++step) {
        h = step + 1 < kMaxCatchUpSteps ? std::min(h, left) : left;
        left -= h;
        ++integrationSteps;
        part.age += h;
        const float t = std::clamp(part.age / part.life, 0.0f, 1.0f);
        if constexpr (kRecord) {
            if (!meetWindAndGround(part, rel, origin)) {
                return false;
            }
        } else if (p.WindK > 0.0f) {
            refreshWind(part, Vector3<float>{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z});
        }
        integrateLong(part, rel, h);
        if constexpr (kRecord) {
            if (offsets) {
                offset(part, rel, outward, t, h);
            }
            attract(part, Vector3<float>{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z}, h);
            if (p.Colliding > kMinCollide) {
                keepAboveGround(part, rel, origin);
            }
        }
        lookAt(part, p, t);
        if (p.Align != kAlignAcceleration) {
            part.angle += h * part.rotSpeed;
        }
        h *= kCatchUpGrowth;
    }
    if constexpr (kRecord) {
        finishMove(part, rel, origin);
    } else {
        part.pos.set(origin.x + rel.x, origin.y + rel.y, origin.z + rel.z);
        for (size_t k = 0; k < 4; ++k) {
            float& c = part.colour[k];
            c = std::clamp(p.Emissive > kMinEmissive ? c * p.Emissive : c, 0.0f, 1.0f);
        }
    }
    return true;
}

template <class P>
void PS_Node::integrateLong(P& part, Vector3<float>& rel, float step) {
    const PS_Params& p = params();
    const double h = step;
    // The force grows linearly over the step: f(t) = f0 + f1 t (gravity, its change, and the wind under gas
    // resistance). Without resistance the motion is a polynomial in t.
    const double halfWindK = m_drag ? 0.5 * p.WindK : 0.0;
    const double f0[3] = {halfWindK * part.wind.x + part.gravity.x, halfWindK * part.wind.y + part.gravity.y,
                          halfWindK * part.wind.z + part.gravity.z};
    const double f1[3] = {part.gravityChange.x, part.gravityChange.y, part.gravityChange.z};
    const double v0[3] = {part.vel.x, part.vel.y, part.vel.z};
    double v[3];
    double travel[3];
    // With the rate k the velocity relaxes to f(t) / k - f1 / k^2: v = a + b t + c e^(-k t).
    const auto relax = [&](double k, double* out, double* moved) __attribute__((always_inline)) {
        if (!(k * h > kMinDecay)) {
            for (int i = 0; i < 3; ++i) {
                out[i] = v0[i] + f0[i] * h + 0.5 * f1[i] * h * h;
                if (moved) {
                    moved[i] = v0[i] * h + 0.5 * f0[i] * h * h + f1[i] * h * h * h / 6.0;
                }
            }
            return;
        }
        const double decay = std::exp(-k * h);
        for (int i = 0; i < 3; ++i) {
            const double a = f0[i] / k - f1[i] / (k * k);
            const double b = f1[i] / k;
            const double c = v0[i] - a;
            out[i] = a + b * h + c * decay;
            if (moved) {
                moved[i] = a * h + 0.5 * b * h * h + c * (1.0 - decay) / k;
            }
        }
    };
    const auto speedOf = [](const double* w) { return std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]); };
    double k = 0.0;
    if (m_drag) {
        // The rate of quadratic resistance follows the speed: take it at the step's middle, as predicted
        // with the rate at its start.
        k = p.GasResist[0] * speedOf(v0) + p.GasResist[1];
        if (p.GasResist[0] > 0.0f) {
            relax(k, v, nullptr);
            const double middle[3] = {0.5 * (v0[0] + v[0]), 0.5 * (v0[1] + v[1]), 0.5 * (v0[2] + v[2])};
            k = p.GasResist[0] * speedOf(middle) + p.GasResist[1];
        }
    }
    relax(k, v, travel);
    rel.set(static_cast<float>(rel.x + travel[0]), static_cast<float>(rel.y + travel[1]),
            static_cast<float>(rel.z + travel[2]));
    part.vel.set(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    changeGravity(part, step);
    if constexpr (std::is_same_v<P, TParticle>) {
        if (p.Align == kAlignAcceleration) {
            part.accDir.set(static_cast<float>(f0[0] + f1[0] * h - k * v[0]),
                            static_cast<float>(f0[1] + f1[1] * h - k * v[1]),
                            static_cast<float>(f0[2] + f1[2] * h - k * v[2]));
            part.accDir.normalizeChecked();
        }
    }
}

void PS_Node::keepAboveGround(TParticle& part, Vector3<float>& rel, const Vector3<float>& origin) {
    const PS_Params& p = params();
    const Vector3<float> at{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z};
    float height = 0.0f;
    Vector3<float> normal{0, 0, 1};
    if (const HFLand* land = land::globalHeightField()) {
        if (land->IsAboveGround(at.x, at.y, at.z, p.LandOffset, &height)) {
            return;
        }
        land->GetNormal(0, at.x, at.y, &normal);
    } else if (!(at.z - p.LandOffset < 0.0f)) {
        return;
    }
    rel.z = height + p.LandOffset - origin.z;
    const float into = part.vel.dot(normal);
    if (into < 0.0f) {
        part.vel.set(part.vel.x - p.Colliding * into * normal.x, part.vel.y - p.Colliding * into * normal.y,
                     part.vel.z - p.Colliding * into * normal.z);
    }
}

void PS_Node::collide(TParticle& part, Vector3<float>& rel, const Vector3<float>& origin) {
    const PS_Params& p = params();
    const Vector3<float> at{origin.x + rel.x, origin.y + rel.y, origin.z + rel.z};
    if (p.Colliding <= kMinCollide) {
        if ((1.0f - p.SpriteOffset[1]) * p.Aspect[0] * part.size + at.z < 0.0f) {
            part.alive = false;
            part.age = -1.0f;
        }
        return;
    }
    bool hit = false;
    const HFLand* land = land::globalHeightField();
    if (!land) {
        hit = at.z - p.LandOffset < 0.0f;
        part.groundNormal.set(0, 0, 1);
    } else if (part.groundQueried && std::fabs(at.x - part.groundQuery[0]) <= kGroundCache &&
               std::fabs(at.y - part.groundQuery[1]) <= kGroundCache) {
        hit = part.groundQuery[2] > at.z - p.LandOffset;
    } else {
        float height = 0.0f;
        hit = !land->IsAboveGround(at.x, at.y, at.z, p.LandOffset, &height);
        part.groundNormal.set(0, 0, 1);
        if (hit) {
            land->GetNormal(0, at.x, at.y, &part.groundNormal);
        }
        part.groundQuery[0] = at.x;
        part.groundQuery[1] = at.y;
        part.groundQuery[2] = height;
        part.groundQueried = true;
    }
    const Vector3<float>& nrm = part.groundNormal;
    const float into = part.vel.dot(nrm);
    if (!hit || into > 0.0f) {
        return;
    }
    part.vel.set(part.vel.x - p.Colliding * into * nrm.x, part.vel.y - p.Colliding * into * nrm.y,
                 part.vel.z - p.Colliding * into * nrm.z);
    for (float* c : {&part.vel.x, &part.vel.y, &part.vel.z}) {
        *c = std::fabs(*c) < kStopSpeed ? 0.0f : *c;
    }
}

void PS_Node::applyForces(TParticle& part, float h, const Vector3<float>& spin) {
    const PS_Params& p = params();
    if (!m_drag) {
        part.vel.set(part.vel.x + h * part.gravity.x, part.vel.y + h * part.gravity.y, part.vel.z + h * part.gravity.z);
    } else {
        const float speed = part.vel.length();
        const Vector3<float> acc = dragAcceleration(part, speed, h, 0.5f * p.WindK, p.GasResist, p.LimitDeccel);
        if (p.Align == kAlignAcceleration) {
            part.accDir = acc;
            part.accDir.normalizeChecked();
        }
        part.vel.set(part.vel.x + h * acc.x, part.vel.y + h * acc.y, part.vel.z + h * acc.z);
        spinDrift(part, speed, [&spin]() -> const Vector3<float>& { return spin; });
        if (p.Type == kNodeTrail) {
            part.rotSpeed *= 1.0f - p.GasResist[1];
        }
    }
    changeGravity(part, h);
}

void PS_Node::attract(TParticle& part, const Vector3<float>& at, float h) {
    const PS_Params& p = params();
    if (!(std::fabs(p.Attractive[0]) > kMinAttraction)) {
        return;
    }
    const Vector3<float> d{p.Attractor[0] - at.x, p.Attractor[1] - at.y, p.Attractor[2] - at.z};
    const float length = d.length();
    if (length > 0.0f && (p.Attractive[1] < kMinAttraction || length < p.Attractive[1])) {
        const float f = p.Attractive[0] * h / length;
        part.vel.set(part.vel.x + f * d.x, part.vel.y + f * d.y, part.vel.z + f * d.z);
    }
}

void PS_Node::moveChild(TParticle& part) {
    TEffect3D& child = *part.child;
    child.setPos({part.pos.x, part.pos.y, part.pos.z});
    const float v2 = part.vel.lengthSquared();
    if (v2 > kMinVelSq) {
        constexpr float kDegrees = 180.0f / kPi;
        const float horizontal = std::sqrt(part.vel.x * part.vel.x + part.vel.y * part.vel.y);
        // The orientation matrix points its forward axis down for a positive pitch.
        child.setOrient({std::atan2(part.vel.y, part.vel.x) * kDegrees, std::atan2(-part.vel.z, horizontal) * kDegrees,
                         0.0f});
    }
    child.PreRender();
}

/// The whole rule's catch-up, for every caller of the record's.
template bool PS_Node::catchUp<TParticle>(TParticle& part, float dt, float s);

}  // namespace corelib
