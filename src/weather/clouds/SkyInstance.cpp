/*
 * Implements the shared walks of the cloud tree and the cloud node that overrides them. Operations
 * start at a parent and recurse through the owned children, while the lists they fill hold
 * borrowed pointers. The base node supplies visibility collection and the density and occlusion
 * sums that stop early. The cloud adds bounds for quick rejection, a draw list built at the first
 * sorted draw, and a camera cache: UpdateCameraDistance decides whether the next sorted draw has
 * to sort again.
 */
#include "weather/clouds/SkyInstance.h"

#include "weather/CloudNoise.h"
#include "weather/clouds/CloudFrame.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace CloudsMan {

namespace {

void copy3(float out[3], const float in[3]) {
    for (int i = 0; i < 3; ++i) {
        out[i] = in[i];
    }
}

float distSq3(const float a[3], const float b[3]) {
    float d[3];
    difference(a, b, d);
    return dot3(d, d);
}

/// The centre a walk tests: mirrored in z when asked, moved by the current shift.
void testedCentre(const float* centre, bool mirror, float out[3]) {
    const CShiftTable& shifts = CloudFrame().shifts;
    out[0] = centre[0] + shifts.currentDx();
    out[1] = centre[1] + shifts.currentDy();
    out[2] = mirror ? -centre[2] : centre[2];
}

}  // namespace

void AppendCollected(InstanceList& list, CSkyInstance* node) {
    list.push_back(node);
    const SCloudFrame& frame = CloudFrame();
    // Animation comes before the colours, so that ComputeColors works on the part's state at the
    // frame's time.
    if (frame.colourOnCollect) {
        if (node->IsDynamicPart()) {
            node->Animate(frame.gameTimeMs);
        }
        node->ComputeColors();
    }
}

CSkyInstance::CSkyInstance() = default;

CSkyInstance::CSkyInstance(const float position[3]) {
    copy3(m_position, position);
}

CSkyInstance::~CSkyInstance() = default;

void CSkyInstance::Draw(bool sorted, void* target) {
    for (auto& child : m_children) {
        child->Draw(sorted, target);
    }
}

void CSkyInstance::ReserveChildren(int n) {
    // A negative n counts as 0. The recorded capacity changes only after the reservation succeeds,
    // so it is still right after a throw.
    int want = ChildCount() + std::max(n, 0);
    if (want <= m_capacity) {
        return;
    }
    try {
        m_children.reserve(static_cast<size_t>(want));
    } catch (const std::bad_alloc&) {
        throw "Mem!";
    }
    m_capacity = want;
}

void CSkyInstance::AddChild(std::unique_ptr<CSkyInstance> child) {
    int count = ChildCount();
    // Grows as soon as the new child would fill the recorded capacity: the first child makes it
    // 20, and the twentieth makes it 40. Reserving before the push means that a failed allocation
    // leaves the list as it was.
    if (count + 1 >= m_capacity) {
        int grown = ((count + 1) / kChildGrowth + 1) * kChildGrowth;
        try {
            m_children.reserve(static_cast<size_t>(grown));
        } catch (const std::bad_alloc&) {
            throw "Mem!";
        }
        m_capacity = grown;
    }
    m_children.push_back(std::move(child));
}

bool CSkyInstance::GetRandomPoint(float out[3]) {
    out[0] = out[1] = out[2] = 1.0f;
    return true;
}

bool CSkyInstance::collectVisibleChildren(InstanceList& list, bool mirror, bool animate) {
    const SCloudFrame& frame = CloudFrame();
    bool lastVisible = false;
    for (size_t i = 0; i < m_children.size(); ++i) {
        PrefetchAheadOf(m_children, i);
        CSkyInstance* child = m_children[i].get();
        // Animation runs before the centre is read, so the test uses the child's position for this
        // frame.
        if (animate) {
            child->Animate(frame.gameTimeMs);
        }
        float centre[3];
        // The animated walk needs children that override GetCenter, since the base version answers
        // null and testedCentre reads through the pointer.
        testedCentre(animate ? child->GetCenter() : child->GetBoundCenter(), mirror, centre);
        // Set before the visibility test, so children that are not collected get the current shift
        // index too.
        child->SetShiftIndex(frame.shifts.current());
        lastVisible = FrameSeesSphere(centre, child->GetBoundRadius());
        if (lastVisible) {
            child->CollectAll(list);
        }
    }
    return lastVisible;
}

