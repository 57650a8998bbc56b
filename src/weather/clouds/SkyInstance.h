#pragma once
/// The cloud tree. Every node is a `CSkyInstance`: a position, an owned list of children and one table of
/// virtual operations with harmless defaults, which each kind overrides where it means something. Clouds
/// (`CCloud` and its types, and the cloud group that holds a field's clouds) hold base parts; base parts hold
/// parts. Because leaves and inner nodes share the table, the manager, the lighting and the queries walk any
/// subtree without knowing its kinds.
///
/// Ownership: a node owns its children and deletes them with itself. Draw lists and the lists that the walks
/// fill hold borrowed pointers. No operation validates indexes; a group may hold null children only between
/// dropping a square and rebuilding its square index, and no walk runs in between.
///
/// Units are metres with z up. Render thread only: the walks read the frame values of `CloudFrame.h` and draw
/// from the shared noise table. The exception is a group's visible collection, which hands whole clouds to
/// the task pool while the render thread waits (`CCloudsGroup`): the walk of a cloud's parts (`CollectVisible`,
/// `CollectAll`, `Animate`, `UpdateLightSample`, `ComputeColors`) writes only those parts and reads only the
/// frame values, the light state and the hooks, none of which changes during a collection.

#include "weather/clouds/CloudBounds.h"
#include "weather/clouds/CloudRay.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace CloudsMan {

class CSkyInstance;
class CDistInfo;
class CSpriteHolder;
class CCloudGenerator;

using InstanceList = std::vector<CSkyInstance*>;

/// A squared distance and the instance it belongs to.
struct SInstDist {
    float distSq = 0;
    CSkyInstance* instance = nullptr;
};
using InstDistList = std::vector<SInstDist>;

/// The walks over the parts of a pass (thousands of nodes of a few hundred bytes each, scattered over the
/// heap) wait on memory far longer than they compute: each loop asks for the node a few places ahead.
inline constexpr int kPrefetchAhead = 4;
inline void PrefetchInstance(const void* node) {
    constexpr int kLines = 7;  // the largest part, an animated one with its orbit, spans under seven lines
    const char* bytes = static_cast<const char*>(node);
    for (int line = 0; line < kLines; ++line) {
        __builtin_prefetch(bytes + 64 * line);
    }
}
/// The node kPrefetchAhead places after i in a list of nodes, prefetched when there is one.
inline const void* NodeOf(const CSkyInstance* node) { return node; }
inline const void* NodeOf(const std::unique_ptr<CSkyInstance>& node) { return node.get(); }
template <typename List>
inline void PrefetchAheadOf(const List& list, size_t i) {
    if (i + kPrefetchAhead < list.size()) {
        PrefetchInstance(NodeOf(list[i + kPrefetchAhead]));
    }
}

/// Appends a collected node; while the frame colours on collection, an animated part is animated at the
/// frame's time first and every node computes its colours.
void AppendCollected(InstanceList& list, CSkyInstance* node);

/// Every combining walk stops once the combined value reaches this.
inline constexpr float kOpaque = 0.97f;
/// 1 - (1 - a)(1 - b).
inline float combineDensity(float a, float b) {
    return 1.0f - (1.0f - a) * (1.0f - b);
}

class CSkyInstance {
public:
    static constexpr int kChildGrowth = 20;

    CSkyInstance();
    explicit CSkyInstance(const float position[3]);
    virtual ~CSkyInstance();
    CSkyInstance(const CSkyInstance&) = delete;
    CSkyInstance& operator=(const CSkyInstance&) = delete;

