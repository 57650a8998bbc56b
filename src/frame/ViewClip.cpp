/*
 * Builds six inward-facing planes from a camera frustum or an oriented box and tests spheres,
 * thick segments and axis-aligned boxes against them. Both builders write the planes through
 * setPlane or NormalizePlane and must end in finish(), which marks them as relative and prepares
 * the corner masks that ClipBox reads. The sphere and box tests look at one plane at a time, so a
 * shape just outside a corner of the volume may still count as visible.
 */
#include "frame/ViewClip.h"

#include "core/Matrix4.h"
#include "render/Camera.h"

#include <cmath>

namespace corelib {

namespace {

// Read from Cam at each call, so the result of a world-space test depends on the camera position
// at the time of the test, not on the camera the clipper was built from.
void offset(float out[3]) {
    out[0] = Cam.VirtOffsetX();
    out[1] = Cam.VirtOffsetY();
    out[2] = Cam.VirtOffsetZ();
}

/// Column j of a matrix for row vectors: component i is row i's element j.
void column(const Matrix4_<float>& m, int j, float out[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = m.m[4 * i + j];
    }
}

}  // namespace

ViewClip::ViewClip(const Camera& camera) {
    Matrix4_<float> viewProjection;
    // mul(a, b) = b x a for row vectors: the view first, then the projection.
    viewProjection.mul(camera.GetProjection(), camera.GetMatrix());
    const float position[3] = {camera.posVirt.x, camera.posVirt.y, camera.posVirt.z};
    const float direction[3] = {camera.nose.x, camera.nose.y, camera.nose.z};
    SetFromFrustum(position, direction, camera.zNear, camera.zFar, viewProjection);
}

void ViewClip::NormalizePlane(Plane& out, const Plane& plane) {
    const float length = std::sqrt(plane.n[0] * plane.n[0] + plane.n[1] * plane.n[1] + plane.n[2] * plane.n[2]);
    out.n[0] = plane.n[0] / length;
    out.n[1] = plane.n[1] / length;
    out.n[2] = plane.n[2] / length;
    out.d = plane.d / length;
}

void ViewClip::setPlane(int i, const float normal[3], const float point[3]) {
    Plane& p = m_planes[i];
    p.n[0] = normal[0];
    p.n[1] = normal[1];
    p.n[2] = normal[2];
    // Chosen so that the given point lies on the plane. Normal (0, 0, 1) through (0, 0, 5) gives d
    // = -5, and a point at z = 7 is then 2 inside.
    p.d = -(normal[0] * point[0] + normal[1] * point[1] + normal[2] * point[2]);
}

void ViewClip::finish() {
    m_relative = 1;
    for (int i = 0; i < kPlanes; ++i) {
        const Plane& p = m_planes[i];
        // Bit k is set when component k of the normal is negative: the normal (0, -0.6, -0.8)
        // gives 2 | 4 = 6. ClipBox picks its two test corners from these bits, so they must be
        // rebuilt whenever a plane changes.
        m_corners[i] = (p.n[0] < 0 ? 1u : 0u) | (p.n[1] < 0 ? 2u : 0u) | (p.n[2] < 0 ? 4u : 0u);
    }
}

void ViewClip::SetFromFrustum(const float p[3], const float dir[3], float zNear, float zFar,
                              const Matrix4_<float>& m) {
    const float nearPoint[3] = {p[0] + zNear * dir[0], p[1] + zNear * dir[1], p[2] + zNear * dir[2]};
    const float farPoint[3] = {p[0] + zFar * dir[0], p[1] + zFar * dir[1], p[2] + zFar * dir[2]};
    const float back[3] = {-dir[0], -dir[1], -dir[2]};
    setPlane(0, dir, nearPoint);
    setPlane(1, back, farPoint);
    float c0[4], c1[4], c3[4];
    column(m, 0, c0);
    column(m, 1, c1);
    column(m, 3, c3);
    // With row vectors, clip x is p . c0 and clip w is p . c3. Inside means -w <= x <= w, so w - x
    // >= 0 is plane 2 and w + x >= 0 is plane 3. Planes 4 and 5 do the same with c1.
    const float signs[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};  // planes 2..5: c3 + s0 c0 + s1 c1
    for (int k = 0; k < 4; ++k) {
        Plane raw;
        raw.n[0] = c3[0] + signs[k][0] * c0[0] + signs[k][1] * c1[0];
        raw.n[1] = c3[1] + signs[k][0] * c0[1] + signs[k][1] * c1[1];
        raw.n[2] = c3[2] + signs[k][0] * c0[2] + signs[k][1] * c1[2];
        raw.d = c3[3] + signs[k][0] * c0[3] + signs[k][1] * c1[3];
        // The matrix columns carry the projection's scale. Without the division, at() would not
        // give a distance that can be compared with a radius.
        NormalizePlane(m_planes[2 + k], raw);
    }
    finish();
}

void ViewClip::SetFromBox(const float o[3], const float x[3], const float y[3], const float dir[3], float a,
                          float b, float zNear, float zFar) {
    auto along = [&](const float axis[3], float t, float out[3]) {
        out[0] = o[0] + t * axis[0];
        out[1] = o[1] + t * axis[1];
        out[2] = o[2] + t * axis[2];
    };
    float point[3];
    const float back[3] = {-dir[0], -dir[1], -dir[2]};
    const float minusX[3] = {-x[0], -x[1], -x[2]};
    const float minusY[3] = {-y[0], -y[1], -y[2]};
    along(dir, zNear, point);
    setPlane(0, dir, point);
    along(dir, zFar, point);
    setPlane(1, back, point);
    // The wall at +a faces back along -X. With the origin at 0, X = (1, 0, 0) and a = 10 the plane
    // is (-1, 0, 0) with d = 10, so a point at x = 12 gives -2 and is outside.
    along(x, a, point);
    setPlane(2, minusX, point);
    along(x, -a, point);
    setPlane(3, x, point);
    along(y, -b, point);
    setPlane(4, y, point);
    along(y, b, point);
    setPlane(5, minusY, point);
    finish();
}

bool ViewClip::sphereAgainstPlanes(const float c[3], float r) const {
    for (const Plane& p : m_planes) {
        // The sphere is rejected when its centre lies more than r behind one plane; a sphere that
        // just touches the plane stays visible.
        if (p.at(c) < -r) {
            return false;
        }
    }
    return true;
}

bool ViewClip::IsSphereVisibleRel(const float c[3], float r) const {
    // This method and IsSphereVisible hand over to each other only when the planes are in the
    // other space, so there is at most one such call.
    if (m_relative) {
        return sphereAgainstPlanes(c, r);
    }
    float o[3];
    offset(o);
    const float world[3] = {c[0] + o[0], c[1] + o[1], c[2] + o[2]};
    return IsSphereVisible(world, r);
}

bool ViewClip::IsSphereVisible(const float c[3], float r) const {
    if (!m_relative) {
        return sphereAgainstPlanes(c, r);
    }
    float o[3];
    offset(o);
    const float rel[3] = {c[0] - o[0], c[1] - o[1], c[2] - o[2]};
    return IsSphereVisibleRel(rel, r);
}

bool ViewClip::IsSegmentVisible(const float a_[3], const float b_[3], float r) const {
    // Copies, because the loop below shortens the segment in place.
    float a[3] = {a_[0], a_[1], a_[2]};
    float b[3] = {b_[0], b_[1], b_[2]};
    if (!m_relative) {
        float o[3];
        offset(o);
        for (int i = 0; i < 3; ++i) {
            a[i] += o[i];
            b[i] += o[i];
        }
    }
    for (const Plane& p : m_planes) {
        // Adding r moves the plane outwards by the radius, so the thick segment can be clipped as
        // a plain line.
        const float da = p.at(a) + r;
        const float db = p.at(b) + r;
        if (da < 0 && db < 0) {
            return false;
        }
        if (da < 0) {
            // Moves the outside end onto the shifted plane: da = -2 and db = 6 give t = -2 / -8 =
            // 0.25, a quarter of the way to b. The next planes then see just the part that is
            // left. The divisor cannot be 0, since the two values lie on different sides.
            const float t = da / (da - db);
            for (int i = 0; i < 3; ++i) {
                a[i] += (b[i] - a[i]) * t;
            }
        } else if (db < 0) {
            const float t = db / (db - da);
            for (int i = 0; i < 3; ++i) {
                b[i] += (a[i] - b[i]) * t;
            }
        }
    }
    return true;
}

ClipResult ViewClip::ClipBox(const float min[3], const float max[3]) const {
    bool cut = false;
    for (int i = 0; i < kPlanes; ++i) {
        const uint32_t mask = m_corners[i];
        float far[3], near[3];
        for (int k = 0; k < 3; ++k) {
            const bool negative = (mask >> k) & 1u;
            // far is the corner furthest along the normal and near the one least far along it. If
            // far is behind a plane, so is the whole box; if only near is behind, the plane cuts
            // the box.
            far[k] = negative ? min[k] : max[k];
            near[k] = negative ? max[k] : min[k];
        }
        if (m_planes[i].at(far) < 0) {
            return kClipOutside;
        }
        if (m_planes[i].at(near) < 0) {
            cut = true;
        }
    }
    return cut ? kClipCrossing : kClipInside;
}

ClipResult ViewClip::ClipBoxD(const float min[3], const float max[3]) const {
    float o[3];
    offset(o);
    const float rmin[3] = {min[0] - o[0], min[1] - o[1], min[2] - o[2]};
    const float rmax[3] = {max[0] - o[0], max[1] - o[1], max[2] - o[2]};
    return ClipBox(rmin, rmax);
}

}  // namespace corelib
