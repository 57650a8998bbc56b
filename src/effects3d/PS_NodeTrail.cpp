// Trails and tracers of the particle system: points laid behind a moving emitter and drawn as a ribbon
// that gives way to sprites where it is seen edge-on, and a streak between two points the host sets.
#include "context/Context.h"
#include "core/FastMath.h"
#include "effects3d/PS_Node.h"
#include "effects3d/ParticleRandom.h"
#include "effects3d/TParticleSystem.h"
#include "effects3d/legacy/LegacyGeometrySink.h"
#include "frame/RenderPassMode.h"
#include "render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corelib {

namespace {

// A system life below this never ends a trail by time. It also pads the comparison with the timer
// in Step.
constexpr float kMinSystemLife = 0.00001f;
// Squared speed, so an emitter slower than about 0.32 counts as still and takes its direction from
// its orientation.
constexpr float kStillSpeedSq = 0.1f;
// The cosine of about 15 degrees: a sharper turn between two segments counts as a corner and is
// laid more densely.
constexpr float kCornerCos = 0.9659f;
// Floor for spacings and texture lengths that are later divided by.
constexpr float kMinMark = 0.001f;
constexpr float kDefaultMark = 2.0f;
// Alpha below this becomes byte 0 in packed(), so a segment with both ends under it would add
// nothing.
constexpr float kMinAlpha = 1.0f / 256.0f;
constexpr int kMaxTriangles = 4096;
// 3000 units squared: from about this distance on, the ribbon is drawn whole, without giving way
// to sprites.
constexpr float kFarSq = 9000000.0f;
constexpr float kNearTransition = 100.0f;
constexpr float kJoined = 0.6f;
constexpr float kMinMitre = 0.01f;  // a mitre of sides turned back on each other would have no length
constexpr float kSpriteDepth = 50.0f;
constexpr float kThinSprite = 0.001f;
constexpr float kSpriteScale = 1.4f;
constexpr float kMinHalfWidth = 0.005f;  // half the least particle size
constexpr float kMinSpriteStep = 0.01f;  // the least particle size: the sprite walk always advances
constexpr float kMinTracerLength = 0.0001f;
constexpr float kTracerBody = 0.01f;
constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

float cosT(float a) { return FastSin(a + 1.570795f); }

// The camera matrix works on positions relative to the camera's virtual offset, so the offset is
// taken off first. segmentSeen does the same.
Vector3<float> toView(const Vector3<float>& world) {
    const Vector3<float> rel{world.x - Cam.VirtOffsetX(), world.y - Cam.VirtOffsetY(), world.z - Cam.VirtOffsetZ()};
    Vector3<float> out;
    Cam.GetMatrix().transformPoint(rel, out);
    return out;
}

bool segmentSeen(const Vector3<float>& a, const Vector3<float>& b, float radius) {
    const float ra[3] = {a.x - Cam.VirtOffsetX(), a.y - Cam.VirtOffsetY(), a.z - Cam.VirtOffsetZ()};
    const float rb[3] = {b.x - Cam.VirtOffsetX(), b.y - Cam.VirtOffsetY(), b.z - Cam.VirtOffsetZ()};
    return Cam.IsSegmentVisible(ra, rb, radius);
}

Vector3<float> sub(const Vector3<float>& a, const Vector3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3<float> add(const Vector3<float>& a, const Vector3<float>& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3<float> scaled(const Vector3<float>& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Alpha comes separately so that callers can fade it; c[3] is not read. Channels are clamped and
// then truncated, so 0.5 becomes 127.
uint32_t packed(const Colour4& c, float alpha) {
    auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return PackColorBytes(byte(c[0]), byte(c[1]), byte(c[2]), byte(alpha));
}

/// The ribbon's vertices and indices of one draw, in the shared scratch array.
struct RibbonBuffer {
    // This array is shared scratch memory: two buffers alive at once would overwrite each other,
    // so the quads must reach the sink before anything else fills it.
    ImmediateVertex* vertices = Context::scratchVertices();
    int count = 0;
    std::vector<uint16_t>& indices;

    // True when one more quad, two triangles and four vertices, might not fit. quad() itself does
    // not check, so callers ask here before each quad they add.
    bool full() const {
        return static_cast<int>(indices.size()) / 3 + 2 > kMaxTriangles || count + 4 > Context::kScratchVertices;
    }
    /// A quad of four corners: (a, b, d) and (b, c, d).
    void quad(const ImmediateVertex& a, const ImmediateVertex& b, const ImmediateVertex& c, const ImmediateVertex& d) {
        // Sixteen bits are enough: 4096 triangles make 2048 quads, whose last vertex index is
        // 8191.
        const auto base = static_cast<uint16_t>(count);
        vertices[count++] = a;
        vertices[count++] = b;
        vertices[count++] = c;
        vertices[count++] = d;
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 3), uint16_t(base + 1),
                                       uint16_t(base + 2), uint16_t(base + 3)});
    }
};

// One list serves every draw and keeps its reserved memory between them. RibbonDrawer's
// constructor clears it, so only one drawer may be in use at a time.
std::vector<uint16_t>& ribbonIndices() {
    static std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> v;
        v.reserve(3 * kMaxTriangles);
        return v;
    }();
    return indices;
}

}  // namespace

// ---- trails -------------------------------------------------------------------------------------------------

