#include "weather/clouds/CloudLight.h"

#include "weather/WeatherAngles.h"
#include "weather/clouds/CloudCellGrid.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/CloudsGroup.h"
#include "platform/tasks/Tasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <xmmintrin.h>

namespace CloudsMan {

namespace {

constexpr float kFarHit = 30000.0f;
constexpr float kNearRadii = 10.0f;
constexpr float kFirstHit = 0.1f;
constexpr float kFurtherHit = 0.0028571428f;
constexpr float kShadowRadius = 0.85f;
constexpr float kSmoothKeep = 0.9f;
constexpr float kSmoothTake = 0.1f;
constexpr float kLowFraction = 0.3f;
constexpr float kHighFraction = 0.6f;
constexpr uint32_t kQuarterTurn = 0x40000000u;
constexpr float kFlatShade = 0.8f;
constexpr float kFlatSelfShadow = 0.5f;

/// trunc(angle x 360 / 2^32): exact in integers, since angle x 360 needs 41 bits; at most 359.
int wholeDegreeOf(uint32_t angle) {
    return static_cast<int>((static_cast<uint64_t>(angle) * 360u) >> 32);
}

/// A square's parts are lit over the task pool from twice this many, at least this many a share (each part's
/// ray crosses the clouds of nine squares: some microseconds).
constexpr int kLightShareParts = 16;
constexpr int kMaxLightShares = 64;

/// The parts of a square that a light command lights, with their clouds, and a hit list for each share: kept
/// from command to command, so that lighting allocates only while the lists grow.
struct SquareLighting {
    struct Item {
        CCloudPart* part;
        CCloud* cloud;
    };
    struct alignas(64) ShareHits {
        CDistInfo hits;
    };
    std::vector<Item> items;
    std::vector<ShareHits> shares;
};

SquareLighting& squareLighting() {
    static SquareLighting lighting;
    return lighting;
}

/// std::min(1, v) (v when below 1, else 1, a NaN included) in one instruction: the colours of the parts fall on
/// either side of 1 from corner to corner, and a branch there is mispredicted as often as not.
float clampToOne(float v) {
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(v), _mm_set_ss(1.0f)));
}

/// pick ? a : b, bit for bit, without a branch: the corners on the sun's side alternate with those away from it.
float choose(bool pick, float a, float b) {
    const uint32_t mask = 0u - static_cast<uint32_t>(pick);
    uint32_t x = 0;
    uint32_t y = 0;
    std::memcpy(&x, &a, sizeof(x));
    std::memcpy(&y, &b, sizeof(y));
    const uint32_t bits = (x & mask) | (y & ~mask);
    float out = 0;
    std::memcpy(&out, &bits, sizeof(out));
    return out;
}

/// Every child of the cloud without a base light collects its hits.
void collectFromCloud(CCloud& cloud, const CRay& ray, int excludeId, CDistInfo& hits) {
    if (!rayBoxTest(cloud.Bounds(), ray)) {
        return;
    }
    for (int i = 0; i < cloud.ChildCount(); ++i) {
        CSkyInstance* child = cloud.Child(i);
        if (child && child->GetBaseLight() < 0) {
            child->CollectRayHits(ray, excludeId, hits);
        }
    }
}

}  // namespace

SCloudLight& CloudLight() {
    static SCloudLight light;
    return light;
}

void ResetCloudLight() {
    SCloudLight& l = CloudLight();
    l.axis[0] = 0;
    l.axis[1] = 0;
    l.axis[2] = 1;
    l.azimuth = 0xBAD00BADu;
    ++l.tableGeneration;
}

void SetSunDirection(const float s[3]) {
    SCloudLight& l = CloudLight();
    bool changed = false;
    auto store = [&changed](SCloudLight::Entry& entry, float w) {
        const SCloudLight::Entry fresh{w, w >= 0};
        // Compared bit for bit: a value that only compares equal (0 and -0) may shade otherwise.
        changed = changed || std::memcmp(&entry.w, &fresh.w, sizeof(float)) != 0 || entry.lit != fresh.lit;
        entry = fresh;
    };
    for (int a = 0; a < SCloudLight::kDegrees; ++a) {
        store(l.table[a], WeatherBase::SinWholeDegrees(a + 90) * s[0] + WeatherBase::SinWholeDegrees(a) * s[1]);
    }
    store(l.centre, -dot3(l.axis, s));
    if (changed) {
        ++l.tableGeneration;
    }
}

