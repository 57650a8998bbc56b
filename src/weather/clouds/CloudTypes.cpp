/*
 * Builds cumulus, cirrocumulus and frontal clouds as trees of parts. A build reads the type
 * parameters, works out a layout or takes one group of placement records, and turns the entries
 * into parts hung from base parts or from the cloud itself. Bounds grow from the bottom up: a base
 * part takes in its children first, then the cloud takes in the base part. State kept in the
 * generator links the steps: the radial scale, the next part id and, for frontal clouds, the next
 * group. The animated flavours run the same methods and branch on animated() where parts are made.
 */
#include "weather/clouds/CloudTypes.h"

#include "core/Error.h"
#include "weather/CloudNoise.h"
#include "weather/WeatherAngles.h"
#include "weather/clouds/CloudGenerator.h"
#include "weather/clouds/CloudLayouts.h"
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/DynamicCloudPart.h"
#include "weather/wind/fronts/PlacementList.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace CloudsMan {

namespace {

constexpr float kShadowSlope = 0.2857f;
constexpr float kRadialShare = 0.6f;
constexpr float kCumulusSpread = 12.0f;
constexpr float kCumulusBend = 0.9f;
constexpr float kWindPushPerSpeed = 0.05f;
constexpr float kWindPushMax = 0.9f;
constexpr int kChosenChildSkip = 4;
constexpr float kRaise = 0.707f;
constexpr float kFrontalGrowth = 1.2f;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kRadToDeg = 57.29577951f;
constexpr const char* kBuildMemory = "Clouds: Can't allocate memory!";
constexpr const char* kFrontalMemory = "QV: Clouds can't allocate memory!";

// Each call moves the shared noise sequence on, so adding, dropping or reordering a draw changes
// the parts made after it.
float next() {
    return CNoiseGenerator::next();
}

/// The warning of a cloud that the data file's densities make too large to build, once a file read.
void warnRefused(CCloudGenerator& generator, const char* what, long long parts, int most) {
    if (generator.takeOversizeWarning()) {
        corelib::WARNING("Clouds: a %s of %lld parts is refused (at most %d); the data file's DENSITY is too large",
                         what, parts, most);
    }
}

int truncInt(float v) {
    return WeatherBase::WrapToInt32(static_cast<double>(v));
}

/// material density x (1 - (1 - h / r) x 0.2857).
float selfShadowOf(float density, float h, float r) {
    // With r equal to h the density passes unchanged; r = 2h gives a factor of 1 - 0.5 x 0.2857 =
    // 0.857. A radius of 0 skips the division and counts as a ratio of 0, which gives 0.714.
    return density * (1.0f - (1.0f - (r != 0 ? h / r : 0.0f)) * kShadowSlope);
}

/// The angle and id every built part gets.
void finishPart(CCloudPart& part, CCloudGenerator& generator) {
    part.SetAngle(WeatherBase::BinaryAngle(static_cast<double>(truncInt(next() * 359.0f))));
    // Ids follow the order of these calls, so a base part takes its id before the parts hung from
    // it.
    part.SetId(generator.takePartId());
}

template <class T, class... Args>
std::unique_ptr<T> makePart(Args&&... args) {
    // The nothrow form answers null when memory runs out. The failure then leaves as a const
    // char*, so a handler must catch that type and not std::exception.
    T* part = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!part) {
        throw kBuildMemory;
    }
    return std::unique_ptr<T>(part);
}

