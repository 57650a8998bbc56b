/*
 * Builds a tube along a smooth curve that runs from the effect through any extra points to the far
 * end, with a direction set at both ends. The constructor fills the cord by kind from the pending
 * creation record; later setPos and setOrient change whichever point m_positionIndex selects and
 * may raise the rebuild flag. BuildSpline turns the points into a curve, and BuildGeometry then
 * sweeps rings along that curve for the detail levels. The points and the end are offsets from the
 * effect, not world positions.
 */
#include "effects3d/cord/TSplineCordEff3D.h"

#include "HAL/d3d11/VertexAndIndexBuffer.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/Matrix4.h"
#include "effects3d/TEffect3DInit.h"
#include "effects3d/cord/CordResources.h"
#include "effects3d/cord/CordTube.h"
#include "effects3d/cord/TCordEff3D.h"
#include "effects3d/cord/TCordEff3DParams.h"
#include "render/MeshMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corelib {

namespace {

CppClass g_splineCordClass{"TSplineCordEff3D"};
WrapClass g_splineCordWrap{"dornel.core.EffCord"};

constexpr int kDevicePriority = 60;
constexpr float kArm = 0.333f;
constexpr float kLoneArm = 0.166f;
constexpr float kLookAhead = 0.001f;
// Squared sine of a turn: directions less than about 11.5 degrees apart (sine 0.2) leave the
// normal alone.
constexpr float kMinTurnSquared = 0.04f;
constexpr float kMinChord = 1e-6f;
constexpr float kMinPerpendicular = 1e-6f;
constexpr uint32_t kOneBits = 0x3F800000u;

Vector3<float> asFloat(const Vector3<double>& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

Vector3<float> minus(const Vector3<float>& a, const Vector3<float>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

double squaredDistance(const Vector3<double>& a, const Vector3<double>& b) {
    const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

/// N made perpendicular to the unit tangent T; another perpendicular when N lies along T.
Vector3<float> perpendicularTo(const Vector3<float>& T, const Vector3<float>& N) {
    // Takes away the part of N along T, which leaves a right angle to T only if T has length 1.
    const float along = T.dot(N);
    Vector3<float> out(N.x - T.x * along, N.y - T.y * along, N.z - T.z * along);
    if (out.lengthSquared() > kMinPerpendicular) {
        out.normalize();
        return out;
    }
    // Z fails as a partner when T runs along Z; X is then at a right angle to T.
    out = cross(T, Vector3<float>(0, 0, 1));
    if (out.lengthSquared() <= kMinPerpendicular) {
        out = cross(T, Vector3<float>(1, 0, 0));
    }
    out.normalize();
    return out;
}

}  // namespace

Vector3<float> TSplineCordEff3D::directionOf(const Vector3<float>& ypr) {
    Matrix4_<float> m;
    m.setIdentity();
    if (ypr.z == 0.0f) {
        m.setRotationYP(ypr.x, ypr.y);
    } else {
        m.setRotationYPR(ypr.x, ypr.y, ypr.z);
    }
    return {m(0, 0), m(1, 0), m(2, 0)};
}

TSplineCordEff3D::TSplineCordEff3D() : m_device(kDevicePriority) {
    m_device.node().target = this;
    m_device.node().release = [](void* self) { static_cast<TSplineCordEff3D*>(self)->Release(); };
    m_device.node().restore = [](void* self) { static_cast<TSplineCordEff3D*>(self)->Restore(); };
    m_device.Register();
    static constexpr CordMakeErrors kErrors{"TSplineCordEff3D::TSplineCordEff3D - Can't get parameters from %s",
                                            "TSplineCordEff3D::TSplineCordEff3D - %s contains No Material"};
    m_params = TakeCordParams(kErrors, m_device, m_attached);
    _isSpline = 1;
    Cord& c = m_cord;
    c.kind = m_subType;
    c.maxSegments = m_params->m_nMaxSegments;
    const float size = m_size >= kMinCreationSize ? m_size : m_params->m_fTotalLen;
    Vector3<double> boxMin, boxMax;
    TEffect3DInit::GetBoundBox(boxMin, boxMax);
    switch (c.kind) {
    case 0:
        c.length = size;
        c.segments = m_params->m_nSegments;
        break;
    case 2: {
        // A plain cord does the arithmetic, with size as the length of one segment: size 0.5 and
        // an end 10 away count 20 segments. The limit must be set before Set, which caps the count
        // with it.
        TCordEff3D::Cord shape;
        shape.maxSegments = c.maxSegments;
        shape.Set(m_pos, boxMax, size);
        c.length = shape.length;
        c.segments = shape.segments;
        c.segmentLength = size;
        c.start.set(0, 0, 0);  // the ends are offsets from the effect, as for every kind
        c.end.set(boxMax.x - m_pos.x, boxMax.y - m_pos.y, boxMax.z - m_pos.z);
        break;
    }
    case 1:
    case 4: {
        c.start.set(boxMin.x - m_pos.x, boxMin.y - m_pos.y, boxMin.z - m_pos.z);
        c.end.set(boxMax.x - m_pos.x, boxMax.y - m_pos.y, boxMax.z - m_pos.z);
        int floats = 0;
        const float* ext = TEffect3DInit::GetExtData(floats);
        if (floats > 2) {
            const int count = floats / 3;
            c.extra.resize(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                // The offset is taken in double and then narrowed, which keeps precision far from
                // the world's origin. An incomplete last triple is dropped: 7 floats give 2
                // points.
                c.extra[static_cast<size_t>(i)].set(static_cast<float>(ext[3 * i] - m_pos.x),
                                                    static_cast<float>(ext[3 * i + 1] - m_pos.y),
                                                    static_cast<float>(ext[3 * i + 2] - m_pos.z));
            }
        }
        c.endAngles = TEffect3DInit::GetAnglesYPR2();
        c.endDir = directionOf(c.endAngles);
        // For these kinds m_size is a segment count: 12.7 gives 12, and anything below 1 gives 0,
        // which falls back to the file's count. Clamping comes before the cast because converting
        // a float outside int's range is undefined.
        c.segments = static_cast<int>(std::clamp(m_size, 0.0f, static_cast<float>(kMaxSegments)));
        if (c.segments == 0) {
            c.segments = m_params->m_nSegments;
        }
        c.length = asFloat(Vector3<double>(c.end.x - c.start.x, c.end.y - c.start.y, c.end.z - c.start.z)).length();
        break;
    }
    default:
        break;  // no shape until the host sets the end
    }
    c.segments = std::clamp(c.segments, 1, kMaxSegments);
}

TSplineCordEff3D::~TSplineCordEff3D() noexcept(false) {
    m_tube.reset();
    if (m_params) {
        // The count is read while this cord still holds its reference, so below 2 means it is the
        // last holder.
        if (m_params->LinkCount() < 2) {
            SplineCordLastSetting() = 0;
        }
        GObj::UnlinkB(std::exchange(m_params, nullptr));
    }
    m_device.Unregister();
}

CppClass* TSplineCordEff3D::GetCppClass() const { return &g_splineCordClass; }
WrapClass* TSplineCordEff3D::GetWrapClass() const { return &g_splineCordWrap; }

// Raises the flag only for kind 4; the callers store the new position whatever the distance.
void TSplineCordEff3D::markMove(const Vector3<double>& from, const Vector3<double>& to) {
    if (m_cord.kind == 4 && !m_cord.rebuild && squaredDistance(from, to) > kMoveSquared) {
        m_cord.rebuild = 1;
    }
}

// The index picks the target: with two extra points, -1 is the effect, 0 and 1 are the points, 2
// and above the end; with none, 0 is already the end. Points and end are stored as given, so the
// caller must pass offsets from the effect.
void TSplineCordEff3D::setPos(const Vector3<double>& p) {
    const int count = static_cast<int>(m_cord.extra.size());
    if (m_positionIndex == -1) {
        markMove(m_pos, p);
        m_pos = p;
    } else if (m_positionIndex >= count) {
        markMove(m_cord.end, p);
        m_cord.end = p;
    } else if (m_positionIndex >= 0) {
        Vector3<float>& q = m_cord.extra[static_cast<size_t>(m_positionIndex)];
        markMove(Vector3<double>(q.x, q.y, q.z), p);
        q = asFloat(p);
    }
}

void TSplineCordEff3D::setOrient(const Vector3<float>& ypr) {
    const int count = static_cast<int>(m_cord.extra.size());
    if (m_positionIndex == -1) {
        TEffect3D::setOrient(ypr);
        return;
    }
    if (m_positionIndex < count) {
        return;
    }
    const Vector3<float> d = minus(ypr, m_cord.endAngles);
    // Smaller turns are not stored, so they add up against the old angles until the threshold is
    // passed. Unlike moves, turns mark a cord of any kind.
    if (d.lengthSquared() > kTurnSquared) {
        m_cord.endAngles = ypr;
        m_cord.endDir = directionOf(ypr);
        m_cord.rebuild = 1;
    }
}

void TSplineCordEff3D::Move() {
    const float length = m_cord.length;
    m_radius = length;
    if (m_cord.extra.empty()) {
        return;
    }
    // Extra points may lie farther from the effect than the length, so the largest squared
    // distance decides.
    float m = length * length;
    for (const Vector3<float>& p : m_cord.extra) {
        m = std::max(m, p.lengthSquared());
    }
    uint32_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    // Halving the float's bits together with those of 1 approximates the square root: 4 gives
    // exactly 2, and 2 gives 1.5 instead of 1.414. The result runs up to about 6 % high, so the
    // radius errs on the large side.
    bits = (bits + kOneBits) >> 1;
    std::memcpy(&m_radius, &bits, sizeof bits);
}

void TSplineCordEff3D::BuildSpline(SplineBezier3f& out) const {
    const int m = static_cast<int>(m_cord.extra.size());
    std::vector<Vector3<float>> points;
    points.reserve(static_cast<size_t>(m) + 2);
    points.emplace_back(0.0f, 0.0f, 0.0f);
    points.insert(points.end(), m_cord.extra.begin(), m_cord.extra.end());
    points.push_back(asFloat(m_cord.end));
    const Vector3<float>& d = m_cord.endDir;
    float startArm, endArm;
    if (m >= 1) {
        startArm = kArm * minus(points[1], points[0]).length();
        endArm = kArm * minus(points[static_cast<size_t>(m) + 1], points[static_cast<size_t>(m)]).length();
    } else {
        const float c = points[1].length();
        // With no extra points and an end 3 away the arms are 0.166 * 2 * 3 = 0.996, close to what
        // kArm would give.
        startArm = endArm = kLoneArm * 2.0f * c;
    }
    out.buildFromPoints(points.data(), m + 2, Vector3<float>(startArm, 0, 0),
                        Vector3<float>(-d.x * endArm, -d.y * endArm, -d.z * endArm));
}

// Writes S + 1 rings for each level into one vertex array, level after level, placed relative to
// the curve's start. Without withIndices the chunks stay as they were, which fits them only while
// the segment count is unchanged.
void TSplineCordEff3D::BuildGeometry(const SplineBezier3f& spline, bool withIndices, Geometry& out) const {
    if (spline.count() < 2) {
        INTERNAL_ERROR("spline: getEndNodePos() out of order");
    }
    const int S = std::clamp(m_cord.segments, 1, kMaxSegments);
    static const CordTube ring = CordTube::build();
    // A step in the curve's parameter, not in length: a count of 3 and 8 segments give 0.25.
    const float step = static_cast<float>(static_cast<double>(spline.count() - 1) / S);
    const float thickness = m_params ? m_params->m_fTickness : 0.0f;
    // Room for 18 vertices at each ring position, so the sides of the levels together must not
    // exceed 18. The 16-bit indices also need 18 * (S + 1) to stay within 65536.
    out.vertices.resize(18 * (static_cast<size_t>(S) + 1));
    Vector3<float> N(0, 1, 0);
    size_t written = 0;
    for (int level = 0; level < CordTube::kLevels; ++level) {
        const int n = CordTube::sides(level);
        const CordTubeVertex* templ = ring.vertices.data() + CordTube::firstVertex(level);
        const uint16_t blockStart = static_cast<uint16_t>(written);
        std::vector<uint16_t>* indices = withIndices ? &out.chunks[level] : nullptr;
        if (indices) {
            indices->clear();
            indices->reserve(6 * static_cast<size_t>(n) * S);
        }
        auto writeRing = [&](const Vector3<float>& at, const Vector3<float>& T, const Vector3<float>& Nn, float v) {
            Vector3<float> B = cross(T, Nn);
            B.normalize();
            for (int k = 0; k < n; ++k) {
                const CordTubeVertex& t = templ[2 * k + 1];
                // Doubling fits a template ring of radius 0.5: the normals then have length 1, and
                // thickness is the tube's diameter.
                const float sn = 2.0f * t.y, cs = 2.0f * t.z;
                SplineCordVertex& o = out.vertices[written++];
                o.x = at.x + thickness * (t.y * Nn.x + t.z * B.x);
                o.y = at.y + thickness * (t.y * Nn.y + t.z * B.y);
                o.z = at.z + thickness * (t.y * Nn.z + t.z * B.z);
                o.nx = sn * Nn.x + cs * B.x;
                o.ny = sn * Nn.y + cs * B.y;
                o.nz = sn * Nn.z + cs * B.z;
                o.u = t.u;
                o.v = v;
            }
        };
        float s = 0.0f;
        Vector3<float> first, prev, T(1, 0, 0);
        spline.computePosDir(s, &first, nullptr);
        prev = first;
        float arc = 0.0f;
        for (int i = 1; i <= S; ++i) {
            s += step;
            Vector3<float> cur;
            spline.computePosDir(s, &cur, nullptr);
            const Vector3<float> chord = minus(cur, prev);
            const float d = chord.length();
            if (d > kMinChord) {
                T.set(chord.x / d, chord.y / d, chord.z / d);  // else the last good tangent stays
            }
            // The look-ahead needs a point one step further, which the last segment does not have.
            if (i >= 2 && i < S) {
                Vector3<float> ahead;
                spline.computePosDir(s + step, &ahead, nullptr);
                Vector3<float> D = minus(ahead, cur);
                const float dl = D.length();
                if (dl > kLookAhead) {
                    D.scale(1.0f / dl);
                    Vector3<float> turned = cross(T, D);
                    if (turned.lengthSquared() >= kMinTurnSquared) {
                        // Keeps the new normal on the side of the old one; otherwise the ring
                        // could jump half a turn and twist the tube.
                        if (N.dot(turned) < 0.0f) {
                            turned.scale(-1.0f);
                        }
                        turned.normalize();
                        N = turned;
                    }
                }
            }
            N = perpendicularTo(T, N);
            // The ring goes at the segment's beginning, so pass i writes ring i - 1 and the
            // closing ring follows after the loop.
            writeRing(minus(prev, first), T, N, arc);
            if (indices) {
                // Two triangles per side join this ring to the next, not yet written. With n = 3
                // and i = 1, k = 2 wraps to k1 = 0 and gives 0, 3, 2 and 2, 3, 5, plus blockStart.
                const int r = blockStart + (i - 1) * n;
                for (int k = 0; k < n; ++k) {
                    const int k1 = (k + 1) % n;
                    indices->insert(indices->end(),
                                    {static_cast<uint16_t>(r + k1), static_cast<uint16_t>(r + n + k1),
                                     static_cast<uint16_t>(r + k), static_cast<uint16_t>(r + k),
                                     static_cast<uint16_t>(r + n + k1), static_cast<uint16_t>(r + n + k)});
                }
            }
            // Added after the ring is written, so v is the length up to that ring.
            arc += d;
            prev = cur;
        }
        N = perpendicularTo(T, N);
        writeRing(minus(prev, first), T, N, arc);
    }
}

}  // namespace corelib