void PS_NodeTrail::dropOldest(int n) {
    // Points leave from the old end by moving ringStart round the ring; their slots are not
    // cleared. With capacity 8 and ringStart 6, dropping 3 moves the start to slot 1.
    if (n >= ringCount) {
        ringCount = 0;
        return;
    }
    ringStart = (ringStart + n) % capacity;
    ringCount -= n;
}

// Ages the points held, rebuilds the bounding box and live count, trims the dead tail and then
// lays new points. Emission comes last, so fresh points are not aged again in the step that made
// them.
int PS_NodeTrail::Step() {
    const PS_Params& p = params();
    // With a system life of 5, a timer of 5.1 gives ended; with a life of 0 the second test fails
    // and the trail runs on without limit.
    const bool ended = !(static_cast<double>(systemLife) + kMinSystemLife > static_cast<double>(timer)) &&
                       systemLife >= kMinSystemLife;
    // A negative timer holds the node back: nothing moves or is emitted, and only the end of the
    // effect finishes it.
    if (timer < 0.0f) {
        return owner.state() == kEffectLifeOver ? kNodeFinished : kNodeRunning;
    }
    // liveCount is still the previous step's count here, so an ended trail stays until its last
    // point has died.
    if (ended && liveCount == 0) {
        return kNodeFinished;
    }
    // A step longer than a point's life would outlive every point, so the ring is emptied. The
    // step is then set to one life in the owner itself, where advance and Emit read it, and after
    // a reset Emit lays a whole life's worth of trail with it.
    if (owner.timeStep() > p.Life[0] || owner.state() == kEffectReset) {
        ringCount = 0;
        owner.setTimeStep(p.Life[0]);
    }
    updatePosition();
    if (owner.state() == kEffectNew) {
        return 0;
    }
    const Vector3<float> origin = worldPos();
    const float s = p.size.evaluate(0.0f);
    // The box starts around the emitter, so it is valid even when no point lives.
    boxMin.set(origin.x - s, origin.y - s, origin.z - s);
    boxMax.set(origin.x + s, origin.y + s, origin.z + s);
    emissionStopped = 0;
    liveCount = 0;
    firstLive = -1;
    int leadingDead = 0;
    for (int j = 0; j < ringCount; ++j) {
        TParticle q = point(j);
        // In a trail alphaFactor holds the point's texture mark, not a fade. It is saved here and
        // put back after advance, so the mark survives whatever advance writes there.
        const float mark = q.alphaFactor;
        const bool lives = q.alive && advance(q, owner.timeStep());
        if (lives) {
            q.alphaFactor = mark;
        }
        // Dead points are written back too, since one of them may stay in the ring as the tail's
        // anchor.
        particles.put(pointIndex(j), q);
        if (lives) {
            const float e = q.size;
            boxMin.set(std::min(boxMin.x, q.pos.x - e), std::min(boxMin.y, q.pos.y - e), std::min(boxMin.z, q.pos.z - e));
            boxMax.set(std::max(boxMax.x, q.pos.x + e), std::max(boxMax.y, q.pos.y + e), std::max(boxMax.z, q.pos.z + e));
            ++liveCount;
            // firstLive is a slot in the particle array, not a position in the ring, so dropping
            // older points below leaves it valid.
            firstLive = firstLive < 0 ? (ringStart + j) % capacity : firstLive;
        } else if (liveCount == 0) {
            ++leadingDead;
        }
    }
    // Only dead points older than the first live one are counted, so a dead point between live
    // ones stays in the ring. Three leading dead points drop two.
    if (leadingDead > 1) {
        dropOldest(leadingDead - 1);  // the last dead point anchors the ribbon's tail
    }
    lastLive = firstLive < 0 ? -1 : capacity - 1;
    // The result is 2 while the trail may still emit and 3 once it only ages what it has.
    const int result = !ended && owner.state() != kEffectLifeOver ? 2 : 3;
    if (result == 2 && owner.intensity() > 0.0f) {
        Emit();
    }
    // Set after Emit. The ribbon's start is shifted by prevPos minus pos, which is zero after a
    // completed step.
    prevPos = pos;
    return result;
}

// Emission is allowed only within the speed and eye-distance ranges, both bounds included. Squares
// are compared to save the roots: with a least speed of 10, a speed of 5 fails as 25 against 100.
// Trails add the wind to the speed, tracers do not.
bool PS_NodeTrail::gatesPass(bool withWind) const {
    const PS_Params& p = params();
    const Vector3<float> origin = worldPos();
    Vector3<float> v{static_cast<float>(owner.speed().x), static_cast<float>(owner.speed().y),
                     static_cast<float>(owner.speed().z)};
    if (withWind) {
        v = add(v, emitterWind(origin));
    }
    const float v2 = v.lengthSquared();
    if (v2 < p.SpeedMinMax[0] * p.SpeedMinMax[0] || v2 > p.SpeedMinMax[1] * p.SpeedMinMax[1]) {
        return false;
    }
    const Vector3<float>& eye = owner.moveEye();
    const float d2 = origin.distanceSquared(&eye.x);
    return !(d2 < p.DistMinMax[0] * p.DistMinMax[0] || d2 > p.DistMinMax[1] * p.DistMinMax[1]);
}