float distSq3(const SLayoutPart& a, const SLayoutPart& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void extendByAllBases(CBounds& bounds, const CSkyInstance& cloud) {
    for (int i = 0; i < cloud.ChildCount(); ++i) {
        const CSkyInstance* child = cloud.Child(i);
        // A base part answers for its subtree through its bounds, which its children have already
        // widened; another child counts as its bounding sphere alone.
        if (const auto* base = dynamic_cast<const CBaseCloudPart*>(child)) {
            bounds.extendByBounds(base->Bounds());
        } else {
            bounds.extendBySphere(child->GetBoundCenter(), child->GetBoundRadius());
        }
    }
}

/// The generator's type parameters and those of its level 0.
void readParams(CCloudGenerator& generator, SCloudTypeParams& type, SCloudLevelParams& level0) {
    generator.getType(&type);
    level0.level = 0;
    generator.getLevel(&level0);
}

/// The heap of a cumulus of height step h at height z; false, with the warning, when level 0's density asks
/// more parts than a cumulus may have.
bool heapParams(CCloudGenerator& generator, const SCloudTypeParams& type, const SCloudLevelParams& level0, float h,
                float z, SCumulusParams& p) {
    p.spread = kCumulusSpread;
    p.radiusDisp = (1.0f - 0.2f * next()) * type.baseRDisp;
    p.heightStep = h;
    p.bend = kCumulusBend;
    int windDegrees = 0;
    float windSpeed = 0;
    generator.windAt(z, &windDegrees, &windSpeed);
    p.windAngle = WeatherBase::BinaryAngle(static_cast<double>(windDegrees));
    p.windPush = std::min(kWindPushPerSpeed * windSpeed, kWindPushMax);
    // The 64-bit product keeps a huge density from wrapping past the check below. A density of 20
    // and a draw of 0.5 give 120 + 6 = 126 parts; a density of 70 starts at 420 and is refused.
    const long long parts = 6LL * level0.density + truncInt(12.0f * next());
    if (parts > kMaxCumulusParts) {
        warnRefused(generator, "cumulus", parts, kMaxCumulusParts);
        return false;
    }
    // A negative total becomes zero parts, which is not a refusal.
    p.parts = static_cast<int>(std::max(parts, 0LL));
    p.radialScale = kRadialShare * h;
    return true;
}

/// Radii of a chain of n parts of height step h: graded, they grow towards the middle and shrink after it.
std::vector<float> chainRadii(const SCloudTypeParams& type, int n, float h, float radial) {
    // With an odd n the second half takes the extra part: n = 5 splits into 2 and 3, and the
    // graded weights run 1/2, 1, 1, 2/3, 1/3. With n = 1 the first loop does not run, so nothing
    // is divided by a half of 0.
    const int half = n / 2;
    const int second = n - half;
    std::vector<float> radii(static_cast<size_t>(n));
    for (int i = 0; i < half; ++i) {
        float g = type.graded ? static_cast<float>(i + 1) / static_cast<float>(half) : 1.0f;
        float f = g * (type.baseRDisp - 1.5f) * next();
        float r = (f + 1.0f) * h * 1.414f;
        // A radius below the radial scale is stretched by half. With h = 100, a scale of 60 and f
        // = -0.7, the radius is 0.3 x 141.4 = 42.4, so 63.6 is stored.
        radii[static_cast<size_t>(i)] = r < radial ? r * 1.5f : r;
    }
    for (int j = 0; j < second; ++j) {
        float g = type.graded ? static_cast<float>(second - j) / static_cast<float>(second) : 1.0f;
        float f = g * (type.baseRDisp - 1.0f) * next();
        float r = (f + 1.0f) * h * 1.414f;
        radii[static_cast<size_t>(half + j)] = r < radial ? r * 1.5f : r;
    }
    return radii;
}

}  // namespace

// The cumulus.

struct CCumulus::Bases {
    // Borrowed pointers: the cloud's child list owns the parts. Both vectors grow together, so
    // entry b of one belongs to entry b of the other.
    std::vector<CBaseCloudPart*> parts;
    std::vector<int> layoutIndex;  ///< the layout part each base part was made of
};

// Answers false just when the part count is refused, before a part exists. A layout without chosen
// parts answers true and leaves the cloud empty.
bool CCumulus::Build(CCloudGenerator* generator, float x, float y, float height, float spreadX, float spreadY,
                     float size) {
    CCloudGenerator& gen = *generator;
    // A draw between 0 and 1 lowers the cloud by up to a tenth: height 1000 and a draw of 0.4 give
    // 940. heapParams then looks up the wind at the lowered height.
    float pos[3] = {x, y, height + (next() - 1.0f) * height * 0.1f};
    SetPosition(pos);
    m_bounds.setPoint(pos);
    SCloudTypeParams type;
    SCloudLevelParams level0;
    readParams(gen, type, level0);
    const float h = type.dzZRatio * size;
    SCumulusParams p;
    if (!heapParams(gen, type, level0, h, pos[2], p)) {
        return false;
    }
    gen.setRadialScale(p.radialScale);
    const SCumulusLayout layout = layoutCumulus(p);
    Bases bases;
    placeBases(layout, gen, type.matDensity, h, pos, bases);
    // hangParts reads the last base part and nearestBase needs at least one, so the build must end
    // here without them.
    if (bases.parts.empty()) {
        return true;
    }
    hangParts(layout, gen, type.matDensity, h, pos, bases);
    // placeBases took in the bare base parts; hanging has widened their bounds since, so they are
    // read again.
    extendByAllBases(m_bounds, *this);
    return true;
}

