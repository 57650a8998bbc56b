/*
 * Keeps a field's clouds as children, fills map squares with them from a generator and answers
 * queries by square. A table leads from a square's key to the index of its first cloud, and
 * lookups rely on the square's other clouds following it without a break. Removing a square leaves
 * empty slots behind until the index is rebuilt. Collecting for the draw takes two passes, one
 * that picks the clouds the camera sees and one that gathers their parts; both split large jobs
 * into tasks and join the results in order.
 */
#include "weather/clouds/CloudsGroup.h"

#include "core/Error.h"
#include "weather/CloudNoise.h"
#include "weather/SquareKey.h"
#include "platform/tasks/Tasks.h"
#include "weather/clouds/CloudFrame.h"
#include "weather/clouds/CloudGenerator.h"
#include "weather/clouds/CloudLight.h"
#include "weather/clouds/CloudPart.h"
#include "weather/clouds/CloudTypes.h"
#include "weather/clouds/ScreenCoverage.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace CloudsMan {

namespace {

// Written to all three coordinates to tell the caller of RandomCloudPosition that no point was
// found.
constexpr float kNoCloud = -1000.0f;
constexpr float kSizeShare = 0.2f;
constexpr float kSmallCloud = 0.6f;
// A draw above this value makes a cirrocumulus, so raising it makes them rarer.
constexpr float kCirroChance = 0.6f;
constexpr int kFewClouds = 3;
/// A damaged data file cannot fill a square without end.
constexpr int kMaxCloudsPerSquare = 1000;
constexpr float kAbsorptionShift = 0.005f;
constexpr float kHeightScaleFactor = 10.0f;

void noCloud(float out[3]) {
    out[0] = out[1] = out[2] = kNoCloud;
}

/// The base height of a tier inside the cloud layer (the floor for a tier outside 1 to 4).
float tierHeight(const SCloudFieldDef& field, int tier) {
    // For a layer from 1000 to 3000 the tiers 1 to 4 start at 1200, 1500, 2000 and about 2905.
    float thickness = field.top - field.floor;
    switch (tier) {
    case 1:
        return field.floor + thickness / 10.0f;
    case 2:
        return field.floor + thickness * 0.25f;
    case 3:
        return field.floor + thickness * 0.5f;
    case 4:
        return field.floor + thickness / 1.05f;
    default:
        return field.floor;
    }
}

int pickIndex(int n, float value) {
    // The clamp covers a draw of exactly 1, which would give n. n must be at least 1, since
    // std::clamp needs an upper bound no lower than the lower one.
    int i = static_cast<int>(static_cast<float>(n) * value);
    return std::clamp(i, 0, n - 1);
}

}  // namespace

CCloudsGroup::CCloudsGroup() {
    m_squares.Alloc(0);
}

void CCloudsGroup::CollectAll(InstanceList& list) {
    for (auto& child : m_children) {
        if (child) {
            list.push_back(child.get());
        }
    }
}

int CCloudsGroup::CountParts() const {
    int n = 0;
    for (const auto& child : m_children) {
        if (child) {
            n += child->CountParts();
        }
    }
    return n;
}

bool CCloudsGroup::BuildDrawList() {
    m_drawCount = ChildCount();
    m_drawList.clear();
    CollectAll(m_drawList);
    // The list is shorter than the child array when squares have been removed, so its own size is
    // the count that holds.
    m_drawCount = static_cast<int>(m_drawList.size());
    return true;
}

// Population.

bool CCloudsGroup::setupFromGenerator(CCloudGenerator* generator, const SCloudFieldDef& field) {
    generator->getType(&m_type);
    float a = m_type.neighbourAbsorption;
    m_absorption[0] = a;
    // A negative absorption is raised to 0 first, as its root would be NaN. For a = 0.0625 the
    // four values are 0.0625, 0.5, 0.245 and 0.0675.
    m_absorption[1] = std::pow(std::max(a, 0.0f), 0.25f);
    m_absorption[2] = std::sqrt(std::max(a, 0.0f)) - kAbsorptionShift;
    m_absorption[3] = a + kAbsorptionShift;
    m_heightScale = m_type.dzZRatio * kHeightScaleFactor * field.size;
    m_halves[0] = m_halves[1] = m_halves[2] = 0.5f;
    const float origin[3] = {0, 0, 0};
    m_bounds.setPoint(origin);
    m_bounds.makeEmpty();
    m_generator = generator;
    return true;
}

