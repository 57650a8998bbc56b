/*
 * Moves elliptic fronts over the map and tells whether a point or square belongs to one. Point
 * lookups first pass through `ToFrontFrame`, which takes off the drift of whichever clouds the
 * front follows, and then through `Depth`. `Depth` leaves u and v in members that the next depth
 * test overwrites, so read them at once. On set-up, `AttachGenerator` comes first because it
 * zeroes velocity, bounds, centre and drift, and `SetVelocity` must precede `CreateWindFlow`,
 * which hands the direction to the flow.
 */
#include "weather/wind/fronts/FrontSystem.h"

#include "core/Error.h"
#include "weather/CloudsWind.h"
#include "weather/SquareKey.h"
#include "weather/wind/FrontFlow.h"
#include "weather/wind/WindMan.h"
#include "weather/wind/fronts/FrontGenerator.h"
#include "weather/wind/fronts/FrontMan.h"

#include <algorithm>
#include <cmath>

namespace FrontMan {

namespace {

constexpr float kMinAxis = 0.001f;
constexpr double kMaxDrift = 1e12;
constexpr float kDiagonal = 1.414f;
constexpr float kTiny = 1e-6f;
constexpr float kNearLimit = 15000.0f;
constexpr float kOnEllipse = 0.001f;
constexpr float kLayerLift = 0.707f * 1.2f;
// Zone limits are depths, which grow with the square of distance. Depth 4 lies at twice the
// semi-axes, so an axis of 10 km has its outer zone end at 20 km.
constexpr float kOuterZone = 4.0f;
constexpr float kInnerZone = 1.0f;
constexpr int kThunderFlowKind = 7;
constexpr int kOvercastFlowKind = 4;
constexpr int kFlatOvercastFlowKind = 3;
constexpr int kCumulusFlowKind = 6;

}  // namespace

CBaseFrontSystem::CBaseFrontSystem() = default;

// Defined here because the header only forward-declares the generator and the flow, and their
// owning pointers need the complete classes to delete them.
CBaseFrontSystem::~CBaseFrontSystem() = default;

// A velocity of (3, 4, 0) gives speed 5 and direction (0.6, 0.8, 0). Zero velocity gives a zero
// direction instead of a division by zero.
void CBaseFrontSystem::SetVelocity(const float v[3]) {
    std::copy(v, v + 3, m_velocity);
    m_speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) {
        m_direction[i] = m_speed > 0 ? v[i] / m_speed : 0.0f;
    }
}

void CBaseFrontSystem::SetBounds(const float min[2], const float max[2]) {
    std::copy(min, min + 2, m_boundsMin);
    std::copy(max, max + 2, m_boundsMax);
}

void CBaseFrontSystem::SetVertical(float base, float top) {
    m_base = base;
    m_top = top;
    m_inverseBase = base != 0 ? 1.0f / base : 0.0f;
}

void CBaseFrontSystem::AttachGenerator(std::unique_ptr<CBaseFrontGenerator> generator) {
    m_generator = std::move(generator);
}

float CBaseFrontSystem::GetLayerHeight(int layer, float* layerBase) const {
    *layerBase = 0;
    return 0;
}

int CBaseFrontSystem::SquareCoverage(int squareKey, int* count) {
    *count = 0;
    return 0;
}

// An elliptic front's `AttachGenerator` later clears `planeDisp`, `intersect` and `graded`, so
// those values do not survive there. `frontPartScale` also sets how far `GetLayerHeight` lifts the
// layers.
void CBaseFrontSystem::GetGeneratorDefaults(CloudsMan::SCloudTypeParams* record) {
    record->levels = 0;
    record->marker = 10;
    record->matDensity = 0.275f;
    record->neighbourAbsorption = 0.95f;
    record->planeDisp = 2;
    record->intersect = 1;
    record->perSquare = 0;
    record->zToX = 0.1f;
    record->dzZRatio = 0.2f;
    record->baseRDisp = 1.3f;
    record->tier = 1;
    record->graded = 1;
    record->frontPartScale = 200.0f;
}

// A front that has drifted 3000 m along x sees world x 5000 as 2000. With neither a set of its own
// nor a clouds wind, the shift is zero.
void CBaseFrontSystem::ToFrontFrame(const float world[3], float local[3]) const {
    float sx = 0, sy = 0;
    if (m_hasOwnSet) {
        sx = m_drift[0];
        sy = m_drift[1];
    } else if (CloudsMan::CCloudsWind* clouds = WindMan::GetCloudsWind()) {
        sx = clouds->baseShiftX();
        sy = clouds->baseShiftY();
    }
    local[0] = world[0] - sx;
    local[1] = world[1] - sy;
    local[2] = world[2];
}

