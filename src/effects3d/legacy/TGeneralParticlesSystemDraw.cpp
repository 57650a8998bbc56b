// Drawing of the older particles: camera-facing sprites, the trail's ribbon and its ground ring.
#include "core/FastMath.h"
#include "effects3d/legacy/LegacyGeometrySink.h"
#include "effects3d/legacy/TGeneralParticlesSystem.h"
#include "effects3d/legacy/TGeneralParticlesSystemParams.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "sky/HostLight.h"
#include "sky/Sun.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corelib {

namespace {

constexpr uint32_t kWhite = 0xffffffffu;
constexpr int kFullByte = 255;
/// A system this high above the ground never reaches it; one wholly below is not drawn.
constexpr float kHighAbove = 1000.0f;
constexpr float kMinLift = 0.25f;
constexpr float kMinSegmentSq = 0.0001f;
constexpr float kSmoothJoint = 0.86f;
/// A ground ribbon that turns back this sharply breaks instead of meeting in a mitre.
constexpr float kMinMitre = 0.001f;
constexpr float kMinVisibleAlpha = 0.01f;
constexpr float kLightBias = 0.1f;
constexpr float kInnerRing = 0.1f;
constexpr float kMinRingAlpha = 0.0001f;
constexpr int kRingMode = 2;
constexpr int kRingIndices = 9;

// Truncates, so 0.5 gives 127. The negated test also sends NaN to 0, because NaN fails every
// comparison and must not reach the cast to int.
int alphaByte(float a) {
    if (a > 1.0f) {
        return kFullByte;
    }
    if (!(a > 0.0f)) {
        return 0;
    }
    return static_cast<int>(a * kFullByte);
}

// Both the culling test and the view transform start from this camera-relative position, so they
// have to keep using the same offset.
Vector3<float> relative(const Vector3<float>& p) {
    return {p.x - Cam.VirtOffsetX(), p.y - Cam.VirtOffsetY(), p.z - Cam.VirtOffsetZ()};
}

bool cameraSees(const Vector3<float>& world, float radius) {
    const Vector3<float> rel = relative(world);
    const float c[3] = {rel.x, rel.y, rel.z};
    return Cam.IsSphereVisibleRel(c, radius);
}

Vector3<float> toView(const Vector3<float>& world) {
    Vector3<float> out;
    Cam.GetMatrix().transformPoint(relative(world), out);
    return out;
}

// Only points lower than the minimum are raised: a height of 0.1 becomes 0.25, while 3 stays 3.
// This keeps ground geometry from lying in the plane z = 0.
Vector3<float> lifted(Vector3<float> p, bool lift) {
    if (lift) {
        p.z = std::max(p.z, kMinLift);
    }
    return p;
}

Vector3<float> along(const Vector3<float>& p, const Vector3<float>& d, float s) {
    return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s};
}

}  // namespace

ImmediateVertex vertexAt(const Vector3<float>& p, uint32_t colour, float u, float v) {
    ImmediateVertex out{};
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    out.colour = colour;
    out.u = u;
    out.v = v;
    return out;
}

// The added half puts each value in the middle of its byte's step, so a small float error does not
// carry it into the byte below: 127 is passed on as 127.5 / 255 = 0.5.
uint32_t PackColorBytes(int r, int g, int b, int a) {
    constexpr float kHalf = 0.5f;
    constexpr float kScale = 1.0f / 255.0f;
    return PackColor((r + kHalf) * kScale, (g + kHalf) * kScale, (b + kHalf) * kScale, (a + kHalf) * kScale);
}