void CCloudsGroup::enterSquare(uint32_t key, int index, bool keepFirst) {
    int k = static_cast<int>(key);
    // With keepFirst an entry that still points at a cloud of this square stays, so clouds added
    // later do not move the start of the run past the earlier ones.
    const int* first = m_squares.get(k);
    // A square entered before it had a cloud (a front without clouds there) takes the index of the first
    // clouds that come.
    if (keepFirst && first && *first < ChildCount() && Child(*first) &&
        static_cast<uint32_t>(Child(*first)->GetSquareId()) == key) {
        return;
    }
    m_squares.put(k, index);
}

// Takes over a cloud that is already built, because its bounds and parts are read here. One with
// empty bounds still joins the children but leaves the group's extent alone.
void CCloudsGroup::adopt(std::unique_ptr<CCloud> cloud) {
    CCloud* raw = cloud.get();
    AddChild(std::move(cloud));
    if (!raw->Bounds().empty) {
        m_bounds.extendByBounds(raw->Bounds());
        m_lowest = std::min(m_lowest, raw->Bounds().min[2]);
        m_highest = std::max(m_highest, raw->Bounds().max[2]);
    }
    raw->BuildDrawList();
}

// Works in two modes. With a valid index the request covers one square, whose key the new clouds
// share. Without one, the field's nx x ny squares are filled together and a cloud takes the key of
// the place where it lands.
void CCloudsGroup::populateSquare(const SSquareRequest& request, uint8_t* countOut) {
    CCloudGenerator& gen = *request.generator;
    const SCloudFieldDef& field = *request.field;
    SCloudTypeParams type;
    gen.getType(&type);
    m_type = type;
    const int perSquare = type.perSquare;
    int count = 0;
    float cellW = field.x1 - field.x0;
    float cellH = field.y1 - field.y0;
    if (m_indexValid) {
        count = request.kind == SSquareRequest::kCumulus ? gen.cloudCount(perSquare) : perSquare;
    } else {
        count = field.nx * field.ny * perSquare;
        // Brings the field's extent down to one square, so spread and size come out as for a
        // single-square request.
        cellW /= static_cast<float>(std::max(field.nx, 1));
        cellH /= static_cast<float>(std::max(field.ny, 1));
    }
    count = std::clamp(count, 0, kMaxCloudsPerSquare);
    // Just the low byte is reported: 300 clouds read as 44.
    if (countOut) {
        *countOut = static_cast<uint8_t>(count & 0xFF);
    }
    int dispersion = type.planeDisp * perSquare;
    // A square of 1000 by 1000 with a dispersion of 16 gives a spread of sqrt(62500) = 250, and a
    // size of 2000 x 0.2 = 400. A dispersion of 0 or less counts as 1.
    float spread = std::sqrt(cellH * cellW / static_cast<float>(dispersion > 0 ? dispersion : 1));
    float size = (cellH + cellW) * kSizeShare;
    float base = field.useFixedHeight ? field.fixedHeight : tierHeight(field, type.tier);
    ReserveChildren(count);
    uint32_t key = 0;
    if (m_indexValid) {
        key = SquareKeyOf((field.x0 + field.x1) * 0.5f, (field.y0 + field.y1) * 0.5f, gen.InverseSize());
        gen.SetCurrentId(key);
        // Entered before the clouds are added, while the child count is still the index the first
        // one will get. A square without clouds gets index 0, which SquareRange rejects unless
        // cloud 0 carries this key.
        enterSquare(key, count == 0 ? 0 : ChildCount(), false);
    }
    for (int i = 0; i < count; ++i) {
        float x = CNoiseGenerator::next() * (field.x1 - field.x0) + field.x0;
        float y = CNoiseGenerator::next() * (field.y1 - field.y0) + field.y0;
        std::unique_ptr<CCloud> cloud;
        float s = size;
        if (request.kind == SSquareRequest::kCumulus) {
            // A square with less than half its usual clouds gets smaller ones; a cirrocumulus
            // mixed in shrinks a second time, to 0.36 of the size.
            if (count < perSquare / 2) {
                s = kSmallCloud * size;
            }
            // The count is tested first, so a square of three clouds or fewer takes no draw here.
            if (count > kFewClouds && CNoiseGenerator::next() > kCirroChance) {
                cloud.reset(new (std::nothrow) CDynamicCirroCumulus());
                s *= kSmallCloud;
            } else {
                cloud.reset(new (std::nothrow) CDynamicCumulus());
            }
        } else if (request.kind == SSquareRequest::kCirroCumulus) {
            cloud.reset(new (std::nothrow) CDynamicCirroCumulus());
        } else {
            return;
        }
        if (!cloud) {
            return;
        }
        if (m_indexValid) {
            cloud->SetSquareId(key);
        } else {
            uint32_t own = SquareKeyOf(x, y, gen.InverseSize());
            gen.SetCurrentId(own);
            cloud->SetSquareId(own);
        }
        // The answer is not used: a refused cloud is adopted without parts and keeps its place in
        // the square's run.
        cloud->Build(&gen, x, y, base, spread, spread, s);
        adopt(std::move(cloud));
    }
}