uint32_t ShadingGeneration() {
    struct Seen {
        uint32_t table = 0;
        float sun[3] = {0, 0, 0};
        float ambient = 0;
        uint32_t generation = 0;
    };
    static Seen seen;
    const SCloudLight& l = CloudLight();
    if (seen.table != l.tableGeneration || std::memcmp(seen.sun, l.sun, sizeof(seen.sun)) != 0 ||
        std::memcmp(&seen.ambient, &l.ambient, sizeof(float)) != 0) {
        seen.table = l.tableGeneration;
        std::memcpy(seen.sun, l.sun, sizeof(seen.sun));
        seen.ambient = l.ambient;
        ++seen.generation;
        if (seen.generation == kNotShaded) {
            ++seen.generation;
        }
    }
    return seen.generation;
}

CDistInfo::CDistInfo() {
    try {
        m_hits.reserve(kInitial);
    } catch (const std::bad_alloc&) {
        throw "CLOUDS:CDistInfo1 Can not allocate memory";
    }
}

void CDistInfo::add(CSkyInstance* part, float t, float distance) {
    if (m_hits.size() + 1 >= m_hits.capacity()) {
        try {
            m_hits.reserve(m_hits.capacity() + kInitial);
        } catch (const std::bad_alloc&) {
        }
    }
    if (m_hits.size() < m_hits.capacity()) {
        m_hits.push_back({part, t, distance});
    }
}

void CDistInfo::sortByT() {
    // Insertion sort: stable and in place, so a frame's lighting allocates nothing; the walk adds the hits
    // nearly in order of t already, which makes it close to linear.
    for (size_t i = 1; i < m_hits.size(); ++i) {
        const Hit hit = m_hits[i];
        size_t j = i;
        for (; j > 0 && hit.t < m_hits[j - 1].t; --j) {
            m_hits[j] = m_hits[j - 1];
        }
        m_hits[j] = hit;
    }
}

CDistInfo& CloudHits() {
    static CDistInfo hits;
    return hits;
}

void TransformSunDirection(const float toSun[3]) {
    const float(*m)[4] = CloudFrame().view;
    float s[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = toSun[0] * m[0][i] + toSun[1] * m[1][i] + toSun[2] * m[2][i];
    }
    SetSunDirection(s);
}

void ColourVisibleParts(const InstanceList& list, float timeMs) {
    for (CSkyInstance* inst : list) {
        if (inst->IsDynamicPart()) {
            inst->Animate(timeMs);
        }
    }
    for (CSkyInstance* inst : list) {
        inst->ComputeColors();
    }
}

// The part's light.

void CCloudPart::SetSelfShadow(float value) {
    m_selfShadow = value;
    m_selfShadowRoot = std::sqrt(std::max(value, 0.0f));
    m_shading.generation = kNotShaded;
}

float CCloudPart::ComputeSelfShadowPower(int count) const {
    return std::pow(m_selfShadow, static_cast<float>(count));
}

void CCloudPart::SetLightAttenuation(float depth, const float factors[4], float blend) {
    float start = m_baseLight >= 0 ? (1.0f - blend) * m_baseLight + blend : 1.0f;
    int n = static_cast<int>(depth);
    float fraction = depth - static_cast<float>(n);
    float m = 1.0f;
    if (fraction != 0) {
        m = fraction < kLowFraction ? factors[1] : (fraction >= kHighFraction ? factors[3] : factors[2]);
    }
    m_transmittance = start * std::pow(factors[0], static_cast<float>(n)) * m;
    m_smoothedLight = m_transmittance;
}

