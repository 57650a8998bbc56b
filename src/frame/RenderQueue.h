#pragma once
/// The render queue: the seven draw buckets and the shared dynamic rings through which queued geometry
/// and instance data reach the device. Geometry waits here for its point of the frame; a flush draws one
/// bucket in its order and empties it; a reset empties every bucket without drawing.
///
/// | bucket | pass flag           | format | ring           | records at start | immediate order          |
/// |--------|---------------------|--------|----------------|------------------|--------------------------|
/// | 0      | none, not blending  | 4      | immediate      | 0                | insertion, by sort value |
/// | 1      | "$decal"            | 6      | wide-vertex    | 32               | insertion, by sort value |
/// | 2      | "$unlit"            | 4      | immediate      | 32               | insertion, by sort value |
/// | 3      | none, blending      | 4      | immediate      | 1024             | far to near, by value    |
/// | 4      | "$gui"              | 4      | immediate      | 128              | insertion, one sweep     |
/// | 5      | "$temp"             | 4      | immediate      | 32               | insertion, by sort value |
/// | 6      | "$land"             | 6      | wide-vertex    | 32               | insertion, by sort value |
///
/// Materials are drawn from the highest pass sort value down, immediate runs from the lowest up. The rings
/// are made on the first flush (and again on a new device); they grow when a bucket outgrows them.
/// What the queue needs of neighbours not reached through the pass interface (the camera, the global
/// constant buffer, the frame's instance arrays) goes through `RenderQueueHooks`. Render thread only.
///
/// The queue also owns the frame's background services: making it initialises the streaming texture cache,
/// starts the texture loader and then the background job queue, and sets the frame's hook that completes
/// finished jobs; destroying it stops them in the reverse order. It is made on first use (at the latest when
/// the first render context makes its texture manager), never by a static initialiser, and lives until the
/// process ends, across device restarts, map reloads and the library's detach and attach.

#include "HAL/d3d11/AsyncJobQueue.h"
#include "core/Matrix4.h"
#include "frame/DrawBucket.h"
#include "frame/DynamicRing.h"
#include "frame/InstanceRecord.h"

#include <array>
#include <memory>
#include <vector>

namespace dornel::platform::gpu {
class InputLayout;
class Device;
}  // namespace dornel::platform::gpu

namespace corelib {

class Context;

/// Calls into parts built beside the queue; a null entry is skipped.
struct RenderQueueHooks {
    /// The current camera's view matrix about its virtual origin and its projection.
    void (*cameraMatrices)(Matrix4_<float>& virtualView, Matrix4_<float>& projection) = nullptr;
    /// Refreshes the constant buffer "cbGlobal" before queued materials draw.
    void (*refreshGlobalConstants)() = nullptr;
    /// Empties the frame's instance-record and instance-matrix arrays.
    void (*clearInstanceArrays)() = nullptr;
};
RenderQueueHooks& renderQueueHooks();

class RenderQueue {
public:
    static constexpr uint32_t kLargeInstanceRingBytes = 2097152;
    static constexpr uint32_t kSmallInstanceRingBytes = 32768;
    static constexpr uint32_t kImmediateRingBytes = 2621440;
    static constexpr uint32_t kWideRingBytes = 524288;
    static constexpr uint32_t kIndexRingBytes = 196608;

    RenderQueue();
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    /// The background job queue, running from the render queue's making to its end.
    TAsyncJobQueue& jobs() { return m_jobs; }

    /// Vertex bytes of the ten standard formats (10: none).
    static uint32_t VertexSize(int format);

    /// Makes every ring and sets up the buckets; false when a buffer cannot be made.
    bool CreateDynamicBuffers();
    /// Whether the rings exist on the current device.
    bool buffersReady() const;
    /// Gives every ring back (device release).
    void ReleaseDynamicBuffers();
    /// Makes the declaration of a standard format current (formats 0, 1, 4, 6, 7, 8 and 9 are known here).
    void SelectVertexFormat(int format);

    /// Appends a record with next = -1 and, when previous is not negative, links the previous record to it.
    /// The new record's index.
    int32_t AddInstance(const InstanceRecord& record, int32_t previous);
    /// Appends a matrix to the frame's instance matrices; its index.
    uint32_t AddInstanceMatrix(const Matrix4_<float>& matrix);
    /// Record i, or null outside the array.
    const InstanceRecord* instance(int32_t i) const;
    const std::vector<InstanceRecord>& instances() const { return m_instances; }
    const std::vector<Matrix4_<float>>& instanceMatrices() const { return m_instanceMatrices; }
    /// Empties both frame arrays (their capacity stays).
    void ClearInstances();

    DrawBucket& bucket(int index) { return m_buckets[static_cast<size_t>(index)]; }
    DynamicRing& largeInstanceRing() { return m_largeInstances; }
    DynamicRing& smallInstanceRing() { return m_smallInstances; }
    DynamicRing& immediateRing() { return m_immediate; }
    DynamicRing& indexRing() { return m_index; }

    /// The bucket that received the current immediate batch.
    int currentBatchBucket = 0;

private:
    TAsyncJobQueue m_jobs;
    std::array<DrawBucket, kDrawBucketCount> m_buckets;
    DynamicRing m_largeInstances;
    DynamicRing m_smallInstances;
    DynamicRing m_immediate;
    DynamicRing m_wide;
    DynamicRing m_index;
    std::vector<InstanceRecord> m_instances;
    std::vector<Matrix4_<float>> m_instanceMatrices;
    std::weak_ptr<dornel::platform::gpu::Device> m_layoutDevice;
    std::array<std::shared_ptr<dornel::platform::gpu::InputLayout>, kAnyVertexFormat> m_layouts;
};

/// The one queue, made on the first call.
RenderQueue& GetRenderQueue();

/// Draws and empties bucket b (0 to 6; another number is an internal error). The context is not used.
void FlushDrawBucket(Context* context, int b);
/// Empties all seven buckets and the frame's instance arrays without drawing.
void ResetDrawBuckets();
/// Drops a material that goes away from every bucket, with the geometry queued for it. Nothing when the
/// queue does not exist (not made yet, or already gone at exit).
void ForgetQueuedMaterial(const QueuedMaterial* material);

/// The four vertices of format 4 that `DrawImmediateQuad` draws; the caller fills them.
struct QuadVertexBlock {
    static constexpr uint32_t kVertexBytes = 32;
    uint8_t bytes[4 * kVertexBytes];
};
extern QuadVertexBlock g_quadVertexBlock;
/// Draws the quad of `g_quadVertexBlock` as the six indices given, with the shader already bound, through
/// the immediate and index rings; clears the temporary shader parameters afterwards.
void DrawImmediateQuad(const uint32_t indices[6]);

}  // namespace corelib