// Lays points evenly on the straight line from the newest point, A, to the emitter, E. The spacing
// follows the texture length on a straight run and shrinks towards the particle size in a turn.
void PS_NodeTrail::Emit() {
    const PS_Params& p = params();
    const float dt = owner.timeStep();
    const Vector3<float> E = worldPos();
    Vector3<float> v{static_cast<float>(owner.speed().x), static_cast<float>(owner.speed().y),
                     static_cast<float>(owner.speed().z)};
    float speed = v.length();
    Vector3<float> d = v;
    if (v.lengthSquared() > kStillSpeedSq) {
        d.scale(1.0f / speed);
    } else {
        // Orientation is in degrees: x turns the direction in the xy plane and y lifts it out of
        // that plane. An x of 90 with y 0 points along +y.
        const Vector3<float>& o = owner.orientation();
        d.set(cosT(o.y * kDegrees) * cosT(o.x * kDegrees), cosT(o.y * kDegrees) * FastSin(o.x * kDegrees),
              FastSin(o.y * kDegrees));
        // With no speed, the backward line after a reset has no length and A stays at the emitter.
        speed = 0.0f;
    }
    Vector3<float> d0 = d;
    Vector3<float> A = E;
    if (ringCount == 0) {
        // After a reset the first line reaches back as far as the emitter travels in dt, which
        // Step has set to one life: speed 100 and life 2 give 200 units.
        if (owner.state() == kEffectReset) {
            A = sub(E, scaled(d, speed * dt));
        }
    } else {
        A = point(ringCount - 1).pos;
        Vector3<float> toE = sub(E, A);
        // When the emitter has not left the last point there is no direction to normalize, and d
        // keeps the one from the velocity or orientation.
        if (toE.normalizeChecked()) {
            d = toE;
        }
        // The direction of the last laid segment, compared with d below to measure the turn.
        if (ringCount > 1) {
            Vector3<float> last = sub(point(ringCount - 1).pos, point(ringCount - 2).pos);
            if (last.normalizeChecked()) {
                d0 = last;
            }
        }
    }
    // The texture length, emitterSize[0], varied at random by emitterSize[1] and kept above zero
    // because spacing may become L and divide D.
    const float L = std::max(p.emitterSize[0] + (2.0f * ParticleRandom::uniform() - 1.0f) * p.emitterSize[1], kMinMark);
    const float D = sub(E, A).length();
    const float c = std::max(0.0f, d0.dot(d));
    const float a = p.size.start;
    // Blends from one particle size in a right-angled turn to L on a straight run. With a start
    // size of 5 and L of 100, c of 1 gives 100 and c of 0 gives 10, which the corner rule halves
    // to 5.
    float spacing = std::max(2.0f * a, 2.0f * a + (L - 2.0f * a) * c);
    const bool corner = c < kCornerCos;
    if (corner) {
        spacing *= 0.5f;
    }
    spacing = std::max(spacing, kMinMark);
    int n = 0;
    if (D > spacing) {
        // A gap longer than L is divided by L, corner or not. On a straight run, D of 250 and L of
        // 100 give 3 points about 83 apart. Capping at the capacity before the cast keeps a huge
        // jump from overflowing int.
        if (D > L) {
            spacing = L;
        }
        n = static_cast<int>(std::min(D / spacing + 0.5f, static_cast<float>(capacity)));
    } else {
        // A gap within the spacing lays nothing and waits for the emitter to move on, but an empty
        // ring gets its first point at once.
        n = ringCount == 0 ? 1 : 0;
    }
    const int room = capacity - ringCount;
    // New points take precedence: the oldest ones give up their slots, and n ends up no larger
    // than the room left.
    if (n > room) {
        dropOldest(n - room);
        n = std::min(n, capacity - ringCount);
    }
    if (n < 1 || !gatesPass(true)) {
        return;
    }
    const float t = p.emitterSize[2];
    float mark = t > kMinMark ? t : kDefaultMark;
    if (corner) {
        mark *= 0.5f;
    }
    const Vector3<float> still{0, 0, 0};
    for (int i = 0; i < n && ringCount < capacity; ++i) {
        // The slot is taken before ringCount rises; afterwards the same call would name the slot
        // beyond the new point.
        const int at = pointIndex(ringCount);
        TParticle q = particles.get(at);
        ++ringCount;
        ++liveCount;
        // Points nearer A are handed more elapsed time, as if laid earlier in the step: with n of
        // 4 and dt of 0.2 they get 0.2, 0.15, 0.1 and 0.05.
        EmitParticle(q, still, static_cast<float>(n - i) * dt / static_cast<float>(n));
        q.alphaFactor = mark;
        // Position and velocity are set after EmitParticle so that they override its values. The
        // fraction runs from 1/n to 1, so A is not repeated and the last point lies on E.
        q.pos = add(A, scaled(sub(E, A), static_cast<float>(i + 1) / static_cast<float>(n)));
        q.vel.set(0, 0, 0);
        particles.put(at, q);
    }
}