// Alpha does two jobs here: it blends all four channels from Color1 (alpha 0) towards Color0
// (alpha 1), and it is then multiplied in through the base colour. With channel values 200 in
// Color0 and 100 in Color1, a = 127 gives 100 + (12700 >> 8) = 149.
uint32_t TGeneralParticlesSystem::colourOf(float alpha, int grey) const {
    const int a = alphaByte(alpha);
    const uint32_t base = PackColorBytes(grey, grey, grey, a);
    const uint32_t c0 = m_params->Color0;
    const uint32_t c1 = m_params->Color1;
    if (c0 == kWhite && c1 == kWhite) {
        return base;
    }
    uint32_t c = 0;
    for (int k = 0; k < 4; ++k) {
        const int from = ColorByte(c1, k);
        const int moved = from + (((ColorByte(c0, k) - from) * a) >> 8);
        c |= static_cast<uint32_t>(moved & 0xff) << (8 * k);
    }
    // White is passed through instead of multiplied, because the shift by 8 divides by 256 and
    // would turn 255 x 255 into 254.
    if (base == kWhite) {
        return c;
    }
    if (c == kWhite) {
        return base;
    }
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        out |= static_cast<uint32_t>(((ColorByte(c, k) * ColorByte(base, k)) >> 8) & 0xff) << (8 * k);
    }
    return out;
}

void TGeneralParticlesSystem::Render(const I_Clipper* clipper, int, int, const uint32_t*) {
    // A null clipper means no culling at all.
    if (clipper && !IsVisible(clipper)) {
        return;
    }
    auto* material = dynamic_cast<MeshMaterial_t*>(m_attached);
    if (!material || m_state == kEffectFinished) {
        return;  // a system without a material moves but draws nothing
    }
    ApplyHostLight(material);
    ContextGeometrySink sink(material->Queued());
    Draw(sink);
}

// The ring form needs a full buffer because drawRing joins the last point to the first. A ring
// trail that has died down to its single kept point therefore goes through drawRibbon.
void TGeneralParticlesSystem::Draw(LegacyGeometrySink& sink) {
    if (kind() != kSmokeTrail) {
        drawSprites(sink);
    } else if (m_params->LandComplanar >= kRingMode && m_trailCount == m_trailCapacity) {
        drawRing(sink);
    } else {
        drawRibbon(sink);
    }
}

void TGeneralParticlesSystem::drawSprites(LegacyGeometrySink& sink) {
    const float z = static_cast<float>(m_pos.z);
    // When even the lowest point of the bounding sphere is 1000 or more above the ground, both
    // height tests are skipped. The radius is the one Move computed in its last step.
    const bool testHeight = z - m_radius < kHighAbove;
    if (testHeight && z + m_radius <= 0.0f) {
        return;
    }
    sink.beginSprites(Context::kDrawWorldView);
    for (const LegacyParticle& p : m_particles) {
        // Free slots stay in the array between live ones, so the loop has to skip them instead of
        // stopping at the first.
        if (p.isFree() || !cameraSees(p.drawn, p.size * 0.5f)) {
            continue;
        }
        // Drops a sprite only when its top edge is under the ground; one that is partly sunk is
        // still drawn.
        if (testHeight && p.drawn.z + p.size * 0.5f < 0.0f) {
            continue;
        }
        sink.sprite(p.drawn, p.size, p.size, colourOf(p.alpha, kFullByte), p.rotation);
    }
}

// Only the upward part of the main light counts, and a light below the horizon adds nothing.
// Ambient 0.3, diffuse 0.6 and an upward part of 0.5 give 0.3 + 0.3 + 0.1 = 0.7, which is grey
// 178.
int TGeneralParticlesSystem::groundLight() {
    const float level = Sun::ambientK + Sun::diffuseK * std::max(0.0f, Sun::toMain.z) + kLightBias;
    return static_cast<int>(std::clamp(level, 0.0f, 1.0f) * kFullByte);
}

