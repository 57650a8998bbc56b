#pragma once
/// The one implementation of `I_Shadows`. Cascades (near, far) from the eye: (0.5, 40), (32, 200),
/// (160, 600), (480, 3000), or with the cabin (0.05, 1.2), (0.96, 15), (12, 600), (480, 3000); each near
/// distance after the first is 0.8 of the previous far one, so slices overlap. Each cascade is an
/// orthographic light camera fitted around the eight corners of its slice (the frustum widened by 4
/// degrees), with casters up to 500 units towards the sun; atlas quadrants left-to-right, top-to-bottom.
/// The light's axes follow the camera's nose (its right vector when the sun is within about 8 degrees of
/// the nose), with no texel snapping. Positions are relative to the virtual origin.
///
/// Depth in the atlas is not reversed: it is cleared to 1.0 and nearer to the sun is smaller. The shadow
/// texture matrix maps a point to (u, v, depth) of its quadrant, biased half a texel towards the sun.
///
/// A device-resource holder (priority 0) that makes "Shadow_map_RT" (size x size) and "Shadow_map_RT4"
/// (4 x 4, the no-shadow stand-in of mirrored passes) on restore; a change of `ShadowMapSize` makes them
/// again with new sample offsets. Render thread only.

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "frame/ViewClip.h"
#include "frame/shadow/I_Shadows.h"
#include "render/MatRenderState.h"

#include <cstdint>

namespace corelib {

class I_RenderBundle;
class TSliderStates;
class Camera;

class Shadows final : public I_Shadows, public accessor, public accessorContext {
public:
    static constexpr int kCascades = 4;
    static constexpr int kOffsets = 8;
    static constexpr int kDefaultSize = 1024;
    static constexpr float kFovWidening = 4.0f;
    static constexpr float kOverlap = 0.8f;
    static constexpr float kCasterReach = 500.0f;
    static constexpr float kFarSlack = 1.05f;
    static constexpr float kNoseLimit = 0.99f;

    struct Cascade {
        float zNear = 0, zFar = 0;
        float extent = 0;
        Matrix4_<float> viewProjection{};
        Matrix4_<float> textureMatrix{};
        ViewClip clipper;
        uint8_t active = 0;
        float rect[4] = {0, 0, 0, 0};  ///< atlas rectangle x0, y0, x1, y1
    };

    /// What the fit reads of a camera.
    struct Frame {
        bool ortho = false;
        float fov = 60;  ///< degrees
        float width = 1, height = 1, pixelAspect = 1;
        float window[4] = {-1, 1, -1, 1};  ///< orthographic left, right, bottom, top
        Vector3<float> position{0, 0, 0}, nose{0, 1, 0}, up{0, 0, 1}, right{1, 0, 0};
    };

    Shadows();
    ~Shadows() override;

    int UpdateLightCameras(const Vector3<float>& toSun, bool cabin) override;
    int GetCurrentCascade() override { return m_current; }
    void MakeCasterClipper(int unused, ViewClip& out) override;
    void GetCascadeClipper(ViewClip& out) override;
    int BeginShadowPass() override;
    void EndShadowPass() override;
    bool SetCascade(int cascade) override;
    I_Texture* GetShadowMap() override;
    I_Texture* GetShadowMapTexture() override { return nullptr; }
    const float* GetMatrices() override;
    const float* GetInvShadowDistances() override;
    void SetPolygonOffset(float a, float b, MatRenderState_t* state) override;
    void ClearPolygonOffset(MatRenderState_t* state) override;
    void SaveCamera() override;
    void RestoreCamera() override;
    void* GetReservedParams() override { return m_reserved; }
    const float* GetTexelWorldSizes() override;
    void GetRightUp(float out[2][4]) override;
    const float* GetSampleOffsets() override { return &m_offsets[0][0]; }
    float GetCascadeExtent() override { return m_cascades[m_current].extent; }

    /// The cascades for a camera frame and a sun direction at an atlas size (no device needed).
    void Fit(const Frame& frame, const Vector3<float>& toSun, bool cabin);
    /// The frame of a camera.
    static Frame FrameOf(const Camera& camera);
    /// 1 << (state + 7), at least 512.
    static int SizeOfState(int sliderState);

    int size() const { return m_size; }
    const Cascade& cascade(int i) const { return m_cascades[i]; }
    const Vector3<float>& lightAxis() const { return m_axis; }
    const Vector3<float>& lightRight() const { return m_right; }
    int depthFormat() const { return m_depthFormat; }
    I_RenderBundle* atlas() const { return m_atlas; }
    MatRenderState_t& passState() { return m_passState; }

    /// Release, then restore (size, targets, offsets).
    void Restore();
    void Release();
    /// New random sample offsets for the current size; weights add up to 1.
    void MakeSampleOffsets();

private:
    static void onSizeSlider(void* self, TSliderStates* slider);
    void chooseDepthFormat();
    void fitCascade(Cascade& c, const Frame& frame, float tanX, float tanY);
    void clearDepth();
    void clearStandIn();

    int m_size = kDefaultSize;
    int m_depthFormat = 7;
    I_RenderBundle* m_atlas = nullptr;    ///< "Shadow_map_RT"
    I_RenderBundle* m_standIn = nullptr;  ///< "Shadow_map_RT4"
    Vector3<float> m_axis{0, 0, -1}, m_right{1, 0, 0}, m_up{0, 1, 0};
    Cascade m_cascades[kCascades];
    float m_split[2] = {0.5f, 0.5f};
    float m_distances[4] = {0, 0, 0, 0};
    float m_invDistances[4] = {0, 0, 0, 0};
    float m_texelSizes[kCascades][4] = {};
    float m_matrices[kCascades][16] = {};
    float m_offsets[kOffsets][4] = {};
    int m_current = 0;
    MatRenderState_t m_passState;
    float m_savedTransforms[2][16] = {};
    int m_savedType = 0;
    float m_savedFov = 0, m_savedNear = 0, m_savedFar = 0;
    double m_savedPos[3] = {0, 0, 0};
    float m_savedNose[3] = {0, 0, 0}, m_savedUp[3] = {0, 0, 0}, m_savedRight[3] = {0, 0, 0};
    int m_standInFrame = -1;
    uint8_t m_reserved[64] = {};
    TSliderStates* m_sizeSlider = nullptr;
};

/// Destroys the global object (the context's destruction); the next request makes it again.
void DestroyGlobalShadowsObject();
/// The shadow-object event's handler: with out, the object (made while a context exists); without, the
/// object is destroyed.
void OnShadowObjectEvent(I_Shadows** out);
/// Sets the shader-parameter source of the shadow values.
void InstallShadowHooks();

}  // namespace corelib