// Adds velocity times the time since the last update, so the clock must be started at activation
// or the first step counts from zero. At 10 m/s, half a second adds 5 m.
void CBaseFrontSystem::AdvanceDrift(double t) {
    const double dt = t - m_lastUpdate;
    const double x = m_drift[0] + dt * m_velocity[0];
    const double y = m_drift[1] + dt * m_velocity[1];
    // The negated comparisons also catch NaN, which fails every ordinary one. Returning before
    // `m_lastUpdate` changes keeps the old clock, so the next good time covers the whole gap.
    if (!(std::fabs(x) <= kMaxDrift) || !(std::fabs(y) <= kMaxDrift)) {
        return;  // a clock that is not a number, or one that jumped beyond any map
    }
    m_drift[0] = static_cast<float>(x);
    m_drift[1] = static_cast<float>(y);
    m_lastUpdate = t;
    SetShifts(m_drift[0], m_drift[1]);
}

void CBaseFrontSystem::SetOwnSet(int set) {
    m_ownSet = set;
    m_hasOwnSet = set >= 0;
}

CloudsMan::ShadeSource* CBaseFrontSystem::ShadeGrid() const {
    if (m_hasOwnSet) {
        CloudsMan::FrontalSetHost* host = GetFrontalSetHost();
        return host ? host->frontalSetGrid(m_ownSet) : nullptr;
    }
    CloudsMan::CCloudsWind* clouds = WindMan::GetCloudsWind();
    return clouds ? clouds->cellGrid() : nullptr;
}

bool CBaseFrontSystem::HoldsHeight(float z) const {
    float bottom = m_fromGround ? 0.0f : m_base;
    return bottom <= z && z <= m_top;
}

CEllipticFrontSystem::CEllipticFrontSystem(int generatorType, int flatLayers, int layers)
    : m_flatLayers(flatLayers), m_layers(layers), m_generatorType(generatorType) {
    // With 8 layers of which 3 are flat, both step factors are 1/5. With 4 of 4 flat, the tower
    // step is 1 and the layer factor is 1/4, which avoids dividing by zero.
    m_layerDifference = layers - flatLayers;
    m_towerStep = m_layerDifference < 1 ? 1.0f : 1.0f / static_cast<float>(m_layerDifference);
    if (m_layerDifference != 0) {
        m_layerStepFactor = 1.0f / static_cast<float>(m_layerDifference);
    } else {
        m_layerStepFactor = flatLayers != 0 ? 1.0f / static_cast<float>(flatLayers) : 1.0f;
    }
}

void CEllipticFrontSystem::AttachGenerator(std::unique_ptr<CBaseFrontGenerator> generator) {
    if (!generator) {
        corelib::CoreERROR("QV:Frontal system. Can not allocate memory!");
    }
    const float zero[3] = {0, 0, 0};
    SetVelocity(zero);
    SetBounds(zero, zero);
    m_drift[0] = m_drift[1] = 0;
    m_cx = m_cy = 0;
    // The record is edited through the generator before ownership moves to the base class, as the
    // local pointer is empty afterwards.
    CloudsMan::SCloudTypeParams& type = generator->TypeRecord();
    type.dzZRatio = 0.2f;
    type.planeDisp = 0;
    type.intersect = 0;
    type.graded = 0;
    type.marker = 10;
    CBaseFrontSystem::AttachGenerator(std::move(generator));
}

