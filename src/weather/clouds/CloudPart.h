#pragma once
/// The parts of a cloud: each one sprite, drawn camera-facing from the cloud atlas, with its sun light, its
/// five colours (four corners and the centre) and its near-camera fade.
///
/// - `CCloudPart`: a sphere of a radius around its centre (position + the offset given at construction).
///   Density inside 0.8 of the radius falls from 0.75 at the centre to 0 there; a ray within 0.7 of the
///   radius is hidden by up to 0.97.
/// - `CFixedCloudPart`: a part of a flat layer; its density is a vertical slab (0.3 inside, fading over a band
///   of 5 % of the thickness above and below) within the part's horizontal reach.
/// - `CBaseCloudPart`: a part that also bounds its child parts; queries look inside its bounds first.
/// - `CFixedBaseCloudPart`: the base part of a flat layer; its density is its children's.
///
/// Angles are 32-bit binary angles (a full turn is 2^32 - 1). A part's frame tag is its id modulo 5: the part
/// refreshes its smoothed light in the frames whose phase matches.

#include "weather/clouds/SkyInstance.h"

#include <cstdint>

namespace CloudsMan {

class CCloudPart : public CSkyInstance {
public:
    /// How the construction stores the angle: as given (fixed) or as 0 (the animated parts spin instead).
    enum class AngleMode { Fixed, Dynamic };

    static constexpr uint32_t kUnsetAngle = 0xBAD00BADu;
    static constexpr int kFadeInDone = 120;
    static constexpr float kInnerRadius = 0.8f;
    static constexpr float kOcclusionRadius = 0.7f;
    static constexpr float kCentreDensity = 0.75f;

    CCloudPart(const float position[3], const float offset[3], float radius, float angleDegrees, int atlasCell,
               AngleMode mode = AngleMode::Fixed);

    // The operations of the tree.
    bool IsFixedPart() const override { return false; }
    bool EmitSprites(CSpriteHolder* holder, uint8_t shade) override;
    void AddAlpha(float delta) override;
    void CollectAll(InstanceList& list) override;
    int CountParts() const override;
    void UpdateCameraDistance(const float camera[3], const float offset[3]) override;
    float GetSortKey() const override { return m_inverseDistance; }
    void SetShiftIndex(int index) override { m_shiftIndex = static_cast<uint8_t>(index); }
    int GetShiftIndex() const override { return m_shiftIndex; }
    float GetCameraDistSq() const override;
    float GetCameraDistSqShifted(float dx, float dy) const override;
    const float* GetCenter() const override { return m_centre; }
    float GetCenterY() const override { return GetCenter()[1]; }
    float GetCenterZ() const override { return GetCenter()[2]; }
    float GetBaseLight() const override { return m_baseLight; }
    void ResetLighting() override { m_lit = false; }
    int GetId() const override { return m_id; }
    bool HasFrameTag(int tag) const override { return m_frameTag == tag; }
    float GetRadius() const override { return m_radius; }
    float GetRadiusSq() const override { return m_radiusSq; }
    float GetBoundRadius() const override { return m_radius; }
    float GetBoundRadiusSq() const override { return m_radiusSq; }
    const float* GetBoundCenter() const override { return m_centre; }
    void SetSelfShadow(float value) override;
    const float* GetColors() const override { return &m_drawColours[0][0]; }
    int GetAtlasCell() const override { return m_atlasCell; }
    bool CollectRayHits(const CRay& ray, int excludeId, CDistInfo& hits) override;
    bool TraceRay(const CTerminatedRay& ray, int excludeId, InstDistList& list) override;
    void SetLightAttenuation(float depth, const float factors[4], float blend) override;
    bool IsContainer() const override { return false; }
    bool CollectInRange(const float point[3], float range, InstanceList& out) override;
    bool CollectTouching(const CRay& cone, float limit, InstanceList& out) override;
    float ComputeSelfShadowPower(int count) const override;
    bool GetRandomPoint(float out[3]) override;
    void CollectVisible(InstanceList& list, bool mirror) override;
    void ComputeColors() override;
    uint32_t GetAngle() const override { return m_angle; }
    float GetDensityAt(const float point[3], float& light) override;
    float GetRayOcclusion(const CTerminatedRay& ray) override;
    /// While the fade-in counter is at most 120: counter x alpha x 0.1, and the counter rises.
    float GetAlpha() override;
    void SetAlpha(float value) override { m_alpha = value; }
    void ApplyPointLight(const float lightPos[3], float reach, float reachSq, const float colour[3]) override;
    bool DrawSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) override;
    bool UpdateLightSample() override;
    int GetVertexCount() const override { return 5; }