void CSkyInstance::CollectVisible(InstanceList& list, bool mirror) {
    collectVisibleChildren(list, mirror, false);
}

float CSkyInstance::childDensity(const float point[3], float& light, float start) {
    float d = start;
    for (auto& child : m_children) {
        // Densities of 0.5 and 0.5 combine to 0.75, and a further 0.9 raises that to 0.975, which
        // ends the walk. Children after that point are not asked, so they cannot change light
        // either.
        if (d >= kOpaque) {
            break;
        }
        float c = child->GetDensityAt(point, light);
        if (c > 0) {
            d = combineDensity(c, d);
        }
    }
    return d;
}

float CSkyInstance::childOcclusion(const CTerminatedRay& ray, float start) {
    float total = start;
    for (auto& child : m_children) {
        if (total >= kOpaque) {
            break;
        }
        float o = child->GetRayOcclusion(ray);
        if (o > 0) {
            total = combineDensity(o, total);
        }
    }
    return total;
}

// The cloud.

CCloud::CCloud() {
    m_bounds.makeEmpty();
}

CCloud::CCloud(const float position[3]) : CSkyInstance(position) {
    m_bounds.makeEmpty();
}

void CCloud::SetPosition(const float p[3]) {
    copy3(m_position, p);
}

void CCloud::Draw(bool sorted, void* target) {
    if (!sorted) {
        CSkyInstance::Draw(false, target);
        return;
    }
    // A count of -1 means that the list was never built, while 0 means that it was built and the
    // cloud has no parts. Only the first case builds it here.
    if (m_drawCount < 0) {
        BuildDrawList();
    }
    if (m_drawCount <= 0) {
        return;
    }
    int n = std::min(m_drawCount, static_cast<int>(m_drawList.size()));
    // When the camera has not moved, UpdateCameraDistance leaves the distances alone, so the list
    // keeps its present order.
    if (!m_cameraUnchanged) {
        // Largest key first; where the key is a camera distance, as it is for a cloud, this draws
        // from back to front. The stable sort keeps parts with equal keys in their previous order.
        std::stable_sort(m_drawList.begin(), m_drawList.begin() + n,
                         [](CSkyInstance* a, CSkyInstance* b) { return a->GetSortKey() > b->GetSortKey(); });
    }
    for (int i = 0; i < n; ++i) {
        m_drawList[static_cast<size_t>(i)]->Draw(true, target);
    }
}

void CCloud::CollectAll(InstanceList& list) {
    for (size_t i = 0; i < m_children.size(); ++i) {
        PrefetchAheadOf(m_children, i);
        m_children[i]->CollectAll(list);
    }
}

int CCloud::CountParts() const {
    int n = 0;
    for (const auto& child : m_children) {
        n += child->CountParts();
    }
    return n;
}

void CCloud::UpdateCameraDistance(const float camera[3], const float offset[3]) {
    if (camera[0] == m_lastCamera[0] && camera[1] == m_lastCamera[1] && camera[2] == m_lastCamera[2]) {
        m_cameraUnchanged = true;
        return;
    }
    float p[3] = {m_position[0] + offset[0], m_position[1] + offset[1], m_position[2] + offset[2]};
    // The offset is added to the cloud's position and not to the camera, and the children receive
    // the same pair, so distances at all levels share one frame of reference.
    m_cameraDistance = std::sqrt(distSq3(p, camera));
    for (auto& child : m_children) {
        child->UpdateCameraDistance(camera, offset);
    }
    copy3(m_lastCamera, camera);
    m_cameraUnchanged = false;
}

void CCloud::ResetLighting() {
    m_lightingCursor = 0;
    for (auto& child : m_children) {
        child->ResetLighting();
    }
}

bool CCloud::TraceRay(const CTerminatedRay& ray, int excludeId, InstDistList& list) {
    bool any = false;
    for (auto& child : m_children) {
        CTerminatedRay copy = ray;
        // The child's call stands to the left of the "or", so each child is traced even after a
        // hit. The other way round, the walk would stop at the first hit and the list would miss
        // the rest.
        any = child->TraceRay(copy, excludeId, list) || any;
    }
    return any;
}