// Without a valid index or a front generator it answers false and adds nothing. A failed
// allocation also answers false, but the remaining clouds are still built.
bool CCloudsGroup::populateFrontalSquare(const SSquareRequest& request, uint8_t* countOut) {
    CFrontCloudGenerator* front = request.generator ? request.generator->frontal() : nullptr;
    if (!m_indexValid || !front) {
        return false;
    }
    int n = 0;
    if (!front->frontalClouds(request.squareKey, &n)) {
        return false;
    }
    ReserveChildren(n);
    if (!request.doNotIndex) {
        enterSquare(request.squareKey, n == 0 ? 0 : ChildCount(), true);
    }
    // Each frontal Build takes the next group and moves the counter on, so a square has to start
    // from 0.
    front->setNextGroup(0);
    bool answer = true;
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<CCloud> cloud(new (std::nothrow) CDynamicFrontalPartCloud());
        if (!cloud) {
            answer = false;
            // Build would have moved the counter; without this step the next cloud would take the
            // group of the one that failed.
            front->setNextGroup(front->nextGroup() + 1);
            continue;
        }
        cloud->SetSquareId(request.squareKey);
        // The zeros have no effect, since a frontal cloud takes its positions and radii from the
        // placement list.
        cloud->Build(front, 0, 0, 0, 0, 0, 0);
        adopt(std::move(cloud));
        if (countOut) {
            // Adds to the caller's value, which must therefore be set beforehand.
            ++*countOut;
        }
    }
    return answer;
}

// Squares.

int CCloudsGroup::FirstIndexOf(uint32_t key) const {
    const int* first = m_squares.get(static_cast<int>(key));
    return first ? *first : -1;
}

// Gives a half-open range: clouds 4 to 6 answer first = 4 and end = 7. The walk stops at an empty
// slot or another square's cloud. A key without an entry, or an index past the children, answers
// false and leaves both outputs untouched.
bool CCloudsGroup::SquareRange(uint32_t key, int* first, int* end) const {
    int i = FirstIndexOf(key);
    if (i < 0 || i >= ChildCount()) {
        return false;
    }
    int e = i;
    while (e < ChildCount() && Child(e) && static_cast<uint32_t>(Child(e)->GetSquareId()) == key) {
        ++e;
    }
    *first = i;
    *end = e;
    return e > i;
}