void CCumulus::placeBases(const SCumulusLayout& layout, CCloudGenerator& gen, float density, float h,
                          const float position[3], Bases& bases) {
    for (int i : layout.chosen) {
        const SLayoutPart& lp = layout.parts[static_cast<size_t>(i)];
        float rel[3] = {lp.x, lp.y, lp.z};
        int cell = truncInt(4.0f * next());
        auto base = makePart<CBaseCloudPart>(rel, position, lp.radius, 0.0f, cell);
        base->SetSelfShadow(selfShadowOf(density, h, lp.radius));
        finishPart(*base, gen);
        // Taken before the move empties base; it stays valid because the cloud now owns the same
        // object.
        CBaseCloudPart* raw = base.get();
        AddChild(std::move(base));
        m_bounds.extendByBounds(raw->Bounds());
        bases.parts.push_back(raw);
        bases.layoutIndex.push_back(i);
    }
}

void CCumulus::hangParts(const SCumulusLayout& layout, CCloudGenerator& gen, float density, float h,
                         const float position[3], const Bases& bases) {
    // One radius serves the self-shadow of all hung parts: that of the last base part, not their
    // own.
    const float lastBaseRadius = bases.parts.back()->GetRadius();
    const auto chosenEnd =
        layout.chosen.begin() + static_cast<long>(std::min(layout.chosen.size(), size_t(kChosenChildSkip)));
    SCumulusMotionState motion;
    for (int i = 1; i < static_cast<int>(layout.parts.size()); ++i) {
        if (std::find(layout.chosen.begin(), chosenEnd, i) != chosenEnd) {
            continue;
        }
        const SLayoutPart& lp = layout.parts[static_cast<size_t>(i)];
        float rel[3] = {lp.x, lp.y, lp.z};
        std::unique_ptr<CCloudPart> part;
        if (animated()) {
            // The flag tells whether the radius is at least twice the height step. The atlas cell
            // comes with the motion values, so this branch draws no cell of its own.
            SAnimationValues v = CumulusMotion(2.0f * h <= lp.radius, h, lp.radius, motion);
            auto dyn = makePart<CDynamicCloudPart>(rel, position, lp.radius, 0.0f, v.atlasCell);
            dyn->setAnimation(v);
            dyn->setupOrbit(position);
            part = std::move(dyn);
        } else {
            int cell = truncInt(4.0f * next());
            part = makePart<CCloudPart>(rel, position, lp.radius, 0.0f, cell);
        }
        part->SetSelfShadow(selfShadowOf(density, h, lastBaseRadius));
        finishPart(*part, gen);
        CBaseCloudPart* owner = nearestBase(layout, bases, lp);
        // The owner's bounds are widened while part still holds the object; the move below leaves
        // it null.
        owner->Bounds().extendBySphere(part->GetCenter(), part->GetRadius());
        owner->AddChild(std::move(part));
    }
}

// Compares squared distances between layout entries, with layoutIndex leading from a base part
// back to its entry. The strict comparison gives a tie to the earlier base part. If no squared
// distance is below 1e12, the first base part is the answer, so bases must not be empty.
CBaseCloudPart* CCumulus::nearestBase(const SCumulusLayout& layout, const Bases& bases, const SLayoutPart& part) {
    size_t nearest = 0;
    float best = 1e12f;
    for (size_t b = 0; b < bases.parts.size(); ++b) {
        float d = distSq3(part, layout.parts[static_cast<size_t>(bases.layoutIndex[b])]);
        if (d < best) {
            best = d;
            nearest = b;
        }
    }
    return bases.parts[nearest];
}

// The cirrocumulus.