bool CEllipticFrontSystem::CreateWindFlow(const float windData[kWindValues]) {
    std::unique_ptr<WindMan::CFrontFlow> flow;
    int kind = 0;
    switch (m_generatorType) {
        case kThunderGenerator:
            flow = std::make_unique<WindMan::CEllipticFrontFlow_Thunder>();
            kind = kThunderFlowKind;
            break;
        case kOvercastGenerator:
            flow = std::make_unique<WindMan::CEllipticFrontFlow_Overcast>();
            kind = kOvercastFlowKind;
            break;
        case kFlatOvercastGenerator:
            flow = std::make_unique<WindMan::CEllipticFrontFlow_Overcast>();
            kind = kFlatOvercastFlowKind;
            break;
        case kCumulusGenerator:
            flow = std::make_unique<WindMan::CEllipticFrontFlow_Overcast>();
            kind = kCumulusFlowKind;
            break;
        default:
            // Leaves before `Register`, so an unknown type never gets registered here.
            return false;
    }
    SetKind(kind);
    Register();
    // The host's zone bounds are not used: the inner zone is the ellipse, the outer reaches depth 4.
    float zone[WindMan::CFrontFlow::kZoneValues];
    std::copy(windData, windData + WindMan::CFrontFlow::kOuterBound, zone);
    zone[WindMan::CFrontFlow::kOuterBound] = kOuterZone;
    zone[WindMan::CFrontFlow::kInnerBound] = kInnerZone;
    flow->SetZoneData(zone);
    flow->SetSystem(this);
    flow->SetMoveSigns(m_direction);
    m_windFlow = std::move(flow);
    return true;
}

bool CEllipticFrontSystem::SetGeometry(const EllipticGeometry& g) {
    // Written as negated comparisons so that NaN is refused too. Nothing has been stored yet, so a
    // refused call keeps the previous ellipse.
    if (!(g.a > kMinAxis) || !(g.b > kMinAxis)) {
        return false;
    }
    m_a = g.a, m_b = g.b;
    m_a2 = g.a * g.a, m_b2 = g.b * g.b;
    m_inverseA = 1.0f / g.a, m_inverseB = 1.0f / g.b;
    m_inverseA2 = 1.0f / m_a2, m_inverseB2 = 1.0f / m_b2;
    m_cx = g.centerX, m_cy = g.centerY;
    m_sin = std::sin(g.rotation), m_cos = std::cos(g.rotation);
    m_bOverA = g.b / g.a;
    float d = kDiagonal * kSquareSize;
    m_inverseReachA2 = 1.0f / ((g.a + d) * (g.a + d));
    m_inverseReachB2 = 1.0f / ((g.b + d) * (g.b + d));
    float ra = (g.a + kInfluence) * m_inverseA, rb = (g.b + kInfluence) * m_inverseB;
    // One depth limit serves all directions: the mean of the squared ratios along both axes. For a
    // = 30000 and b = 15000 the ratios are 1.5 and 2, giving (2.25 + 4) / 2 = 3.125. It matches
    // `kInfluence` exactly only for a circle.
    m_influence = (ra * ra + rb * rb) * 0.5f;
    // Half extents of the turned ellipse along x and y. Unturned they are a and b; after a quarter
    // turn they swap.
    float hx = std::sqrt(m_a2 * m_cos * m_cos + m_b2 * m_sin * m_sin);
    float hy = std::sqrt(m_a2 * m_sin * m_sin + m_b2 * m_cos * m_cos);
    const float min[2] = {m_cx - hx, m_cy - hy};
    const float max[2] = {m_cx + hx, m_cy + hy};
    SetBounds(min, max);
    return true;
}

// Turns the offset into the ellipse's axes, then scales it. With a = 10000, b = 5000 and no
// rotation, the offset (6000, 4000) gives 0.36 + 0.64 = 1, right on the edge.
float CEllipticFrontSystem::Depth(float x, float y) {
    float dx = x - m_cx, dy = y - m_cy;
    m_u = m_cos * dx + m_sin * dy;
    m_v = m_cos * dy - m_sin * dx;
    return m_u * m_u * m_inverseA2 + m_v * m_v * m_inverseB2;
}

void CEllipticFrontSystem::AxesToFrame(float u, float v, float out[2]) const {
    out[0] = m_cos * u - m_sin * v;
    out[1] = m_sin * u + m_cos * v;
}

bool CEllipticFrontSystem::InBounds(const float point[3]) {
    float local[3];
    ToFrontFrame(point, local);
    // The box is a cheap first test. A point it rejects never reaches `Depth`, so u and v still
    // belong to an earlier point.
    if (local[0] < m_boundsMin[0] || local[0] > m_boundsMax[0] || local[1] < m_boundsMin[1] ||
        local[1] > m_boundsMax[1]) {
        return false;
    }
    return InEllipse(local[0], local[1]);
}

