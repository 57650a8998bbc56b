#pragma once
/// The sky cube map: a cube texture of the sky and the clouds around a recent camera position, read by
/// shaders as "_EnvMap". One face is drawn a call, so a whole update takes six frames; a new update starts
/// in frame slot 0 after a complete cube when the camera moved more than 10 m or two whole seconds
/// passed, and in any slot after `invalidate`. Each face is drawn from the camera position saved when its
/// cube began, with the left-handed face table below, a 90-degree perspective of near 10 and far 51,000,
/// and the whole camera (viewport, projection, position and axes) given back afterwards.
///
/// Faces (forward, up, right), world frame z up: 0 (+x, +y, -z), 1 (-x, +y, +z), 2 (+y, -z, +x),
/// 3 (-y, +z, +x), 4 (+z, +y, +x), 5 (-z, +y, -x). Render thread only.

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "sky/I_Cube.h"

#include <cstdint>

namespace corelib {

class I_RenderBundle;

class Cube : public I_Cube, public accessorContext, public accessor {
public:
    static constexpr int kFrameSlots = 8;
    static constexpr int kFaces = 6;
    static constexpr int kInvalid = -1;
    static constexpr float kFov = 90.0f;
    static constexpr float kNear = 10.0f;
    static constexpr float kFar = 51000.0f;

    explicit Cube(int size = 256);
    ~Cube() override;

    void render() override;
    I_Texture* getTexture() override;
    void invalidate() override;

    /// Makes the render targets, clears the six faces and invalidates; a failed bundle check is fatal
    /// ("RB check failed").
    static void Restore(void* self);
    static void Release(void* self);

    int counter(int slot) const { return m_counters[slot]; }
    I_RenderBundle* bundle() const { return m_bundle; }
    int size() const { return m_size; }

    /// The saved camera of the current cube, and the time it was saved (game-time milliseconds).
    struct Saved {
        double pos[3];
        float forward[3];
        float up[3];
        int64_t timeMs;
        bool timeSet;
    };
    static Saved& saved();

private:
    void restore();
    void release();
    void drawFace(int face);
    void drawClouds();

    int m_size;
    I_RenderBundle* m_bundle = nullptr;
    I_Texture* m_colour = nullptr;
    I_Texture* m_depth = nullptr;
    int32_t m_counters[kFrameSlots];
};

}  // namespace corelib