bool CCloudPart::UpdateLightSample() {
    m_smoothedLight = kSmoothKeep * m_smoothedLight + kSmoothTake * FrameLightSample(GetCenter()) * m_transmittance;
    return true;
}

bool CCloudPart::appendRayHit(const CRay& ray, int excludeId, CDistInfo& hits) {
    if (m_id == excludeId) {
        return false;
    }
    float t = 0;
    float distance = 0;
    if (!raySphereTest(ray, GetCenter(), m_radius, &t, &distance)) {
        return false;
    }
    hits.add(this, t, distance);
    return true;
}

bool CCloudPart::CollectRayHits(const CRay& ray, int excludeId, CDistInfo& hits) {
    return appendRayHit(ray, excludeId, hits);
}

bool CBaseCloudPart::CollectRayHits(const CRay& ray, int excludeId, CDistInfo& hits) {
    if (!rayBoxTest(m_bounds, ray)) {
        return false;
    }
    appendRayHit(ray, excludeId, hits);
    for (auto& child : m_children) {
        child->CollectRayHits(ray, excludeId, hits);
    }
    return true;
}

void CCloudPart::shadeCorners(uint32_t cornerOffset, float gain) {
    const SCloudLight& l = CloudLight();
    float f = m_selfShadow;
    float root = m_selfShadowRoot;
    const uint32_t first = GetAngle() + l.azimuth + cornerOffset;
    // Corner k reads the table at the whole degree of first + k quarter turns, that is (d + 90 k) mod 360 for
    // the whole degree d of first: with d, the light, the gain and the smoothed light as before, the shading
    // comes out as it is (the passes of a frame, and the frames between light samples of a still part).
    const int degree = wholeDegreeOf(first);
    const uint32_t generation = ShadingGeneration();
    if (generation == m_shading.generation && degree == m_shading.degree &&
        std::memcmp(&gain, &m_shading.gain, sizeof(float)) == 0 &&
        std::memcmp(&m_smoothedLight, &m_shading.light, sizeof(float)) == 0) {
        return;
    }
    m_shading = {generation, degree, gain, m_smoothedLight};
    for (int k = 0; k < 5; ++k) {
        SCloudLight::Entry e = l.centre;
        if (k < 4) {
            uint32_t a = first + static_cast<uint32_t>(k) * kQuarterTurn;
            e = l.table[wholeDegreeOf(a)];
        }
        const float shade = choose(e.lit, root + (1.0f - root) * e.w, root + (root - f) * e.w);
        m_shades[k] = shade;
        for (int c = 0; c < 3; ++c) {
            m_drawColours[k][c] = clampToOne(l.sun[c] * shade * m_smoothedLight + l.ambient) * gain;
        }
    }
}

void CCloudPart::ComputeColors() {
    shadeCorners(WeatherBase::BinaryAngle(45.0), 1.0f);
}

void CCloudPart::computeFlatColors() {
    const SCloudLight& l = CloudLight();
    float v = kFlatShade;
    if (!(CloudFrame().camera[2] > GetCenter()[2])) {
        v -= kFlatSelfShadow * m_selfShadow;
    }
    v *= m_smoothedLight;
    for (int k = 0; k < 5; ++k) {
        m_shades[k] = v;
        for (int c = 0; c < 3; ++c) {
            m_drawColours[k][c] = std::min(1.0f, (l.sun[c] + l.ambient) * v);
        }
    }
}

// Squares.

float OccluderDepth(const CDistInfo& hits, float radius) {
    if (hits.count() == 0 || !(radius > 0)) {
        return 0;
    }
    int first = -1;
    for (int i = 0; i < hits.count(); ++i) {
        if (hits.at(i).t / radius < kFarHit) {
            first = i;
            break;
        }
    }
    if (first < 0) {
        return 0;
    }
    float m = hits.at(first).t / radius;
    if (!(m < kNearRadii)) {
        return 0;
    }
    float depth = (kNearRadii - m) * kFirstHit;
    for (int i = first + 1; i < hits.count(); ++i) {
        depth += (kNearRadii - m) * kFurtherHit;
    }
    return depth;
}

