/*
 * Keeps one camera and the values derived from it in step: Set stores new inputs and reruns
 * deriveValues, which the constructor also calls so that a fresh view is already consistent.
 */
#include "platform/trees/CView.h"

#include <algorithm>
#include <cmath>

namespace SpeedTree {

CView::CView() { deriveValues(); }

bool CView::Set(const Vec3& cameraPos, const Mat4x4& projection, const Mat4x4& modelview, float nearClip,
                float farClip) {
    // The comparison is exact, so the smallest change in an input triggers a recompute, while an
    // identical camera costs only the comparisons.
    const bool changed = !(cameraPos == m_cameraPos) || !(projection == m_projection) ||
                         !(modelview == m_modelview) || nearClip != m_nearClip || farClip != m_farClip;
    if (changed) {
        m_cameraPos = cameraPos;
        m_projection = projection;
        m_modelview = modelview;
        m_nearClip = nearClip;
        m_farClip = farClip;
        deriveValues();
    }
    return changed;
}

void CView::deriveValues() {
    m_composite = Mat4x4::Multiply(m_projection, m_modelview);
    // The rows of the model-view's rotation are the eye's axes in world space.
    const Vec3 right = Vec3(m_modelview(0, 0), m_modelview(0, 1), m_modelview(0, 2)).Normalized();
    const Vec3 up = Vec3(m_modelview(1, 0), m_modelview(1, 1), m_modelview(1, 2)).Normalized();
    const Vec3 back = Vec3(m_modelview(2, 0), m_modelview(2, 1), m_modelview(2, 2)).Normalized();
    // The eye looks down its own -z: a backward axis of (0, 0, 1) gives direction (0, 0, -1) and
    // pitch -pi/2.
    m_cameraDir = -back;
    m_cameraAngles[0] = std::atan2(m_cameraDir.y, m_cameraDir.x);
    // Rounding can leave a unit vector's z just beyond 1, where asin yields NaN.
    m_cameraAngles[1] = std::asin(std::clamp(m_cameraDir.z, -1.0f, 1.0f));
    m_cameraFacing = Mat4x4();
    for (int r = 0; r < 3; ++r) {
        m_cameraFacing(r, 0) = right[r];
        m_cameraFacing(r, 1) = up[r];
        m_cameraFacing(r, 2) = back[r];
    }
}

}  // namespace SpeedTree