void CCloudsGroup::RebuildSquareIndex() {
    m_squares.clear();
    // Closing the empty slots moves the clouds behind them, so the old indices no longer hold and
    // the table is filled anew.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), nullptr), m_children.end());
    for (int i = 0; i < ChildCount(); ++i) {
        int id = Child(i)->GetSquareId();
        // The first cloud of a square makes the entry; those after it find the key taken.
        if (!m_squares.get(id)) {
            m_squares.put(id, i);
        }
    }
    m_drawCount = -1;
}

void CCloudsGroup::RemoveSquare(uint32_t key) {
    if (m_children.empty() || !m_indexValid) {
        return;
    }
    int first = 0;
    int end = 0;
    // The range is looked up before the key goes, because the lookup needs the table entry.
    bool any = SquareRange(key, &first, &end);
    m_squares.remove(static_cast<int>(key));
    if (!any) {
        return;
    }
    for (int i = first; i < end; ++i) {
        // The slot is emptied, not erased, so the indices of the other squares stay right.
        m_children[static_cast<size_t>(i)].reset();
    }
    // The list holds plain pointers, which may lead to the clouds just freed.
    m_drawList.clear();
    m_drawCount = -1;
}

void CCloudsGroup::SkipFadeIn(CCloud& cloud) {
    for (CSkyInstance* inst : cloud.DrawList()) {
        if (auto* part = dynamic_cast<CCloudPart*>(inst)) {
            part->SetFadeInCounter(CCloudPart::kFadeInDone);
        }
    }
}

void CCloudsGroup::SkipFadeIn(uint32_t key) {
    int first = 0;
    int end = 0;
    if (!SquareRange(key, &first, &end)) {
        return;
    }
    for (int i = first; i < end; ++i) {
        SkipFadeIn(*CloudAt(i));
    }
}

void CCloudsGroup::RandomCloudPosition(const uint32_t* keys, int count, float out[3]) {
    if (!keys || count <= 0) {
        noCloud(out);
        return;
    }
    // One draw picks the square and a second the cloud. If the square has no clouds, no other key
    // is tried.
    uint32_t key = keys[pickIndex(count, CNoiseGenerator::next())];
    int first = 0;
    int end = 0;
    if (!SquareRange(key, &first, &end)) {
        noCloud(out);
        return;
    }
    int n = end - first;
    CCloud* cloud = CloudAt(first + pickIndex(n, CNoiseGenerator::next()));
    if (!cloud->GetRandomPoint(out)) {
        noCloud(out);
    }
}

void CCloudsGroup::ResetLightingOfSquares(const uint32_t* keys, int count) {
    for (int k = 0; k < count; ++k) {
        int first = 0;
        int end = 0;
        if (!SquareRange(keys[k], &first, &end)) {
            continue;
        }
        for (int i = first; i < end; ++i) {
            CloudAt(i)->ResetLighting();
        }
    }
}

// Queries over one square.

float CCloudsGroup::occlusionInSquare(const CTerminatedRay& ray, uint32_t key) {
    int first = 0;
    int end = 0;
    if (m_children.empty() || !SquareRange(key, &first, &end)) {
        return 0;
    }
    float total = 0;
    // Ends once the total reaches kOpaque, which saves the remaining ray tests; a total above it
    // is answered as full occlusion.
    for (int i = first; i < end && total < kOpaque; ++i) {
        float o = CloudAt(i)->GetRayOcclusion(ray);
        if (o > 0) {
            total = combineDensity(o, total);
        }
    }
    return total > kOpaque ? 1.0f : total;
}

float CCloudsGroup::densityInSquare(const float point[3], uint32_t key, float& extra) {
    int first = 0;
    int end = 0;
    if (!SquareRange(key, &first, &end)) {
        return 0;
    }
    float total = 0;
    for (int i = first; i < end; ++i) {
        float d = CloudAt(i)->GetDensityAt(point, extra);
        total = combineDensity(total, d);
    }
    return total;
}