// Flat layers share one base, and the layers above them climb from it. With base 1000, top 3000, 3
// of 8 layers flat and a part scale of 200, h is 400 and the lift about 170: layers 0 to 3 start
// at 1170, layer 4 at 1570. Flat overcast has no lift and climbs from layer 0.
float CEllipticFrontSystem::GetLayerHeight(int layer, float* layerBase) const {
    float g = m_generator ? m_generator->TypeRecord().frontPartScale : 0.0f;
    float h = (m_top - m_base) * m_layerStepFactor;
    if (m_generatorType == kFlatOvercastGenerator) {
        *layerBase = m_base + static_cast<float>(layer) * h;
    } else if (layer < m_flatLayers) {
        *layerBase = m_base + g * kLayerLift;
    } else {
        *layerBase = m_base + static_cast<float>(layer - m_flatLayers) * h + g * kLayerLift;
    }
    return h;
}

// Judges the square by its centre alone. A non-zero flag skips the box test, so u and v are then
// always refreshed.
bool CEllipticFrontSystem::SquareInside(int squareKey, int flag) {
    CloudsMan::SquareIndex index = CloudsMan::UnpackSquareKey(static_cast<uint32_t>(squareKey));
    float x = CloudsMan::SquareCentreOf(index.x, kSquareSize);
    float y = CloudsMan::SquareCentreOf(index.y, kSquareSize);
    if (flag != 0) {
        return Depth(x, y) <= 1.0f;
    }
    if (x < m_boundsMin[0] || x > m_boundsMax[0] || y < m_boundsMin[1] || y > m_boundsMax[1]) {
        return false;
    }
    return InEllipse(x, y);
}

// Gives 1 when all four corners are inside, 2 when only some corners or the centre are, and 0
// otherwise. As an ellipse is convex, four corners inside mean the whole square is. In the partial
// case the centre adds to the count: two corners and the centre give 3.
int CEllipticFrontSystem::SquareCoverage(int squareKey, int* count) {
    *count = 0;
    CloudsMan::SquareIndex index = CloudsMan::UnpackSquareKey(static_cast<uint32_t>(squareKey));
    const float x = CloudsMan::SquareCentreOf(index.x, kSquareSize);
    const float y = CloudsMan::SquareCentreOf(index.y, kSquareSize);
    Depth(x, y);
    if (m_u * m_u * m_inverseReachA2 + m_v * m_v * m_inverseReachB2 >= 1.0f) {
        return 0;
    }
    const float half = kSquareSize * 0.5f;
    for (int corner = 0; corner < 4; ++corner) {
        float cx = x + ((corner & 1) ? half : -half);
        float cy = y + ((corner & 2) ? half : -half);
        if (Depth(cx, cy) <= 1.0f) {
            ++*count;
        }
    }
    if (*count == 4) {
        return 1;
    }
    if (Depth(x, y) <= 1.0f) {
        ++*count;
        return 2;
    }
    return *count > 0 ? 2 : 0;
}

// Fills the hit even when it returns false, and leaves `index` to the caller. True reaches out to
// the influence limit, so read `inside` to know whether the point is in the ellipse itself.
bool CEllipticFrontSystem::ContainsPoint(const float point[3], FrontHit* hit) {
    float local[3];
    ToFrontFrame(point, local);
    float s = Depth(local[0], local[1]);
    hit->baseHeight = m_base;
    hit->thunder = m_thunder;
    hit->inside = s < 1.0f;
    return s <= m_influence;
}

float CEllipticFrontSystem::DistanceOutside(float x, float y) {
    Depth(x, y);
    const float u = m_u, v = m_v;
    // On an axis the edge distance is simply b or a. This also handles the centre, where r2 would
    // be zero below, and gives -b there.
    if (std::fabs(u) < kTiny) {
        return std::fabs(v) - m_b;
    }
    if (std::fabs(v) < kTiny) {
        return std::fabs(u) - m_a;
    }
    float r2 = u * u + v * v;
    // Subtracts the ellipse's radius along the ray, so points inside come out negative. With a =
    // 10000, b = 5000 and u = v = 6000, that is 8485 - 6325 = 2160 m.
    return std::sqrt(r2) - std::sqrt(m_a2 * m_b2 / (m_a2 * v * v / r2 + m_b2 * u * u / r2));
}

// Unlike `ContainsPoint`, this compares metres along the ray, not depth.
bool CEllipticFrontSystem::NearPoint(const float point[3], FrontHit* hit) {
    float local[3];
    ToFrontFrame(point, local);
    float d = DistanceOutside(local[0], local[1]);
    hit->baseHeight = m_base;
    hit->thunder = m_thunder;
    hit->inside = d < kOnEllipse;
    return d <= kNearLimit;
}

}  // namespace FrontMan
