/*
 * Holds the one frame record shared by the cloud code and answers direction, visibility and light
 * queries from it, using the hooks when set and otherwise the current camera or full light.
 */
#include "weather/clouds/CloudFrame.h"

#include "render/Camera.h"

namespace CloudsMan {

void CShiftTable::reset() {
    // Older pairs stay in the arrays; the count of 1 makes dx() and dy() answer 0 for them.
    m_dx[0] = 0;
    m_dy[0] = 0;
    m_current = 0;
    m_count = 1;
}

void CShiftTable::push(float dx, float dy) {
    if (m_current + 1 < kMaxShifts) {
        ++m_current;
    }
    m_dx[m_current] = dx;
    m_dy[m_current] = dy;
    if (m_count < m_current + 1) {
        m_count = m_current + 1;
    }
}

SCloudFrame& CloudFrame() {
    static SCloudFrame frame;
    return frame;
}

void ResetCloudFrame() {
    CloudFrame() = SCloudFrame{};
}

void FrameForward(float out[3]) {
    const SCloudFrame& f = CloudFrame();
    for (int i = 0; i < 3; ++i) {
        // An identity view gives (0, 0, -1).
        out[i] = -f.view[i][2];
    }
}

bool FrameSeesSphere(const float centre[3], float radius) {
    const SCloudFrame& f = CloudFrame();
    float rel[3] = {centre[0] - f.viewOrigin[0], centre[1] - f.viewOrigin[1], centre[2] - f.viewOrigin[2]};
    if (f.sphereVisible) {
        return f.sphereVisible(rel, radius);
    }
    return corelib::Cam.ClipSphereRel(rel, radius) != 0;
}

float FrameLightSample(const float point[3]) {
    const SCloudFrame& f = CloudFrame();
    return f.lightSample ? f.lightSample(point) : 1.0f;
}

}  // namespace CloudsMan