bool CCloud::BuildDrawList() {
    // The count also limits how many entries Draw uses. A part kind must therefore count itself in
    // CountParts exactly as often as CollectAll appends it, or the end of the list is not drawn.
    m_drawCount = CountParts();
    m_drawList.clear();
    m_drawList.reserve(static_cast<size_t>(m_drawCount));
    CollectAll(m_drawList);
    return true;
}

bool CCloud::CollectInRange(const float point[3], float range, InstanceList& out) {
    m_scratch.clear();
    for (auto& child : m_children) {
        // Adding the child's radius accepts spheres that merely overlap the range. With range 10
        // and radius 5, a centre closer than 15 passes, tested as d < 225 to avoid a square root.
        float reach = range + child->GetBoundRadius();
        float d = distSq3(child->GetBoundCenter(), point);
        if (d < reach * reach) {
            m_scratch.push_back({d, child.get()});
        }
    }
    // Farthest child first, so the nearest one's parts end up last in out.
    std::stable_sort(m_scratch.begin(), m_scratch.end(),
                     [](const SInstDist& a, const SInstDist& b) { return a.distSq > b.distSq; });
    for (const SInstDist& e : m_scratch) {
        e.instance->CollectInRange(point, range, out);
    }
    // True means that some child passed the sphere test, even if its own walk then added nothing
    // to out.
    bool any = !m_scratch.empty();
    m_scratch.clear();
    return any;
}

bool CCloud::CollectTouching(const CRay& cone, float limit, InstanceList& out) {
    m_scratch.clear();
    for (auto& child : m_children) {
        float t = 0;
        float d = 0;
        if (coneSphereTest(cone, child->GetBoundCenter(), child->GetBoundRadius(), limit, &t, &d)) {
            // Here the distSq field holds the t reported by the cone test, not a squared distance.
            // The sort below puts the smallest t first, the reverse of the order in
            // CollectInRange.
            m_scratch.push_back({t, child.get()});
        }
    }
    std::stable_sort(m_scratch.begin(), m_scratch.end(),
                     [](const SInstDist& a, const SInstDist& b) { return a.distSq < b.distSq; });
    for (const SInstDist& e : m_scratch) {
        e.instance->CollectTouching(cone, limit, out);
    }
    bool any = !m_scratch.empty();
    m_scratch.clear();
    return any;
}

bool CCloud::GetRandomPoint(float out[3]) {
    // Drawn before the check for children, so an empty cloud also advances the shared noise
    // sequence by one value.
    float value = CNoiseGenerator::next();
    if (m_children.empty()) {
        return false;
    }
    int n = ChildCount();
    // With 4 children, 0.6 picks index 2. The clamp keeps a value of 1.0, which would give 4, on
    // the last child.
    int pick = std::clamp(static_cast<int>(static_cast<float>(n) * value), 0, n - 1);
    m_children[static_cast<size_t>(pick)]->GetRandomPoint(out);
    return true;
}

float CCloud::GetDensityAt(const float point[3], float& light) {
    // The empty flag is tested first, so a cloud whose bounds were not filled yet has density 0
    // everywhere. Points exactly on the boundary count as outside.
    if (m_bounds.empty || !m_bounds.containsStrictly(point)) {
        return 0;
    }
    return childDensity(point, light, 0);
}

float CCloud::GetRayOcclusion(const CTerminatedRay& ray) {
    float distSq = 0;
    // The bounding sphere rejects rays that miss the cloud before the children are visited, so it
    // has to enclose them all for the result to be complete.
    if (!segmentSphereTest(ray, m_bounds.centre, m_bounds.radius, &distSq)) {
        return 0;
    }
    return childOcclusion(ray, 0);
}

void CCloud::ApplyPointLight(const float lightPos[3], float reach, float reachSq, const float colour[3]) {
    for (auto& child : m_children) {
        child->ApplyPointLight(lightPos, reach, reachSq, colour);
    }
}

}  // namespace CloudsMan
