#pragma once
/// What the queued mesh drawing needs of one mesh chunk (a LOD's face-group entry, or a static instance
/// array of the landscape): its geometry, its index range and the instances it carries itself this frame.
/// A chunk is hung on its material as a pending object (`MeshMaterial_t::AddPendingObject` or
/// `QueueInstance`); the material's flush draws it with `DrawQueuedObject`.
///
/// Vertex formats: 6 static mesh vertex (64 bytes), 7 skinned vertex (64 bytes), 8 position, normal and
/// texture coordinates (32 bytes), each of the last two with an instance stream: 8 over a 32-byte vertex, 9
/// over the static vertex. The instance stream is stream 1, 64 bytes an instance: the four columns of the
/// instance's matrix as TEXCOORD4 to TEXCOORD7.

#include <cstdint>
#include <memory>

namespace dornel::platform::gpu {
class Buffer;
}

namespace corelib {

struct MeshChunkDraw {
    std::shared_ptr<dornel::platform::gpu::Buffer> vertexBuffer;
    /// The vertex buffer's format (6, 7 or 8).
    int vertexFormat = 6;
    bool skinned = false;
    std::shared_ptr<dornel::platform::gpu::Buffer> indexBuffer;
    bool index32 = false;
    /// Instances the chunk carries itself this frame: 64 bytes (one matrix) each.
    uint32_t ownInstanceCount = 0;
    const void* ownInstanceData = nullptr;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    int32_t baseVertex = 0;
    uint32_t startIndex = 0;
};

}  // namespace corelib