void LightPart(CCloudPart& part, CCloud& ownCloud, CCloudsGroup& group, const SLightRequest& request) {
    LightPart(part, ownCloud, group, request, CloudHits());
}

void LightPart(CCloudPart& part, CCloud& ownCloud, CCloudsGroup& group, const SLightRequest& request,
               CDistInfo& hits) {
    CRay ray(part.GetCenter(), request.lightDirection);
    hits.clear();
    collectFromCloud(ownCloud, ray, part.GetId(), hits);
    for (int s = 0; s < request.squareCount; ++s) {
        int first = 0;
        int end = 0;
        if (!group.SquareRange(request.squares[s], &first, &end)) {
            continue;
        }
        for (int i = first; i < end; ++i) {
            CCloud* cloud = group.CloudAt(i);
            if (cloud != &ownCloud) {
                collectFromCloud(*cloud, ray, part.GetId(), hits);
            }
        }
    }
    hits.sortByT();
    part.SetLightAttenuation(OccluderDepth(hits, part.GetRadius()), request.factors, request.blend);
    part.SetUnitAxis(request.lightDirection);
    hits.clear();
}

namespace {

/// Lights the listed parts, over the pool when there are many: a part's light reads only the clouds' shapes
/// and writes only that part, so the shares touch nothing in common and each keeps its own hit list.
void lightListed(CCloudsGroup& group, const SLightRequest& request, SquareLighting& work) {
    const int n = static_cast<int>(work.items.size());
    const int shares = n < 2 * kLightShareParts ? 1 : std::min(kMaxLightShares, n / kLightShareParts);
    if (shares == 1) {
        for (const SquareLighting::Item& item : work.items) {
            LightPart(*item.part, *item.cloud, group, request);
        }
        return;
    }
    if (static_cast<int>(work.shares.size()) < shares) {
        work.shares.resize(static_cast<size_t>(shares));
    }
    dornel::platform::tasks::parallelFor(0, shares, [&](int share) {
        CDistInfo& hits = work.shares[static_cast<size_t>(share)].hits;
        const int begin = static_cast<int>(static_cast<int64_t>(n) * share / shares);
        const int end = static_cast<int>(static_cast<int64_t>(n) * (share + 1) / shares);
        for (int i = begin; i < end; ++i) {
            const SquareLighting::Item& item = work.items[static_cast<size_t>(i)];
            LightPart(*item.part, *item.cloud, group, request, hits);
        }
    });
}

}  // namespace

void LightSquare(CCloudsGroup& group, const SLightRequest& request, CCloudCellGrid* grid) {
    int first = 0;
    int end = 0;
    if (!group.SquareRange(request.squareKey, &first, &end)) {
        return;
    }
    // A square dropped and built again within one pass would cast the same shadows a second time.
    const bool shadows = request.shadows && grid && grid->firstShadowsOfPass(request.squareKey, request.stamp);
    SquareLighting& work = squareLighting();
    work.items.clear();
    for (int i = first; i < end; ++i) {
        CCloud& cloud = *group.CloudAt(i);
        InstanceList& list = cloud.DrawList();
        int n = static_cast<int>(list.size());
        for (int cursor = cloud.LightingCursor(); cursor < n; cursor = cloud.LightingCursor()) {
            CSkyInstance* inst = list[static_cast<size_t>(cursor)];
            cloud.SetLightingCursor(cursor + 1);
            if (!inst) {
                break;
            }
            auto* part = dynamic_cast<CCloudPart*>(inst);
            if (!part || part->IsLit()) {
                continue;
            }
            part->SetLit();
            work.items.push_back({part, &cloud});
        }
    }
    lightListed(group, request, work);
    if (shadows) {
        for (const SquareLighting::Item& item : work.items) {
            grid->addPartShadow(item.part->GetBoundCenter(), kShadowRadius * item.part->GetRadius(), request.stamp,
                                static_cast<uint8_t>(item.part->GetVertexCount()));
        }
    }
}

}  // namespace CloudsMan