// Walks from the emitter through the newest point to the oldest, all in view space. Each drawn
// segment gets its own four vertices, and its start edge is copied from the end edge of the
// segment before, so the pieces join without gaps.
void TGeneralParticlesSystem::drawRibbon(LegacyGeometrySink& sink) {
    if (m_trailCount == 0) {
        return;
    }
    const TGeneralParticlesSystemParams& P = *m_params;
    const bool ground = P.LandComplanar != 0;
    const int grey = ground ? groundLight() : kFullByte;
    Vector3<float> effectPos;
    effectPos.setDouble(m_pos);
    const Vector3<float> E = toView(lifted(effectPos, ground));
    Vector3<float> up{0, 0, 0};
    if (ground) {
        // Segment directions are in view space, so the world's up axis has to be turned into it
        // before the two are crossed.
        Cam.GetMatrix().transform(Vector3<float>{0, 0, 1}, up);
        up.normalize();
    }
    ImmediateVertex* vertices = Context::scratchVertices();
    std::vector<uint16_t>& indices = m_indices;
    indices.clear();
    int used = 0;
    Vector3<float> prev = E;
    Vector3<float> prevSide{0, 0, 0};
    Vector3<float> startLo{0, 0, 0};
    Vector3<float> startHi{0, 0, 0};
    uint32_t startColour = 0;
    // The emitter stands in as the previous point of the first segment.
    bool prevVisible = cameraSees(effectPos, P.Size.min * 0.5f);
    int k = 0;
    // Stops before a quad would overrun the scratch buffer. As the walk starts at the emitter, it
    // is the oldest end that gets cut.
    for (int j = m_trailCount - 1; j >= 0 && used + 4 <= Context::kScratchVertices; --j) {
        const LegacyParticle& point = trailPoint(j);
        const Vector3<float> view = toView(lifted(point.drawn, ground));
        Vector3<float> d;
        d.sub(view, prev);
        // Points closer than 0.01 are skipped without moving prev, so short steps add up until the
        // direction is long enough to normalize.
        if (d.lengthSquared() < kMinSegmentSq) {
            continue;
        }
        // The eye is the origin of view space, so prev is also the line of sight, and a side
        // perpendicular to it turns the ribbon to the camera. With up in its place the ribbon lies
        // flat.
        Vector3<float> side = ground ? cross(d, up) : cross(d, prev);
        side.normalize();
        const float w = point.size * 0.5f;
        ++k;
        Vector3<float> offset{side.x * w, side.y * w, side.z * w};
        if (k == 1) {
            const float start = P.Size.min * 0.5f * m_size;
            startLo = along(prev, side, -start);
            startHi = along(prev, side, start);
        } else {
            const float joint = side.dot(prevSide);
            // The end edge follows the mean of the two sides, scaled so its reach along side stays
            // w: at a right angle (joint 0) its length is 1.41 w. Facing the camera, this holds
            // only for bends up to about 30 degrees; past that the start edge is rebuilt from this
            // segment's own side and the ribbon breaks there.
            if ((ground && 1.0f + joint > kMinMitre) || joint > kSmoothJoint) {
                const float f = w / (1.0f + joint);
                offset.set((side.x + prevSide.x) * f, (side.y + prevSide.y) * f, (side.z + prevSide.z) * f);
            } else {
                startLo.sub(prev, offset);
                startHi = along(prev, offset, 1.0f);
            }
        }
        // The oldest point is drawn with alpha 0, so the tail fades out instead of ending in a
        // hard edge.
        const uint32_t colour = colourOf(j == 0 ? 0.0f : point.alpha, grey);
        if (k == 1) {
            startColour = colour;
        }
        const bool visible = cameraSees(point.drawn, w) && point.alpha >= kMinVisibleAlpha;
        // One visible end is enough, so segments that cross the screen border are kept.
        if (visible || prevVisible) {
            const float u1 = point.endCoord;
            float u0 = point.rotation;
            // The stretch between emitter and newest point is usually only part of a segment, so
            // its start coordinate comes from its length at two texture units per SegmentLen. With
            // SegmentLen 4, an end coordinate of 2 and a distance of 2, it starts at 1.
            if (k == 1) {
                Vector3<float> fromEmitter;
                fromEmitter.sub(view, E);
                u0 = u1 - 2.0f * fromEmitter.length() / P.SegmentLen;
            }
            const Vector3<float> endHi = along(view, offset, 1.0f);
            const Vector3<float> endLo = along(view, offset, -1.0f);
            const uint16_t b = static_cast<uint16_t>(used);
            vertices[used++] = vertexAt(startLo, startColour, u0, 0.0f);
            vertices[used++] = vertexAt(startHi, startColour, u0, 1.0f);
            vertices[used++] = vertexAt(endHi, colour, u1, 1.0f);
            vertices[used++] = vertexAt(endLo, colour, u1, 0.0f);
            indices.insert(indices.end(), {b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 1), uint16_t(b + 2),
                                           uint16_t(b + 3)});
        }
        // This state advances for undrawn segments too; otherwise the next drawn one would start
        // at the wrong place.
        prevVisible = visible;
        startLo = along(view, offset, -1.0f);
        startHi = along(view, offset, 1.0f);
        prev = view;
        prevSide = side;
        startColour = colour;
    }
    if (!indices.empty()) {
        sink.triangles(vertices, used, indices.data(), static_cast<int>(indices.size() / 3));
    }
}

