#pragma once
/// The values of the current frame that the cloud tree reads while it is walked, lit and drawn. The clouds
/// manager writes them once per frame and per drawing pass; the walks only read them (the shift table is
/// pushed by the manager before it collects clouds that drift apart from the field).
///
/// - The camera position and the view matrix rows (rows 0 to 2 rotation, row 3 translation; points map as
///   p x M), in the space of the cloud field.
/// - The view origin: sphere tests take a centre relative to it.
/// - The table of horizontal shifts: up to 256 (dx, dy) pairs with a current index; `reset` leaves the single
///   entry (0, 0) at index 0, `push` advances the index and stores the pair there. A walk adds the current
///   pair to every centre it tests and stores the index in every part it collects.
/// - The frame phase (frame number modulo 5): a part whose frame tag matches refreshes its light sample.
/// - The view azimuth (binary angle) and the "CloudsFlags" word, for the sprites.
/// - Two hooks: the camera's sphere test (default: the current camera) and the light sample at a point
///   (default 1, full light).
/// - The screen coverage record that the near collection marks with every cloud the camera sees (null
///   outside the pass that records it).
/// - Whether a collection colours as it goes: the field's near collection animates and colours each part
///   as it lists it, while the part's memory is at hand, instead of in a second sweep over the list.
///
/// Process-wide, written on the render thread only; a group's visible collection reads it from the task pool
/// while the render thread waits, so the hooks must answer from any thread and change nothing.
/// `ResetCloudFrame` restores everything, hooks included.

#include <cstdint>

namespace CloudsMan {

class CScreenCoverage;

class CShiftTable {
public:
    static constexpr int kMaxShifts = 256;

    /// One entry (0, 0), current index 0.
    void reset();
    /// Advances the index and stores the pair there; past the last entry the pair replaces the last one.
    void push(float dx, float dy);
    int current() const { return m_current; }
    int count() const { return m_count; }
    float dx(int index) const { return valid(index) ? m_dx[index] : 0.0f; }
    float dy(int index) const { return valid(index) ? m_dy[index] : 0.0f; }
    float currentDx() const { return m_dx[m_current]; }
    float currentDy() const { return m_dy[m_current]; }

private:
    bool valid(int index) const { return index >= 0 && index < m_count; }

    float m_dx[kMaxShifts] = {};
    float m_dy[kMaxShifts] = {};
    int m_current = 0;
    int m_count = 1;
};

/// The camera's sphere test of a centre relative to the view origin.
using SphereVisibleHook = bool (*)(const float relativeCentre[3], float radius);
/// The light reaching a point, 0 (dark) to 1.
using LightSampleHook = float (*)(const float point[3]);

struct SCloudFrame {
    float camera[3] = {0, 0, 0};
    float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float viewOrigin[3] = {0, 0, 0};
    uint32_t azimuth = 0;
    int framePhase = 0;
    float gameTimeMs = 0;
    uint32_t cloudsFlags = 0;
    CShiftTable shifts;
    SphereVisibleHook sphereVisible = nullptr;
    LightSampleHook lightSample = nullptr;
    CScreenCoverage* coverage = nullptr;
    bool colourOnCollect = false;
};

/// "CloudsFlags" bits read by the sprites.
enum CloudsFlagBits : uint32_t {
    kSpriteRenderFlag = 1u << 3,
    kCamSpaceFlag = 1u << 7,
};

SCloudFrame& CloudFrame();
void ResetCloudFrame();

/// The direction the camera looks along, in the field: the view matrix's third column, negated (the view
/// looks down its -z axis).
void FrameForward(float out[3]);
/// The sphere test of the frame: the hook, else the current camera.
bool FrameSeesSphere(const float centre[3], float radius);
/// The light sample of the frame at a point.
float FrameLightSample(const float point[3]);

}  // namespace CloudsMan