bool CCirroCumulus::Build(CCloudGenerator* generator, float x, float y, float height, float spreadX, float spreadY,
                          float size) {
    CCloudGenerator& gen = *generator;
    float pos[3] = {x, y, height};
    SetPosition(pos);
    m_bounds.setPoint(pos);
    SCloudTypeParams type;
    SCloudLevelParams level0;
    readParams(gen, type, level0);

    float width = level0.fDir * spreadX;
    float depth = level0.fSide * spreadY;
    float tall = level0.fDown * size;
    // The draw shifts the density by a part or so: 0.9 gives trunc(1.6) = 1 and 0.1 gives
    // trunc(-1.6) = -1. A count of 0 is raised to 1; a negative one ends the build without a
    // warning.
    long long chainParts = static_cast<long long>(level0.density) + truncInt((next() - 0.5f) * 4.0f);
    if (chainParts == 0) {
        chainParts = 1;
    }
    if (chainParts < 0) {
        return false;
    }
    if (chainParts > kMaxChainParts) {
        warnRefused(gen, "cirrocumulus chain", chainParts, kMaxChainParts);
        return false;
    }
    const int n = static_cast<int>(chainParts);
    // The chain is charged to the budget at once and the subdivisions share the rest: a chain of
    // 50 leaves 1950.
    m_partsLeft = kMaxCirroParts - n;
    m_tooManySubParts = 0;
    m_overBudget = false;
    const float h = type.dzZRatio * size;
    m_heightStep = h;
    const float radial = kRadialShare * h;
    // subdivideCirroPart reads this scale back from the generator, so it must be set before the
    // first part is placed.
    gen.setRadialScale(radial);

    const std::vector<float> radii = chainRadii(type, n, h, radial);
    const std::vector<SLayoutPart> chain = layoutCirroChain(radii, width, depth, tall);
    ReserveChildren(n);
    for (int i = 0; i < n; ++i) {
        const SLayoutPart& at = chain[static_cast<size_t>(i)];
        const float rel[3] = {at.x, at.y, at.z};
        // One refused chain part drops the whole cloud, including the parts already placed.
        if (!placeChainPart(gen, type, rel, pos, radii[static_cast<size_t>(i)], h)) {
            return refuse(gen, pos);
        }
    }
    return true;
}

bool CCirroCumulus::placeChainPart(CCloudGenerator& gen, const SCloudTypeParams& type, const float rel[3],
                                   const float position[3], float r, float h) {
    const float shadow = selfShadowOf(type.matDensity, h, r);
    // With fewer than two levels the chain part is a leaf hung directly from the cloud; otherwise
    // it becomes a base part that subdivision fills.
    if (type.levels < 2) {
        std::unique_ptr<CCloudPart> leaf;
        if (animated()) {
            SAnimationValues v = CirroLeafMotion(2.0f * h <= r, h, r);
            auto dyn = makePart<CDynamicCloudPart>(rel, position, r, 0.0f, v.atlasCell);
            dyn->setAnimation(v);
            dyn->setupOrbit(position);
            leaf = std::move(dyn);
        } else {
            int cell = 8 + truncInt(7.0f * next());
            leaf = makePart<CCloudPart>(rel, position, r, 0.0f, cell);
        }
        leaf->SetSelfShadow(shadow);
        finishPart(*leaf, gen);
        m_bounds.extendBySphere(leaf->GetCenter(), r);
        AddChild(std::move(leaf));
        return true;
    }
    std::unique_ptr<CBaseCloudPart> base;
    if (animated()) {
        int cell = truncInt(3.0f * next());
        base = makePart<CDynamicBaseCloudPart>(rel, position, r, cell);
    } else {
        int cell = 8 + truncInt(7.0f * next());
        base = makePart<CBaseCloudPart>(rel, position, r, 0.0f, cell);
    }
    // Must be set before the subdivision, because the sub-parts multiply their own factor by this
    // one.
    base->SetSelfShadow(shadow);
    finishPart(*base, gen);
    CBaseCloudPart* raw = base.get();
    AddChild(std::move(base));
    // Level 0 shaped the chain, so subdivision starts at level 1 with one level fewer to go. It
    // returns nothing; a refusal shows in the members it sets.
    subdivideCirroPart(*raw, gen, type.levels - 1, 1);
    if (refused()) {
        return false;
    }
    m_bounds.extendByBounds(raw->Bounds());
    return true;
}