// May run in several tasks at once, so finds go to the list handed in and not to a member.
void CCloudsGroup::seeSquare(uint32_t key, float fade, bool fades, std::vector<SeenCloud>& seen) const {
    const int first = FirstIndexOf(key);
    if (first < 0) {
        return;
    }
    const SCloudFrame& frame = CloudFrame();
    for (int i = first; i < ChildCount(); ++i) {
        PrefetchAheadOf(m_children, static_cast<size_t>(i));
        CSkyInstance* cloud = Child(i);
        if (!cloud) {
            seen.push_back({});  // warned of by the caller's thread
            break;
        }
        if (static_cast<uint32_t>(cloud->GetSquareId()) != key) {
            break;
        }
        int shift = frame.shifts.current();
        const float* c = cloud->GetBoundCenter();
        // The view test uses the centre moved by the frame's current shift in x and y, while the
        // stored centre is relative to the view origin.
        float centre[3] = {c[0] + frame.shifts.dx(shift), c[1] + frame.shifts.dy(shift), c[2]};
        cloud->SetShiftIndex(shift);
        if (cameraSeesSphere(centre, cloud->GetBoundRadius())) {
            SeenCloud s;
            s.cloud = cloud;
            for (int a = 0; a < 3; ++a) {
                s.centre[a] = centre[a] - frame.viewOrigin[a];
            }
            s.radius = cloud->GetBoundRadius();
            // At least 1, so a cloud with an empty draw list still counts when the work is shared
            // out.
            s.parts = std::max(cloud->GetDrawListCount(), 1);
            s.fade = fade;
            s.fades = fades;
            seen.push_back(s);
        }
    }
}

void CCloudsGroup::seeSquares(const uint32_t* keys, int n, float fade, bool fades) {
    m_seen.clear();
    // A small group is handled on the calling thread. Otherwise the number of runs grows with the
    // number of keys, up to kMaxShares.
    const int runs = ChildCount() < kShareClouds ? 1 : std::clamp(n / kSquaresPerRun, 1, kMaxShares);
    if (runs == 1) {
        for (int k = 0; k < n; ++k) {
            if (keys[k] != 0) {
                seeSquare(keys[k], fade, fades, m_seen);
            }
        }
    } else {
        // Grown before the tasks start, as resizing would move the lists they write to.
        if (static_cast<int>(m_seenRuns.size()) < runs) {
            m_seenRuns.resize(static_cast<size_t>(runs));
        }
        dornel::platform::tasks::parallelFor(0, runs, [&](int run) {
            std::vector<SeenCloud>& seen = m_seenRuns[static_cast<size_t>(run)].items;
            seen.clear();
            // Splits the keys without gap or overlap: 10 keys in 3 runs give 0 to 3, 3 to 6 and 6
            // to 10, ends excluded. The 64-bit product keeps n x run from overflowing.
            const int begin = static_cast<int>(static_cast<int64_t>(n) * run / runs);
            const int end = static_cast<int>(static_cast<int64_t>(n) * (run + 1) / runs);
            for (int k = begin; k < end; ++k) {
                if (keys[k] != 0) {
                    seeSquare(keys[k], fade, fades, seen);
                }
            }
        });
        // Joined in run order, so the result matches that of a single run.
        for (int run = 0; run < runs; ++run) {
            const std::vector<SeenCloud>& seen = m_seenRuns[static_cast<size_t>(run)].items;
            m_seen.insert(m_seen.end(), seen.begin(), seen.end());
        }
    }
    // Coverage is marked after the tasks, on the calling thread. The same pass closes the gaps
    // left by empty entries; kept never gets ahead of the entry being read, so no unread entry is
    // overwritten.
    CScreenCoverage* coverage = CloudFrame().coverage;
    size_t kept = 0;
    for (const SeenCloud& seen : m_seen) {
        if (!seen.cloud) {
            corelib::WARNING("CollectVisiblePartsForRender_SQList_2 : pcSkyInstance = NULL");
            continue;
        }
        if (coverage) {
            coverage->markSphere(seen.centre, seen.radius);
        }
        m_seen[kept++] = seen;
    }
    m_seen.resize(kept);
}