    virtual bool IsDynamicPart() const { return false; }
    virtual bool IsFixedPart() const { return false; }
    virtual void Animate(float timeMs) {}
    /// The draw walk: unsorted it passes on; sorted it builds and sorts the draw list first.
    virtual void Draw(bool sorted, void* target);
    virtual bool EmitSprites(CSpriteHolder* holder, uint8_t shade) { return false; }
    virtual void AddAlpha(float delta) {}
    /// Appends the subtree's parts without tests.
    virtual void CollectAll(InstanceList& list) {}
    virtual int CountParts() const { return 0; }
    virtual void UpdateCameraDistance(const float camera[3], const float offset[3]) {}
    virtual float GetSortKey() const { return 0; }
    virtual void SetShiftIndex(int index) {}
    virtual int GetShiftIndex() const { return 0; }
    virtual float GetCameraDistSq() const { return 0; }
    virtual float GetCameraDistSqShifted(float dx, float dy) const { return 0; }
    virtual const float* GetCenter() const { return nullptr; }
    virtual float GetCenterY() const { return m_position[1]; }
    virtual float GetCenterZ() const { return m_position[2]; }
    virtual float GetBaseLight() const { return -1.0f; }
    virtual void ResetLighting() { m_lit = false; }
    virtual int GetId() const { return 0; }
    virtual bool HasFrameTag(int tag) const { return false; }
    virtual float GetRadius() const { return 0; }
    virtual float GetRadiusSq() const { return 0; }
    virtual float GetBoundRadius() const { return 0; }
    virtual float GetBoundRadiusSq() const { return 0; }
    virtual const float* GetBoundCenter() const { return m_position; }
    virtual void SetSelfShadow(float value) {}
    /// Five RGBA draw colours: corners 0 to 3, then the centre.
    virtual const float* GetColors() const { return nullptr; }
    virtual int GetAtlasCell() const { return 0; }
    virtual bool IsActive() const { return true; }
    /// Takes the child over. When the array is full its capacity becomes the next multiple of 20 above the new
    /// count; a failed allocation throws "Mem!" and adds nothing.
    virtual void AddChild(std::unique_ptr<CSkyInstance> child);
    virtual bool CollectRayHits(const CRay& ray, int excludeId, CDistInfo& hits) { return false; }
    virtual bool TraceRay(const CTerminatedRay& ray, int excludeId, InstDistList& list) { return false; }
    virtual void SetLightAttenuation(float depth, const float factors[4], float blend) {}
    virtual bool BuildDrawList() { return false; }
    virtual int GetDrawListCount() const { return 0; }
    virtual bool IsContainer() const { return true; }
    virtual bool CollectInRange(const float point[3], float range, InstanceList& out) { return false; }
    virtual bool CollectTouching(const CRay& cone, float limit, InstanceList& out) { return false; }
    virtual float ComputeSelfShadowPower(int count) const { return 1.0f; }
    virtual bool GetRandomPoint(float out[3]);
    /// Collects the children that the camera sees, each whole.
    virtual void CollectVisible(InstanceList& list, bool mirror);
    virtual void ComputeColors() {}
    virtual uint32_t GetAngle() const { return 0; }
    virtual int GetSquareId() const { return -1; }
    virtual float GetDensityAt(const float point[3], float& light) { return 0; }
    virtual float GetRayOcclusion(const CTerminatedRay& ray) { return 0; }
    virtual float GetAlpha() { return 1.0f; }
    virtual float GetAlphaScale() const { return 1.0f; }
    virtual void SetAlpha(float value) {}
    /// Adds a point light's colour, falling off with the distance, to the draw colours.
    virtual void ApplyPointLight(const float lightPos[3], float reach, float reachSq, const float colour[3]) {}
    virtual bool DrawSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) { return false; }
    virtual bool UpdateLightSample() { return true; }
    virtual int GetVertexCount() const { return 0; }

    const float* Position() const { return m_position; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    int ChildCapacity() const { return m_capacity; }
    CSkyInstance* Child(int i) const { return m_children[static_cast<size_t>(i)].get(); }
    /// Room for n more children.
    void ReserveChildren(int n);
    bool IsLit() const { return m_lit; }
    void SetLit() { m_lit = true; }

protected:
    /// Combines the positive densities of the children, stopping at `kOpaque`.
    float childDensity(const float point[3], float& light, float start);
    float childOcclusion(const CTerminatedRay& ray, float start);
    /// Tests each child's sphere against the camera (with the mirror and the current shift) and collects the
    /// visible ones whole; answers whether the last child tested was visible.
    bool collectVisibleChildren(InstanceList& list, bool mirror, bool animate);

    float m_position[3] = {0, 0, 0};
    std::vector<std::unique_ptr<CSkyInstance>> m_children;
    int m_capacity = 0;
    bool m_lit = false;
};

/// One cloud: its bounds, its draw list and the camera cache.
class CCloud : public CSkyInstance {
public:
    CCloud();
    explicit CCloud(const float position[3]);

    void Draw(bool sorted, void* target) override;
    void CollectAll(InstanceList& list) override;
    int CountParts() const override;
    void UpdateCameraDistance(const float camera[3], const float offset[3]) override;
    float GetSortKey() const override { return m_cameraDistance; }
    const float* GetCenter() const override { return m_bounds.centre; }
    float GetCenterY() const override { return m_bounds.centre[1]; }
    float GetCenterZ() const override { return m_bounds.centre[2]; }
    void ResetLighting() override;
    float GetRadius() const override { return m_bounds.radius; }
    float GetRadiusSq() const override { return m_bounds.radiusSq; }
    float GetBoundRadius() const override { return m_bounds.radius; }
    float GetBoundRadiusSq() const override { return m_bounds.radiusSq; }
    const float* GetBoundCenter() const override { return m_bounds.centre; }
    bool TraceRay(const CTerminatedRay& ray, int excludeId, InstDistList& list) override;
    bool BuildDrawList() override;
    int GetDrawListCount() const override { return m_drawCount; }
    bool CollectInRange(const float point[3], float range, InstanceList& out) override;
    bool CollectTouching(const CRay& cone, float limit, InstanceList& out) override;
    bool GetRandomPoint(float out[3]) override;
    int GetSquareId() const override { return static_cast<int>(m_squareId); }
    float GetDensityAt(const float point[3], float& light) override;
    float GetRayOcclusion(const CTerminatedRay& ray) override;
    void ApplyPointLight(const float lightPos[3], float reach, float reachSq, const float colour[3]) override;

    /// Builds the cloud's parts; the plain cloud has none to build.
    virtual bool Build(CCloudGenerator* generator, float x, float y, float height, float spreadX, float spreadY,
                       float size) {
        return true;
    }
    virtual uintptr_t GetFrontalData() const { return 0; }

    CBounds& Bounds() { return m_bounds; }
    const CBounds& Bounds() const { return m_bounds; }
    void SetSquareId(uint32_t id) { m_squareId = id; }
    InstanceList& DrawList() { return m_drawList; }
    int LightingCursor() const { return m_lightingCursor; }
    void SetLightingCursor(int cursor) { m_lightingCursor = cursor; }
    bool CameraUnchanged() const { return m_cameraUnchanged; }
    float CameraDistance() const { return m_cameraDistance; }
    void SetPosition(const float p[3]);

protected:
    CBounds m_bounds;
    InstanceList m_drawList;
    int m_drawCount = -1;
    float m_lastCamera[3] = {-1, -1, -1};
    bool m_cameraUnchanged = false;
    float m_cameraDistance = 0;
    int m_lightingCursor = 0;
    uint32_t m_squareId = 0;
    InstDistList m_scratch;
};

}  // namespace CloudsMan