bool CCirroCumulus::refuse(CCloudGenerator& generator, const float position[3]) {
    m_children.clear();
    m_capacity = 0;
    // Earlier chain parts had already widened the bounds, so these shrink back to the cloud's
    // position along with the dropped children.
    m_bounds.setPoint(position);
    if (m_tooManySubParts > 0) {
        warnRefused(generator, "subdivided cirrocumulus part", m_tooManySubParts, kMaxSubParts);
    } else {
        // The reported total is what was already charged plus what was asked: with 10 parts left,
        // a request for 30 reads 1990 + 30 = 2020.
        warnRefused(generator, "cirrocumulus", kMaxCirroParts - m_partsLeft + m_overBudgetBy, kMaxCirroParts);
    }
    return false;
}

// Surrounds base with randomly placed sub-parts and calls itself on them while levels remain. With
// three levels, the chain parts and their children are base parts and the grandchildren are
// leaves. The caller must check refused() afterwards.
void CCirroCumulus::subdivideCirroPart(CBaseCloudPart& base, CCloudGenerator& gen, int levelsLeft, int levelIndex) {
    SCloudLevelParams level;
    level.level = levelIndex;
    gen.getLevel(&level);
    float r0 = base.GetRadius();
    float radial = gen.radialScale();
    // A part wider than the radial scale gets more sub-parts: density 11, ratio 3 and a draw of
    // 0.8 give trunc(10 x 2 x 0.2 + 1.2) + 1 = 6. A scale of 0 or less falls back to a ratio of 1,
    // where the density has no effect.
    float ratio = radial > 0 ? r0 / radial : 1.0f;
    const float spread = (static_cast<float>(level.density) - 1.0f) * (ratio - 1.0f) * 0.2f;
    const long long count64 = static_cast<long long>(truncInt(spread + 1.5f * next())) + 1;
    // A ratio below 1 can push the count under 1: density 41, ratio 0.5 and a draw of 0.8 give
    // trunc(-2.8) + 1 = -1. The base part then stays without children, which is no refusal.
    if (count64 <= 0) {
        return;
    }
    if (count64 > kMaxSubParts) {
        m_tooManySubParts = count64;
        return;
    }
    if (count64 > m_partsLeft) {
        m_overBudget = true;
        m_overBudgetBy = count64;
        return;
    }
    const int count = static_cast<int>(count64);
    // Charged before the children are made, so deeper subdivisions cannot use up the room these
    // siblings need.
    m_partsLeft -= count;
    base.ReserveChildren(count);
    SElevationRange range = elevationRange(base.GetCenter()[2], level);
    const float* centre = base.GetCenter();
    for (int c = 0; c < count; ++c) {
        float phi = next() * kTwoPi;
        float theta = elevationOf(range, next());
        float size = ((next() - 0.5f) * 0.3f + level.kFade) * r0;
        // Still clouds stretch sizes below the radial scale, animated ones sizes below 1.5 r0. At
        // r0 = 100 a size of 80 becomes 120 in an animated cloud but stays 80 in a still one whose
        // scale is 60.
        float limit = animated() ? 1.5f * r0 : radial;
        if (size < limit) {
            size *= 1.5f;
        }
        // Halved here and again in the offset. With size 80, r0 = 100 and a draw of 0.5, dist is
        // (52 + 100) x 0.5 = 76 and the sub-part sits about 38 from the centre.
        float dist = ((next() * 0.3f + 0.5f) * size + r0) * 0.5f;
        // The sine helper takes whole degrees, so both angles are cut to degrees first; a cosine
        // is the sine 90 degrees further on.
        int thetaDeg = truncInt(theta * kRadToDeg);
        int phiDeg = truncInt(phi * kRadToDeg);
        float cosTheta = WeatherBase::SinWholeDegrees(thetaDeg + 90);
        float offset[3] = {0.5f * dist * cosTheta * WeatherBase::SinWholeDegrees(phiDeg + 90),
                           0.5f * dist * cosTheta * WeatherBase::SinWholeDegrees(phiDeg),
                           0.5f * dist * WeatherBase::SinWholeDegrees(thetaDeg)};
        float shadowRef = animated() ? radial : r0;
        // The parent's self-shadow stands where selfShadowOf has the material density, so the
        // factors multiply down the levels.
        float shadow = (1.0f - (1.0f - (size != 0 ? shadowRef / size : 0.0f)) * kShadowSlope) * base.SelfShadow();
        if (levelsLeft > 1) {
            std::unique_ptr<CBaseCloudPart> child;
            if (animated()) {
                child = makePart<CDynamicBaseCloudPart>(offset, centre, size, truncInt(3.0f * next()));
            } else {
                child = makePart<CBaseCloudPart>(offset, centre, size, 0.0f, 8 + truncInt(7.0f * next()));
            }
            child->SetSelfShadow(shadow);
            finishPart(*child, gen);
            CBaseCloudPart* raw = child.get();
            base.AddChild(std::move(child));
            subdivideCirroPart(*raw, gen, levelsLeft - 1, levelIndex + 1);
            // The branch may stay half filled, since refuse drops the whole tree.
            if (refused()) {
                return;
            }
            base.Bounds().extendByBounds(raw->Bounds());
            continue;
        }
        std::unique_ptr<CCloudPart> leaf;
        if (animated()) {
            int cell = 8 + truncInt(8.0f * next());
            SAnimationValues v = SubdivisionLeafMotion(1.5f * r0 <= size, r0, size, cell);
            auto dyn = makePart<CDynamicCloudPart>(offset, centre, size, 0.0f, cell);
            dyn->setAnimation(v);
            // The orbit is set up with the cloud's position, not with the centre of the base part
            // that owns the leaf.
            dyn->setupOrbit(m_position);
            leaf = std::move(dyn);
        } else {
            leaf = makePart<CCloudPart>(offset, centre, size, 0.0f, truncInt(9.0f * next()),
                                        CCloudPart::AngleMode::Dynamic);
        }
        leaf->SetSelfShadow(shadow);
        finishPart(*leaf, gen);
        base.Bounds().extendBySphere(leaf->GetCenter(), size);
        base.AddChild(std::move(leaf));
    }
}

