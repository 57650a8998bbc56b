#pragma once
/// A camera as the tree drawing sees it: position, projection and model-view matrices (engine storage,
/// see TreeTypes.h; the model-view maps world to a right-handed eye space that looks down -z), near and
/// far planes, and what follows from them: the composite projection x model-view, the viewing direction
/// (world, unit), the camera angles (azimuth atan2(dir.y, dir.x) and pitch asin(dir.z), radians) and the
/// camera-facing matrix, whose columns are the eye's right, up and backward axes in world space (no
/// translation): it turns a card's offsets in eye axes into world offsets that face the camera.

#include "platform/trees/TreeTypes.h"

namespace SpeedTree {

class CView {
public:
    CView();

    /// Sets the camera; true when any input differs from the last one.
    bool Set(const Vec3& cameraPos, const Mat4x4& projection, const Mat4x4& modelview, float nearClip,
             float farClip);

    const Vec3& GetCameraPos() const { return m_cameraPos; }
    const Mat4x4& GetProjection() const { return m_projection; }
    const Mat4x4& GetComposite() const { return m_composite; }
    const Mat4x4& GetCameraFacingMatrix() const { return m_cameraFacing; }
    const Vec3& GetCameraDir() const { return m_cameraDir; }
    /// Azimuth and pitch, radians.
    const float* GetCameraAngles() const { return m_cameraAngles; }
    float GetFarClip() const { return m_farClip; }

private:
    void deriveValues();

    Vec3 m_cameraPos;
    Mat4x4 m_projection;
    Mat4x4 m_modelview;
    float m_nearClip = 1.0f;
    float m_farClip = 1000.0f;
    Mat4x4 m_composite;
    Mat4x4 m_cameraFacing;
    Vec3 m_cameraDir{0.0f, 0.0f, -1.0f};
    float m_cameraAngles[2] = {0.0f, 0.0f};
};

}  // namespace SpeedTree