    // Fields the builds, the lighting and the sprites set and read.
    void SetId(int id);
    void SetAngle(uint32_t angle) { m_angle = angle; }
    void SetBaseLight(float light) { m_baseLight = light; }
    float RawAlpha() const { return m_alpha; }
    int FadeInCounter() const { return m_fadeIn; }
    void SetFadeInCounter(int counter) { m_fadeIn = counter; }
    int* FadeInCounterPtr() { return &m_fadeIn; }
    float SelfShadow() const { return m_selfShadow; }
    float Transmittance() const { return m_transmittance; }
    float SmoothedLight() const { return m_smoothedLight; }
    const float* Shades() const { return m_shades; }
    const float* UnitAxis() const { return m_unitAxis; }
    void SetUnitAxis(const float axis[3]);

protected:
    /// The sun shading of the five colours with a corner offset (binary angle) added to every corner angle;
    /// each colour channel is multiplied by gain after its clamp. Computed again only when what it reads has
    /// changed (`ShadingGeneration`, the corners' whole degree, the gain, the smoothed light); a new self-shadow
    /// or a point light's colour makes the next one compute.
    void shadeCorners(uint32_t cornerOffset, float gain);
    /// The density of the part's own sphere (the fade of parts in front of the camera included).
    float sphereDensity(const float point[3], float& light);
    float sphereOcclusion(const CTerminatedRay& ray) const;
    /// Appends the part to the hit list when the ray passes ahead within its radius.
    bool appendRayHit(const CRay& ray, int excludeId, CDistInfo& hits);
    /// The sprite of the flat layers: the common routine with the edge-on fade.
    bool drawFlatSprite(CSpriteHolder* target, uint8_t shade, uint32_t value);
    /// The flat-layer colours.
    void computeFlatColors();

    int m_id = 0;
    uint8_t m_frameTag = 0;
    float m_centre[3] = {0, 0, 0};
    float m_baseColours[5][4] = {};
    float m_drawColours[5][4] = {};
    float m_shades[5] = {1, 1, 1, 1, 1};
    /// What the last sun shading of the corners was computed from (`shadeCorners`).
    struct ShadingKey {
        uint32_t generation = 0;  // none yet
        int degree = 0;
        float gain = 0;
        float light = 0;
    } m_shading;
    float m_refresh = 1.0f;
    float m_baseLight = -1.0f;
    float m_radius = 0;
    float m_radiusSq = 0;
    float m_innerRadiusSq = 0;
    uint32_t m_angle = 0;
    float m_alpha = 1.0f;
    int m_atlasCell = 0;
    uint8_t m_flagByte = 0;
    float m_selfShadow = 0;
    float m_selfShadowRoot = 0;
    float m_transmittance = 1.0f;
    float m_smoothedLight = 1.0f;
    float m_selfShadowPower = 1.0f;
    float m_inverseDistance = 0;
    bool m_facesCamera = false;
    int m_fadeIn = kFadeInDone;
    uint8_t m_shiftIndex = 0;
    float m_unitAxis[3] = {0, 0, 1};

private:
    void reset();
};

class CFixedCloudPart : public CCloudPart {
public:
    static constexpr float kBandShare = 0.05f;
    static constexpr float kSlabDensity = 0.3f;

    CFixedCloudPart(const float position[3], const float offset[3], float radius, float base, float thickness,
                    float angleDegrees, int atlasCell);

    bool IsFixedPart() const override { return true; }
    bool EmitSprites(CSpriteHolder* holder, uint8_t shade) override;
    bool DrawSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) override;
    void ComputeColors() override { computeFlatColors(); }
    float GetDensityAt(const float point[3], float& light) override;

    float Top() const { return m_top; }
    float Base() const { return m_base; }
    float Band() const { return m_band; }
    float InverseBand() const { return m_inverseBand; }

private:
    float m_top = 0;
    float m_base = 0;
    float m_band = 0;
    float m_inverseBand = 0;
};

class CBaseCloudPart : public CCloudPart {
public:
    CBaseCloudPart(const float position[3], const float offset[3], float radius, float angleDegrees, int atlasCell,
                   AngleMode mode = AngleMode::Fixed);

    void ResetLighting() override;
    float GetBoundRadius() const override { return m_bounds.radius; }
    float GetBoundRadiusSq() const override { return m_bounds.radiusSq; }
    const float* GetBoundCenter() const override { return m_bounds.centre; }
    bool CollectRayHits(const CRay& ray, int excludeId, CDistInfo& hits) override;
    bool TraceRay(const CTerminatedRay& ray, int excludeId, InstDistList& list) override;
    bool CollectInRange(const float point[3], float range, InstanceList& out) override;
    bool CollectTouching(const CRay& cone, float limit, InstanceList& out) override;
    float GetDensityAt(const float point[3], float& light) override;
    float GetRayOcclusion(const CTerminatedRay& ray) override;
    void ApplyPointLight(const float lightPos[3], float reach, float reachSq, const float colour[3]) override;

    CBounds& Bounds() { return m_bounds; }
    const CBounds& Bounds() const { return m_bounds; }

protected:
    CBounds m_bounds;
};

class CFixedBaseCloudPart : public CBaseCloudPart {
public:
    using CBaseCloudPart::CBaseCloudPart;

    bool IsFixedPart() const override { return true; }
    bool EmitSprites(CSpriteHolder* holder, uint8_t shade) override;
    bool DrawSprite(CSpriteHolder* target, uint8_t shade, uint32_t value) override;
    void ComputeColors() override { computeFlatColors(); }
    float GetDensityAt(const float point[3], float& light) override;
};

}  // namespace CloudsMan