void CCloudsGroup::collectCloud(const SeenCloud& seen, InstanceList& out, bool mirror) {
    // Marks where this cloud's parts begin, so the fade leaves those already in the list alone.
    const size_t before = out.size();
    seen.cloud->CollectVisible(out, mirror);
    if (seen.fades) {
        for (size_t i = before; i < out.size(); ++i) {
            out[i]->SetAlpha(seen.fade);
        }
    }
}

void CCloudsGroup::collectSeen(InstanceList& out, bool mirror) {
    int parts = 0;
    for (const SeenCloud& seen : m_seen) {
        parts += seen.parts;
    }
    // Too few parts to fill two shares are gathered directly, without tasks.
    if (parts < 2 * kShareParts) {
        for (const SeenCloud& seen : m_seen) {
            collectCloud(seen, out, mirror);
        }
        return;
    }
    // Whole clouds to a share, about the same number of parts in each.
    const int perShare = std::max(kShareParts, (parts + kMaxShares - 1) / kMaxShares);
    m_shareStarts.clear();
    // Starts full so that the first cloud opens a share. With perShare 100 and clouds of 60, 60
    // and 50 parts, the first two form a share of 120 and the third opens the next, giving starts
    // 0 and 2.
    int inShare = perShare;
    for (int i = 0; i < static_cast<int>(m_seen.size()); ++i) {
        if (inShare >= perShare) {
            m_shareStarts.push_back(i);
            inShare = 0;
        }
        inShare += m_seen[static_cast<size_t>(i)].parts;
    }
    const int shares = static_cast<int>(m_shareStarts.size());
    // A closing entry, so the last share also finds its end at the start after it.
    m_shareStarts.push_back(static_cast<int>(m_seen.size()));
    if (static_cast<int>(m_shareLists.size()) < shares) {
        m_shareLists.resize(static_cast<size_t>(shares));
    }
    // The shading reads the light's generation: it is settled here, before the shares read it at once.
    ShadingGeneration();
    dornel::platform::tasks::parallelFor(0, shares, [&](int share) {
        InstanceList& list = m_shareLists[static_cast<size_t>(share)].items;
        list.clear();
        for (int i = m_shareStarts[static_cast<size_t>(share)]; i < m_shareStarts[static_cast<size_t>(share) + 1];
             ++i) {
            if (i + kPrefetchAhead < m_shareStarts[static_cast<size_t>(share) + 1]) {
                PrefetchInstance(m_seen[static_cast<size_t>(i + kPrefetchAhead)].cloud);
            }
            collectCloud(m_seen[static_cast<size_t>(i)], list, mirror);
        }
    });
    // Appended in share order, which gives the same sequence as the direct loop above.
    for (int share = 0; share < shares; ++share) {
        const InstanceList& list = m_shareLists[static_cast<size_t>(share)].items;
        out.insert(out.end(), list.begin(), list.end());
    }
}

void CCloudsGroup::collectVisibleInSquares(const uint32_t* keys, int n, InstanceList& out, bool mirror,
                                           float fade) {
    seeSquares(keys, n, fade, true);
    collectSeen(out, mirror);
}

void CCloudsGroup::collectVisibleInKeyList(int n, InstanceList& out, bool mirror) {
    // n is cut to the length of the key list. Fading is off, so collectCloud leaves the parts'
    // alpha alone.
    seeSquares(m_keyList.data(), std::min(n, static_cast<int>(m_keyList.size())), 1.0f, false);
    collectSeen(out, mirror);
}

bool CCloudsGroup::cameraSeesSphere(const float centre[3], float radius) {
    return FrameSeesSphere(centre, radius);
}

}  // namespace CloudsMan