// Flags each point for the segment between it and its newer neighbour, walking from the emitter as
// the drawer does. One bright end and one near end are enough. The result counts living points,
// not flagged ones. It must run before Draw, which skips points without the flag.
int PS_NodeTrail::CountVisible(const I_Clipper*) {
    const PS_Params& p = params();
    visibleCounts[0] = visibleCounts[1] = visibleCounts[2] = 0;
    if (liveCount == 0 || ringCount == 0) {
        return 0;
    }
    Vector3<float> eye;
    Cam.GetPos_Float(eye);
    const float far2 = p.DistMinMax[1] * p.DistMinMax[1];
    Vector3<float> prev = worldPos();
    float prevAlpha = 1.0f;
    int living = 0;
    for (int j = ringCount - 1; j >= 0; --j) {
        const TParticle q = point(j);
        uint8_t& visibility = particles.visibility()[pointIndex(j)];
        visibility = 0;
        if (q.alive) {
            ++living;
            const bool bright = q.colour[3] >= kMinAlpha || prevAlpha >= kMinAlpha;
            const bool near = q.pos.distanceSquared(&eye.x) <= far2 || prev.distanceSquared(&eye.x) <= far2;
            visibility = bright && near ? 1 : 0;
        }
        // Dead points become the neighbour as well, so the next older point is judged against the
        // true end of its segment.
        prev = q.pos;
        prevAlpha = q.colour[3];
    }
    visibleCounts[0] = living;
    return living;
}

namespace {

/// One draw of a trail's ribbon, walked from the emitter to the oldest point: each visible point closes a
/// quad from the point before it, and where the ribbon is seen edge-on, sprites along the segment take over.
class RibbonDrawer {
public:
    explicit RibbonDrawer(PS_NodeTrail& trail);
    // Walk first, then flush once: the quads gather in the shared buffer until then.
    void walk();
    /// The ribbon's quads (and the sprites that became quads) to the sink.
    void flush(LegacyGeometrySink& sink);

private:
    /// The segment from the walk's last point to a newer visible one, in view space.
    struct Segment {
        TParticle point;
        bool oldest = false;
        Vector3<float> view;
        Vector3<float> along;  ///< from the last point to this one
        float length = 0.0f;
        float halfWidth = 0.0f;
        Vector3<float> side;       ///< across the ribbon
        Vector3<float> nextSide;   ///< across the segment that follows, towards the older point
        float ribbonShare = 0.0f;  ///< 1 where the ribbon is seen face-on, less towards edge-on
    };

    bool measure(int j, Segment& seg) const;
    float ribbonShare(const Segment& seg, const Vector3<float>& up) const;
    void vRange(const TParticle& q, float& lo, float& hi) const;
    void openEdge(const Segment& seg, bool joined, float mark, float vLo, float vHi);
    Vector3<float> tailSide(const Segment& seg, bool joined) const;
    void drawSegment(const Segment& seg);
    void spritesAlong(const Segment& seg);
    int spriteCount(const Segment& seg) const;
    void viewSprite(const Segment& seg, float t, float half, uint32_t colour, float angle);
    void advance(const Segment& seg, const ImmediateVertex& lo, const ImmediateVertex& hi, float alpha);

