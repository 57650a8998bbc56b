#pragma once
/// A clipper of six planes, built from a camera's frustum or from an oriented box (a shadow cascade's light
/// volume). It answers the same questions as the camera; its planes are relative to the current camera's
/// virtual origin, so world points are turned relative with `corelib::Cam`'s offset (relative = world -
/// offset). Plane order: near, far, two across the first lateral axis, two across the second. A point p is
/// inside a plane when n . p + d >= 0. Render thread only.

#include "render/I_Clipper.h"

#include <cstdint>

namespace corelib {

class Camera;
template <class T>
struct Matrix4_;

class ViewClip : public I_Clipper {
public:
    static constexpr int kPlanes = 6;

    struct Plane {
        float n[3];
        float d;
        float at(const float p[3]) const { return n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + d; }
    };

    ViewClip() = default;
    /// The clipper of a camera's view volume.
    explicit ViewClip(const Camera& camera);

    /// Position and direction relative to the virtual origin; m the view-projection matrix (row vectors).
    void SetFromFrustum(const float position[3], const float direction[3], float zNear, float zFar,
                        const Matrix4_<float>& m);
    /// A box: offsets from origin within [near, far] along direction, [-a, a] along X, [-b, b] along Y.
    void SetFromBox(const float origin[3], const float axisX[3], const float axisY[3], const float direction[3],
                    float halfWidth, float halfHeight, float zNear, float zFar);
    /// The plane divided by the length of its normal.
    static void NormalizePlane(Plane& out, const Plane& plane);

    bool IsSphereVisible(const float center[3], float radius) const override;
    bool IsSphereVisibleRel(const float center[3], float radius) const override;
    bool IsSegmentVisible(const float a[3], const float b[3], float radius) const override;
    ClipResult ClipBoxD(const float min[3], const float max[3]) const override;
    ClipResult ClipBox(const float min[3], const float max[3]) const override;

    const Plane& plane(int i) const { return m_planes[i]; }
    bool relative() const { return m_relative != 0; }

private:
    void setPlane(int i, const float normal[3], const float point[3]);
    void finish();
    bool sphereAgainstPlanes(const float c[3], float r) const;

    uint8_t m_relative = 0;
    Plane m_planes[kPlanes] = {};
    uint32_t m_corners[kPlanes] = {};
};

}  // namespace corelib
