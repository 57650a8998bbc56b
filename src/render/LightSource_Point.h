#pragma once
/// A point light (optionally a spot): a small shared object the host creates, places, colours and hands to
/// the render world each frame. Lights come from a fixed pool of 1024 blocks, made on the first start-up of
/// the render context by the light manager; once the pool is used up, or before it exists, blocks come from
/// the general allocator and go back there. The pool lasts until the process ends.
///
/// Blocks are taken and returned under the pool lock, so lights may be created and deleted on any thread;
/// everything else is render-thread work. The render world's light array (`jmesh_lightPoints`, at most 31
/// used) and its chain through `next` take no references.

#include "core/GObj.h"
#include "core/Vector3.h"

#include <cstddef>
#include <vector>

namespace corelib {

class LightSource_Point : public GObj {
public:
    static constexpr int kPoolSize = 1024;

    LightSource_Point() = default;
    ~LightSource_Point() noexcept(false) override = default;

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    CppClass* GetCppClass() const override;
    WrapClass* GetWrapClass() const override;

    void setNext(LightSource_Point* light) { next = light; }
    void setPos(double x, double y, double z) { position.set(x, y, z); }
    void setColor(float r, float g, float b) { color.set(r, g, b); }
    void setEmit(float intensity_, float range_) {
        intensity = intensity_;
        range = range_;
    }
    /// Makes the light a spot (for good) with this direction and angle.
    void setSpotParams(const Vector3<float>& direction, float angle) {
        spotDirection = direction;
        spotAngle = angle;
        spot = true;
    }

    /// Makes the pool on the first call; later calls leave it as it is.
    static void initPool();
    /// Lights alive now, from the pool or not.
    static int liveCount();
    /// Whether a block lies inside the pool.
    static bool inPool(const void* block);

    LightSource_Point* next = nullptr;
    Vector3<double> position{0, 0, 0};
    Vector3<float> renderPosition{0, 0, 0};  ///< set by the render world: position minus the render origin
    Vector3<float> color{0, 0, 0};
    float intensity = 0;
    float range = 0;
    bool spot = false;
    Vector3<float> spotDirection{0, 0, 0};
    float spotAngle = 0;
    /// How fast a beam's light falls off with distance (light beams set it).
    float falloff = 0.001f;
};

/// The render world's lights of the frame.
constexpr int kRenderLightSlots = 32;
/// Lights `addToRender` takes in one frame.
constexpr int kRenderLightLimit = 31;
extern LightSource_Point* jmesh_lightPoints[kRenderLightSlots];
extern int jmesh_lightCount;

/// The lights the mesh drawing chose for each mesh this frame, in order; the render world empties it at the
/// end of its frame. Room for 32 at load; a full list grows to 1.5 x its capacity + 2.
class FrameLightList {
public:
    static constexpr size_t kInitialCapacity = 32;
    FrameLightList() { m_lights.reserve(kInitialCapacity); }
    void add(LightSource_Point* light);
    void clear() { m_lights.clear(); }
    size_t size() const { return m_lights.size(); }
    size_t capacity() const { return m_lights.capacity(); }
    LightSource_Point* operator[](size_t i) const { return m_lights[i]; }

private:
    std::vector<LightSource_Point*> m_lights;
};
extern FrameLightList g_frameMeshLights;

/// Lists the light in the render world's array while fewer than 31 are listed; else leaves it out.
void addLightToRender(LightSource_Point* light);

}  // namespace corelib