    PS_NodeTrail& trail;
    const PS_Params& p;
    RibbonBuffer buffer;
    float hu = 0.0f;
    float hv = 0.0f;
    float startHalfWidth = 0.0f;
    Colour4 startColour;
    // The walk's last point: the emitter at first, then the last visible point drawn.
    Vector3<float> last;
    // The last point is kept in world space too, for the visibility test and for sprites sent to
    // the sink.
    Vector3<float> lastWorld;
    float lastHalfWidth = 0.0f;
    // Already scaled by the ribbon's share at that point, except at the start, where it is the
    // start colour's own alpha.
    float lastAlpha = 0.0f;
    float lastAngle = 0.0f;
    Vector3<float> lastSide{0, 0, 0};
    ImmediateVertex edgeLo{};
    ImmediateVertex edgeHi{};
    bool first = true;
    bool spritesBegun = false;
};

/// The ribbon's up vector for a segment seen from `from`: towards the eye, leaning to the view's depth as
/// the segment grows short against its distance.
Vector3<float> ribbonUp(const Vector3<float>& from, float lengthSq) {
    // lengthSq must not be zero. From 100 units away a segment of 10 gives k of 1 and the pure
    // depth axis; from 10 away a segment of 100 gives 0.001, almost the line of sight itself.
    const float k = std::min(1.0f, 0.1f * from.lengthSquared() / lengthSq);
    return add(scaled(from, 1.0f - k), Vector3<float>{0, 0, -k});
}

Vector3<float> unitCross(const Vector3<float>& a, const Vector3<float>& b) {
    Vector3<float> c = cross(a, b);
    c.normalize();
    return c;
}

RibbonDrawer::RibbonDrawer(PS_NodeTrail& t)
    : trail(t), p(t.params()), buffer{Context::scratchVertices(), 0, ribbonIndices()} {
    buffer.indices.clear();
    trail.halfTexel(hu, hv);
    last = toView(add(trail.worldPos(), sub(trail.prevPos, trail.pos)));
    lastHalfWidth = std::max(p.size.evaluate(0.0f) * 0.5f * trail.owner.size(), kMinHalfWidth);
    startHalfWidth = lastHalfWidth;
    startColour = p.colour.hasKeys() ? p.colour.evaluate(0.0f) : Colour4{0, 0, 0, 0};
    lastAlpha = startColour[3];
    lastWorld = trail.worldPos();
    // The emitter has no angle of its own, so sprites on the first segment start with the newest
    // point's.
    lastAngle = trail.ringCount > 0 ? trail.point(trail.ringCount - 1).angle : 0.0f;
}

void RibbonDrawer::walk() {
    // A point that measure rejects leaves the last point as it was, so the next accepted one is
    // joined straight to it across the gap.
    for (int j = trail.ringCount - 1; j >= 0 && !buffer.full(); --j) {
        Segment seg;
        if (measure(j, seg)) {
            drawSegment(seg);
        }
    }
}

void RibbonDrawer::flush(LegacyGeometrySink& sink) {
    if (!buffer.indices.empty()) {
        sink.triangles(buffer.vertices, buffer.count, buffer.indices.data(), static_cast<int>(buffer.indices.size() / 3));
    }
}

/// The segment to point j; false when the point is hidden or nearer to the last point than its half-width.
bool RibbonDrawer::measure(int j, Segment& seg) const {
    const TParticle q = trail.point(j);
    if (!(q.visibility & 1)) {
        return false;
    }
    seg.point = q;
    seg.oldest = j == 0;
    seg.view = toView(q.pos);
    seg.along = sub(seg.view, last);
    seg.length = seg.along.length();
    seg.halfWidth = std::max(q.size * 0.5f * trail.owner.size(), kMinHalfWidth);
    // Also keeps zero lengths out: the half-width is at least 0.005, so later divisions by the
    // segment's length hold.
    if (seg.length * seg.length < seg.halfWidth * seg.halfWidth) {
        return false;
    }
    const Vector3<float> up = ribbonUp(last, seg.length * seg.length);
    seg.side = unitCross(seg.along, up);
    seg.nextSide = seg.side;
    // The older neighbour counts even when it is dead or hidden, so the anchor point Step keeps
    // still gives the last living point its direction.
    if (j > 0) {
        const Vector3<float> next = sub(toView(trail.point(j - 1).pos), seg.view);
        seg.nextSide = unitCross(next, ribbonUp(seg.view, std::max(next.lengthSquared(), 1e-12f)));
    }
    seg.ribbonShare = ribbonShare(seg, up);
    return true;
}

/// How much of the segment the ribbon shows: the sine of the angle between the segment and the view, times
/// the ribbon's turn, against a transition that narrows with distance; 1 beyond the far limit.
float RibbonDrawer::ribbonShare(const Segment& seg, const Vector3<float>& up) const {
    // A turn beyond a right angle makes the dot product negative and f zero, which leaves the
    // segment to the sprites. The value used is the square of the sine: 30 degrees between up and
    // segment gives 0.25.
    const float turn = seg.nextSide.dot(seg.side);
    const float upLen2 = up.lengthSquared();
    const float L = seg.length;
    const float f =
        turn >= 0.0f && upLen2 > 0.0f ? cross(up, seg.along).lengthSquared() / (L * L * upLen2) * turn : 0.0f;
    // The nearest of both ends and the middle decides, so a long segment passing close to the eye
    // is treated as near.
    const float D2 = std::min(
        {kFarSq, last.lengthSquared(), seg.view.lengthSquared(), scaled(add(last, seg.view), 0.5f).lengthSquared()});
    float K = p.TrailSprite.TransitionK;
    const float D = std::sqrt(D2);
    if (D > kNearTransition) {
        // The divisor grows from 1 towards 4: at distance 200 it is 2.5, so a K of 0.5 becomes
        // 0.2.
        K = K / ((D - kNearTransition) * 3.0f / ((D - kNearTransition) + kNearTransition) + 1.0f);
    }
    // f is never negative, so f < K also means K is above zero and the division is sound. An f of
    // 0.1 against a K of 0.2 shows half the ribbon.
    return f < K && D2 < kFarSq - 1.0f ? f / K : 1.0f;
}

/// The v range of a point's animation frame, inset by half a texel, as the sprites of plain nodes have it.
void RibbonDrawer::vRange(const TParticle& q, float& lo, float& hi) const {
    const float* grid = p.texParams.v;
    const PS_Node::Frame f = trail.frameOf(q);
    // The half-texel inset keeps texture filtering from picking up the neighbouring frame.
    lo = f.fv * grid[4] + grid[3] + hv;
    hi = f.fv * grid[4] + grid[3] + f.dv * grid[4] - hv;
}

/// The edge the segment's quad starts from: the emitter's at the start of the strip, a new one of the
/// segment's width where the ribbon turned too sharply to stay joined, else the last quad's far edge.
void RibbonDrawer::openEdge(const Segment& seg, bool joined, float mark, float vLo, float vHi) {
    if (first) {
        const uint32_t c = packed(startColour, lastAlpha * seg.ribbonShare);
        // The u coordinate runs back from the mark by 4 per texture length: a mark of 2, a length
        // of 50 and sizes summing to 100 start at 0.
        const float u0 = mark - 4.0f * seg.length / std::max(p.emitterSize[0] + p.emitterSize[1], kMinMark);
        edgeLo = vertexAt(sub(last, scaled(seg.side, startHalfWidth)), c, u0, vLo);
        edgeHi = vertexAt(add(last, scaled(seg.side, startHalfWidth)), c, u0, vHi);
    } else if (!joined) {
        // The new edge stands at the same point but square to the new segment. It keeps the old
        // colour and v, so only the outline breaks, and restarts u at 0.
        edgeLo = vertexAt(sub(last, scaled(seg.side, seg.halfWidth)), edgeLo.colour, 0.0f, edgeLo.v);
        edgeHi = vertexAt(add(last, scaled(seg.side, seg.halfWidth)), edgeHi.colour, 0.0f, edgeHi.v);
    }
}

/// At the tail the strip ends on its own side, or on the mitre of the joint it kept.
Vector3<float> RibbonDrawer::tailSide(const Segment& seg, bool joined) const {
    // The sum of two unit sides divided by 1 plus their dot product reaches exactly 1 along each
    // of them, which keeps the ribbon's width through the bend. Sides at 90 degrees give a vector
    // 1.41 long.
    const float mitreDot = seg.side.dot(lastSide);
    return joined && 1.0f + mitreDot > kMinMitre ? scaled(add(seg.side, lastSide), 1.0f / (1.0f + mitreDot)) : seg.side;
}

void RibbonDrawer::drawSegment(const Segment& seg) {
    const TParticle& q = seg.point;
    // The oldest point is drawn with no alpha, so the tail fades out over its last segment.
    const float alpha = seg.oldest ? 0.0f : seg.ribbonShare * q.colour[3];
    const uint32_t colour = packed(q.colour, alpha);
    const float mark = q.alphaFactor;
    float vLo = 0.0f;
    float vHi = 0.0f;
    vRange(q, vLo, vHi);
    // Only the screen part of the sides is compared. For sides lying in the screen plane, 0.6
    // allows a turn of about 53 degrees.
    const bool joined = !first && seg.side.x * lastSide.x + seg.side.y * lastSide.y > kJoined;
    openEdge(seg, joined, mark, vLo, vHi);
    // The far edge already lies across the following segment, so the next quad can start from
    // these same two vertices.
    const Vector3<float> offset = scaled(seg.oldest ? tailSide(seg, joined) : seg.nextSide, seg.halfWidth);
    const ImmediateVertex hi = vertexAt(add(seg.view, offset), colour, mark, vHi);
    const ImmediateVertex lo = vertexAt(sub(seg.view, offset), colour, mark, vLo);
    // A segment out of view adds no geometry, but the walk still advances over it so that the next
    // one starts from the right edge.
    if (segmentSeen(q.pos, lastWorld, seg.halfWidth)) {
        if (seg.ribbonShare > p.TrailSprite.MinSpriteAlpha) {
            buffer.quad(edgeLo, edgeHi, hi, lo);
        }
        spritesAlong(seg);
    }
    advance(seg, lo, hi, alpha);
}

/// Sprites between the segment's ends where the ribbon gives way to them, fading as it does: world
/// sprites to the sprite batch when there is one, else view-space quads of the ribbon.
void RibbonDrawer::spritesAlong(const Segment& seg) {
    const TParticle& q = seg.point;
    const float minSprite = p.TrailSprite.MinSpriteAlpha;
    // The sprites' share runs from 0 face-on to 0.5 edge-on. Taking off the threshold and
    // rescaling lets them fade in from zero: S of 0.5, alpha 1 and a threshold of 0.1 give 0.44.
    const float S = (1.0f - seg.ribbonShare) * 0.5f;
    const float spA = std::max(0.0f, (S * lastAlpha - minSprite) / (1.0f - minSprite));
    const float spB = std::max(0.0f, (S * (seg.oldest ? 0.0f : q.colour[3]) - minSprite) / (1.0f - minSprite));
    if (!(minSprite < S * q.colour[3] || minSprite < S * lastAlpha)) {
        return;
    }
    const int n = spriteCount(seg);
    LegacyGeometrySink* sprites = trail.spriteSink;
    // The batch is begun at most once per draw, and only when a segment really wants sprites.
    if (sprites && !spritesBegun) {
        sprites->beginSprites(0);
        spritesBegun = true;
    }
    const float* r2 = p.texParams2.v;
    const float w = seg.halfWidth;
    // n counts steps, not sprites: they stand only between the ends, so n of 4 gives three and n
    // of 1 gives none.
    for (int i = 1; i < n && (sprites || !buffer.full()); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float half = kSpriteScale * (lastHalfWidth + (w - lastHalfWidth) * t);
        const float a = spA + (spB - spA) * t;
        const uint32_t colour = packed(q.colour, a);
        const float angle = lastAngle + (q.angle - lastAngle) * t;
        if (sprites) {
            // texParams2 stores origin and size for u and then for v, while the sink gets the two
            // corners.
            const float rect[4] = {r2[0], r2[2], r2[0] + r2[1], r2[2] + r2[3]};
            sprites->spriteRect(add(lastWorld, scaled(sub(q.pos, lastWorld), t)), half, half, colour, angle, rect);
        } else {
            viewSprite(seg, t, half, colour, angle);
        }
    }
}

/// Sprites along the segment: one step per sprite width (by SpriteDiv), fewer far away, one when thin on
/// screen, and one more when the segment runs steeply in depth.
int RibbonDrawer::spriteCount(const Segment& seg) const {
    const float w = seg.halfWidth;
    const float L = seg.length;
    const float div = p.TrailSprite.SpriteDiv;
    // The eye looks down negative z, so -z is the depth. The nearer end counts, and never less
    // than 1, as it divides below.
    const float depth = std::max(1.0f, std::min(-last.z, -seg.view.z));
    const float flat = std::sqrt(seg.along.x * seg.along.x + seg.along.y * seg.along.y);
    const int nmin = static_cast<int>(flat / ((w + lastHalfWidth) * 0.5f * div) + 1.5f);
    int n = 1;
    // Each step is the half-width at that place times SpriteDiv. With both half-widths 10, a
    // length of 100 and a SpriteDiv of 1, x runs from 10 to 90 and n ends at 10.
    for (float x = lastHalfWidth; x < L && n < kMaxTriangles; ++n) {
        x += std::max(((w - lastHalfWidth) / L * x + lastHalfWidth) * div, kMinSpriteStep);
    }
    if (depth > kSpriteDepth) {
        // At depth 200 the count is divided by 4, but not below nmin, which is based on the
        // segment's length across the screen.
        n = std::max(static_cast<int>(static_cast<float>(n) / (depth / kSpriteDepth)), nmin);
    }
    if (w / depth < kThinSprite) {
        n = 1;
    }
    if (2.0f * w < std::fabs(seg.along.z)) {
        ++n;
    }
    return n;
}

/// A sprite as a turned view-space quad of the ribbon's list; none behind the eye.
void RibbonDrawer::viewSprite(const Segment& seg, float t, float half, uint32_t colour, float angle) {
    const float* r2 = p.texParams2.v;
    const Vector3<float> c = add(last, scaled(seg.along, t));
    // Positive z lies behind the eye, so only a sprite wholly behind it is dropped.
    if (c.z - half > 0.0f) {
        return;
    }
    const Vector3<float> e1{cosT(angle) * half, FastSin(angle) * half, 0.0f};
    const Vector3<float> e2{-e1.y, e1.x, 0.0f};
    buffer.quad(vertexAt(sub(sub(c, e1), e2), colour, r2[0], r2[2]),
                vertexAt(add(sub(c, e2), e1), colour, r2[0] + r2[1], r2[2]),
                vertexAt(add(add(c, e1), e2), colour, r2[0] + r2[1], r2[2] + r2[3]),
                vertexAt(sub(add(c, e2), e1), colour, r2[0], r2[2] + r2[3]));
}

// Called last in drawSegment, because the quad and the sprites still read the previous point's
// values. lastSide takes the segment's own side, not the far edge's, as the joint test compares
// segment with segment.
void RibbonDrawer::advance(const Segment& seg, const ImmediateVertex& lo, const ImmediateVertex& hi, float alpha) {
    edgeLo = lo;
    edgeHi = hi;
    last = seg.view;
    lastWorld = seg.point.pos;
    lastAngle = seg.point.angle;
    lastHalfWidth = seg.halfWidth;
    lastSide = seg.side;
    lastAlpha = alpha;
    first = false;
}

}  // namespace