// The frontal part cloud.

std::unique_ptr<CCloudPart> CFrontalPartCloud::CreateFrontalPart(const float position[3], const float offset[3],
                                                                 float radius, float angle, int atlasCell,
                                                                 int flags) {
    // A null answer means no memory or a kind not handled, and the callers treat both as fatal.
    // kAnimated alone ends in null here; createFrontalPartAnimated deals with that kind before it
    // falls back on this method.
    if (flags == 0) {
        return std::unique_ptr<CCloudPart>(new (std::nothrow) CCloudPart(position, offset, radius, angle, atlasCell));
    }
    if (flags & kFlat) {
        float base = m_front ? m_front->getFrontBase() : 0.0f;
        float thickness = m_front ? m_front->getFrontThickness() : 0.0f;
        return std::unique_ptr<CCloudPart>(
            new (std::nothrow) CFixedCloudPart(position, offset, radius, base, thickness, angle, atlasCell));
    }
    return nullptr;
}

std::unique_ptr<CBaseCloudPart> CFrontalPartCloud::CreateFrontalBasePart(const float position[3],
                                                                         const float offset[3], float radius,
                                                                         float angle, int atlasCell, int flags) {
    if (flags == 0 || (flags & 3) == kAnimated) {
        return std::unique_ptr<CBaseCloudPart>(
            new (std::nothrow) CBaseCloudPart(position, offset, radius, angle, atlasCell));
    }
    if (flags & kFlat) {
        return std::unique_ptr<CBaseCloudPart>(
            new (std::nothrow) CFixedBaseCloudPart(position, offset, radius, angle, atlasCell));
    }
    return nullptr;
}

std::unique_ptr<CCloudPart> CFrontalPartCloud::createFrontalPartAnimated(const float position[3], float radius,
                                                                         int atlasCell, int flags,
                                                                         float frontPartScale) {
    const float zero[3] = {0, 0, 0};
    // In an animated cloud just this kind of record gets an animated part; the other kinds go
    // through CreateFrontalPart as in a still cloud.
    if ((flags & 3) == kAnimated) {
        std::unique_ptr<CDynamicCloudPart> part(
            new (std::nothrow) CDynamicCloudPart(position, zero, radius, 0.0f, atlasCell));
        if (part) {
            part->setAnimation(FrontalMotion(radius, frontPartScale, atlasCell));
            part->setupOrbit(m_position);
        }
        return part;
    }
    return CreateFrontalPart(position, zero, radius, 0.0f, atlasCell, flags);
}

