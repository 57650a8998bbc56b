#pragma once
/// The sun-shadow object as every user sees it: four cascades packed into the quadrants of one square depth
/// atlas, fitted once a frame to slices of the view frustum, drawn in one depth-only pass, and handed to the
/// shaders as matrices, distances, sample offsets and the atlas texture. Reached through
/// `GetGlobalShadowsObject`, which makes the one object on first use while a render context exists.
/// Render thread only.

namespace corelib {

class I_Texture;
class ViewClip;
struct MatRenderState_t;
template <class T>
struct Vector3;

class I_Shadows {
public:
    virtual ~I_Shadows() = default;
    /// Fits the four cascades for this frame; 0 when no render context exists, else 1.
    virtual int UpdateLightCameras(const Vector3<float>& toSun, bool cabin) = 0;
    /// The cascade being drawn.
    virtual int GetCurrentCascade() { return -1; }
    /// A clipper of the current camera's frustum from 0.5 to the last cascade's far distance.
    virtual void MakeCasterClipper(int unused, ViewClip& out) = 0;
    virtual void GetCascadeClipper(ViewClip& out) = 0;
    /// Saves the camera, pushes and clears the atlas; the number of cascades.
    virtual int BeginShadowPass() = 0;
    virtual void EndShadowPass() = 0;
    /// Makes the cascade current (projection and atlas viewport); its active flag.
    virtual bool SetCascade(int cascade) = 0;
    /// The depth texture the current pass samples as "_ShadowMap".
    virtual I_Texture* GetShadowMap() = 0;
    /// The atlas's colour texture, which this device never makes: null.
    virtual I_Texture* GetShadowMapTexture() = 0;
    /// The cascades' shadow texture matrices (four).
    virtual const float* GetMatrices() = 0;
    /// 1 / far distance of each cascade.
    virtual const float* GetInvShadowDistances() = 0;
    virtual void SetPolygonOffset(float a, float b, MatRenderState_t* state) = 0;
    virtual void ClearPolygonOffset(MatRenderState_t* state) = 0;
    virtual void SaveCamera() = 0;
    virtual void RestoreCamera() = 0;
    virtual void* GetReservedParams() = 0;
    /// (0.25 * extent / size, 0, 0, 0) for each cascade.
    virtual const float* GetTexelWorldSizes() = 0;
    /// out[0] = (light right, 0), out[1] = (light up, size / 4).
    virtual void GetRightUp(float out[2][4]) = 0;
    /// Eight (cos a, sin a, r / size, weight).
    virtual const float* GetSampleOffsets() = 0;
    virtual float GetCascadeExtent() = 0;
};

/// The global object, made on first use; null while no render context exists.
I_Shadows* GetGlobalShadowsObject();

}  // namespace corelib