// Returns 1 for any trail that holds points, even if none of them gave a quad.
int PS_NodeTrail::Draw(LegacyGeometrySink& sink, bool) {
    if (ringCount == 0) {
        return 0;
    }
    RibbonDrawer ribbon(*this);
    ribbon.walk();
    ribbon.flush(sink);
    return 1;
}

// ---- tracers ------------------------------------------------------------------------------------------------

int PS_NodeTracer::Step() {
    // The single point is never aged here: each step simply marks it live again.
    updatePosition();
    if (ringCount > 0) {
        liveCount = 1;
        firstLive = lastLive = ringStart;
    }
    if (owner.state() != kEffectNew && owner.state() != kEffectLifeOver && owner.intensity() > 0.0f) {
        Emit();
    }
    // A tracer reports its effect's own state: the host ends it.
    return owner.state() == kEffectFinished ? kNodeFinished : kNodeRunning;
}

void PS_NodeTracer::Emit() {
    // One point is enough for a tracer, so nothing more is emitted while it is held.
    if (ringCount > 0 || !gatesPass(false)) {
        return;
    }
    const int at = ringStart % capacity;
    TParticle q = particles.get(at);
    ringCount = 1;
    ++liveCount;
    const Vector3<float> v{static_cast<float>(owner.speed().x), static_cast<float>(owner.speed().y),
                           static_cast<float>(owner.speed().z)};
    EmitParticle(q, v, owner.timeStep());
    // The point only marks the tracer as present; Draw takes its ends from the host's two points
    // and its look from the parameters.
    q.alive = true;
    q.alphaFactor = 1.0f;
    q.vel.set(0, 0, 0);
    particles.put(at, q);
    firstLive = lastLive = ringStart;
    liveCount = 1;
}