// Builds a fan from the emitter to an inner circle and a band from there out to the trail points,
// where alpha is 0. It needs at least one point, since it divides by the count.
void TGeneralParticlesSystem::drawRing(LegacyGeometrySink& sink) {
    const int count = m_trailCount;
    float sum = 0.0f;
    for (int j = 0; j < count; ++j) {
        sum += trailPoint(j).alpha;
    }
    const float average = sum / static_cast<float>(count);
    // One centre vertex plus an inner and an outer one for each point must fit the scratch buffer;
    // otherwise nothing is drawn.
    if (average <= kMinRingAlpha || 2 * count + 1 > Context::kScratchVertices) {
        return;
    }
    Vector3<float> effectPos;
    effectPos.setDouble(m_pos);
    const Vector3<float> E = toView(lifted(effectPos, true));
    ImmediateVertex* vertices = Context::scratchVertices();
    vertices[0] = vertexAt(E, PackColorBytes(kFullByte, kFullByte, kFullByte, alphaByte(average)), 0.0f, 0.0f);
    const float h = static_cast<float>(count) * 0.5f;
    float running = 0.0f;
    for (int i = 0; i < count; ++i) {
        const LegacyParticle& point = trailPoint(count - 1 - i);
        const Vector3<float> P = toView(lifted(point.drawn, true));
        const Vector3<float> Q{E.x + kInnerRing * (P.x - E.x), E.y + kInnerRing * (P.y - E.y),
                               E.z + kInnerRing * (P.z - E.z)};
        // Each alpha is averaged with the running value, which softens the random differences
        // between neighbours: 0.8 followed by 0.4 gives 0.8, then 0.6.
        running = i == 0 ? std::max(0.0f, point.alpha) : std::max(0.0f, (point.alpha + running) * 0.5f);
        // The coordinate climbs to 1 halfway round and falls back, so the texture meets itself
        // where the ring closes. With 8 points, i = 0 gives 0, i = 4 gives 1 and i = 7 gives 0.25.
        const float u = (h - std::fabs(static_cast<float>(i) - h)) / h;
        vertices[1 + 2 * i] = vertexAt(Q, PackColorBytes(kFullByte, kFullByte, kFullByte, alphaByte(running)), u,
                                     kInnerRing);
        vertices[2 + 2 * i] = vertexAt(P, PackColorBytes(kFullByte, kFullByte, kFullByte, 0), u, 1.0f);
    }
    std::vector<uint16_t>& indices = m_indices;
    indices.clear();
    indices.reserve(static_cast<size_t>(count) * kRingIndices);
    for (int i = 0; i < count; ++i) {
        const uint16_t inner = static_cast<uint16_t>(1 + 2 * i);
        const uint16_t outer = static_cast<uint16_t>(inner + 1);
        // The modulo links the last point back to the first and so closes the ring.
        const uint16_t nextInner = static_cast<uint16_t>(1 + 2 * ((i + 1) % count));
        const uint16_t nextOuter = static_cast<uint16_t>(nextInner + 1);
        // One fan triangle from the centre, then two triangles for the band outside it.
        indices.insert(indices.end(), {0, inner, nextInner, inner, outer, nextOuter, inner, nextOuter, nextInner});
    }
    sink.triangles(vertices, 2 * count + 1, indices.data(), static_cast<int>(indices.size() / 3));
}

}  // namespace corelib