bool CFrontalPartCloud::Build(CCloudGenerator* generator, float x, float y, float height, float spreadX,
                              float spreadY, float size) {
    m_front = generator ? generator->frontal() : nullptr;
    if (!m_front) {
        return true;
    }
    m_frontalData = reinterpret_cast<uintptr_t>(m_front);
    const FrontMan::PlacementList& list = m_front->placements();
    // One build uses up one group. The counter moves on even when the group is out of range, so
    // clouds must be built in group order after the caller has reset it.
    int g = m_front->nextGroup();
    m_front->setNextGroup(g + 1);
    if (g < 0 || g >= list.GroupCount()) {
        return true;
    }
    SCloudTypeParams type;
    m_front->getType(&type);
    CBaseCloudPart* current = nullptr;
    for (int k = list.GroupBegin(g); k < list.GroupEnd(g); ++k) {
        const FrontMan::PlacementRecord& rec = list.Record(k);
        if (rec.flags & FrontMan::kBasePart) {
            current = placeBase(rec, g == 0, type);
        } else if (current) {
            hangPart(*current, rec, g == 0, type);
        } else if (!animated()) {
            // A child record with no base part open is skipped in an animated cloud but is a fatal
            // error in a still one.
            corelib::CoreERROR("%s", kFrontalMemory);
        }
    }
    extendByAllBases(m_bounds, *this);
    return true;
}

CBaseCloudPart* CFrontalPartCloud::placeBase(const FrontMan::PlacementRecord& rec, bool firstGroup,
                                             const SCloudTypeParams& type) {
    const float zero[3] = {0, 0, 0};
    float radius = rec.radius;
    float pos[3] = {rec.x, rec.y, rec.z};
    int cell = 8 + truncInt(static_cast<float>(wideCells()) * next());
    if (firstGroup) {
        // Growth comes first because the height uses the grown radius: 100 becomes 120, and the
        // centre stands 0.707 x 120 = 84.8 above the front's base, so the sphere reaches below it.
        radius *= kFrontalGrowth;
        if (m_front->basePlacement()) {
            pos[2] = kRaise * radius + m_front->getFrontBase();
        }
    }
    std::unique_ptr<CBaseCloudPart> base = CreateFrontalBasePart(pos, zero, radius, 0.0f, cell, rec.kind);
    if (!base) {
        corelib::CoreERROR("%s", kFrontalMemory);
    }
    if (animated()) {
        base->SetBaseLight(std::min(1.0f, rec.shade));
    }
    // frontPartScale takes the place that the height step has in the other clouds.
    base->SetSelfShadow(selfShadowOf(type.matDensity, type.frontPartScale, radius));
    finishPart(*base, *m_front);
    CBaseCloudPart* placed = base.get();
    AddChild(std::move(base));
    m_bounds.extendByBounds(placed->Bounds());
    return placed;
}

void CFrontalPartCloud::hangPart(CBaseCloudPart& owner, const FrontMan::PlacementRecord& rec, bool firstGroup,
                                 const SCloudTypeParams& type) {
    const float zero[3] = {0, 0, 0};
    float radius = rec.radius;
    float pos[3] = {rec.x, rec.y, rec.z};
    int cell;
    // Flat parts of the first group keep their record's radius and height, as the parts of later
    // groups do.
    if (firstGroup && !(rec.kind & kFlat)) {
        cell = 8 + truncInt(static_cast<float>(wideCells()) * next());
        if (!(rec.flags & FrontMan::kKeepRadius)) {
            radius *= kFrontalGrowth;
        }
        // The centre stands one radius above the front's base, so the sphere just touches it.
        pos[2] = radius + m_front->getFrontBase();
    } else {
        cell = truncInt(4.0f * next());
    }
    std::unique_ptr<CCloudPart> part = animated()
                                           ? createFrontalPartAnimated(pos, radius, cell, rec.kind, type.frontPartScale)
                                           : CreateFrontalPart(pos, zero, radius, 0.0f, cell, rec.kind);
    if (!part) {
        corelib::CoreERROR("%s", kFrontalMemory);
    }
    if (animated()) {
        part->SetBaseLight(std::min(1.0f, rec.shade));
    }
    part->SetSelfShadow(selfShadowOf(type.matDensity, type.frontPartScale, radius));
    finishPart(*part, *m_front);
    owner.Bounds().extendBySphere(part->GetCenter(), radius);
    owner.AddChild(std::move(part));
}

}  // namespace CloudsMan