// Reports one in every case; whether the streak is in view is decided in Draw.
int PS_NodeTracer::CountVisible(const I_Clipper*) {
    visibleCounts[0] = 1;
    visibleCounts[1] = 0;
    visibleCounts[2] = 0;
    return 1;
}

// Builds the streak in view space as a flat strip turned to the eye, with a body and two end caps,
// or as one sprite when it is too short for a body. Returns 0 when it is out of view or has almost
// no length.
int PS_NodeTracer::Draw(LegacyGeometrySink& sink, bool) {
    const PS_Params& p = params();
    const Vector3<float> P{point[1][0], point[1][1], point[1][2]};
    const Vector3<float> Q{point[0][0], point[0][1], point[0][2]};
    float w = p.size.evaluate(0.0f) * 0.5f * owner.size();
    if (!segmentSeen(Q, P, w)) {
        return 0;
    }
    const Vector3<float> Pv = toView(P);
    const Vector3<float> Qv = toView(Q);
    const Vector3<float> s = sub(Qv, Pv);
    // The limit is compared with a squared length, so ends closer than 0.01 draw nothing.
    if (s.lengthSquared() < kMinTracerLength) {
        return 0;
    }
    const float L = s.length();
    const Vector3<float> mid = scaled(add(Pv, Qv), 0.5f);
    // k weighs the line of sight to P here, where ribbonUp gives it to the depth axis. The
    // division relies on the length test above.
    const float k = std::min(1.0f, 0.1f * Pv.lengthSquared() / (L * L));
    const Vector3<float> u = add(scaled(Pv, k), Vector3<float>{0, 0, -(1.0f - k)});
    Vector3<float> side = cross(s, u);
    side.normalize();
    // Leaves one half-width at each end for the caps: a length of 100 and w of 5 give a body of
    // 90, and h reaches 45 either way from the middle.
    const float B = std::max(0.0f, L - 2.0f * w);
    const Vector3<float> h = scaled(s, B / (2.0f * L));
    // For a tracer emitterSize[0] is the least width in pixels. The width is projected at P alone,
    // and the context is needed for the viewport size.
    if (p.emitterSize[0] > 0.0f && context) {
        const Matrix4_<float>& proj = Cam.GetProjection();
        auto project = [&](const Vector3<float>& v, float out[2]) {
            float c[4] = {v.x, v.y, v.z, 1.0f};
            proj.transform4(c);
            out[0] = c[3] != 0.0f ? c[0] / c[3] : c[0];
            out[1] = c[3] != 0.0f ? c[1] / c[3] : c[1];
        };
        float a[2];
        float b[2];
        project(sub(Pv, scaled(side, w)), a);
        project(add(Pv, scaled(side, w)), b);
        const ViewportRecord& vp = context->getViewport();
        // Projected coordinates span 2 across the viewport, hence the half.
        const float px = (b[0] - a[0]) * static_cast<float>(vp.width) * 0.5f;
        const float py = (b[1] - a[1]) * static_cast<float>(vp.height) * 0.5f;
        const float pixels = std::sqrt(px * px + py * py);
        if (pixels > 0.0f && p.emitterSize[0] > pixels) {
            // A streak 0.5 pixels wide with a least width of 2 grows fourfold. B and h keep the
            // values from before the widening.
            w = w * p.emitterSize[0] / pixels;
        }
    }
    const Vector3<float> o = scaled(side, w);
    // o turned a quarter turn on the screen: it points along the streak towards Q and gives the
    // caps their length.
    const Vector3<float> a{o.y, -o.x, 0.0f};
    const Colour4 c = p.colour.evaluate(0.0f);
    const uint32_t colour = packed(c, c[3]);
    const float uo = p.texParams2.v[0];
    const float uw = p.texParams2.v[1];
    const float vo = p.texParams2.v[2];
    const float vw = p.texParams2.v[3];
    ImmediateVertex v[8];
    if (B > kTracerBody) {
        // The body stretches the middle 4 per cent of the texture's u along its length, so the
        // picture's ends are left to the caps.
        v[0] = vertexAt(add(sub(mid, h), o), colour, uo + 0.48f * uw, vo + vw);
        v[1] = vertexAt(sub(sub(mid, h), o), colour, uo + 0.48f * uw, vo);
        v[2] = vertexAt(sub(add(mid, h), o), colour, uo + 0.52f * uw, vo);
        v[3] = vertexAt(add(add(mid, h), o), colour, uo + 0.52f * uw, vo + vw);
        const uint16_t body[] = {0, 1, 3, 1, 2, 3};
        // The vertices are refilled for the caps right after this, so the sink must be done with
        // them when the call returns.
        sink.triangles(v, 4, body, 2);
        const float vm = vo + vw * 0.5f;
        // Each cap is mapped with u across the streak and v from the picture's middle at the body
        // to its far edge at the tip.
        v[0] = vertexAt(sub(add(mid, h), o), colour, uo, vm);
        v[1] = vertexAt(add(add(mid, h), o), colour, uo + uw, vm);
        v[2] = vertexAt(add(sub(add(mid, h), o), a), colour, uo, vo + vw);
        v[3] = vertexAt(add(add(add(mid, h), o), a), colour, uo + uw, vo + vw);
        v[4] = vertexAt(sub(sub(mid, h), o), colour, uo, vm);
        v[5] = vertexAt(add(sub(mid, h), o), colour, uo + uw, vm);
        v[6] = vertexAt(sub(sub(sub(mid, h), o), a), colour, uo, vo + vw);
        v[7] = vertexAt(sub(add(sub(mid, h), o), a), colour, uo + uw, vo + vw);
        const uint16_t caps[] = {0, 3, 2, 0, 1, 3, 4, 5, 7, 4, 7, 6};
        sink.triangles(v, 8, caps, 4);
    } else {
        // With no body, h is close to zero and one quad around the middle shows the whole picture.
        v[0] = vertexAt(add(sub(add(mid, h), o), a), colour, uo, vo);
        v[1] = vertexAt(add(add(add(mid, h), o), a), colour, uo + uw, vo);
        v[2] = vertexAt(sub(sub(add(mid, h), o), a), colour, uo, vo + vw);
        v[3] = vertexAt(sub(add(add(mid, h), o), a), colour, uo + uw, vo + vw);
        const uint16_t single[] = {0, 3, 2, 0, 1, 3};
        sink.triangles(v, 4, single, 2);
    }
    return 1;
}

}  // namespace corelib
