#pragma once
/// Drawing of the mesh chunks that wait on their materials: when a material's bucket is flushed, each pending
/// chunk is drawn once for every instance of its chain, either instanced (the chain's matrices gathered and
/// streamed through the instance rings, in batches of at most 32,768) or one indexed draw per instance with
/// the object's matrices and values set as shader parameters. The shadow pass is render-pass mode bit 1.
///
/// Format mismatches are fatal: "Invalid VB format", "Mismatch VD to VS", "Mismatch VB to VD". Render
/// thread only; the gathered-matrix scratch keeps its capacity across frames.

#include <cstdint>

namespace corelib {

class DrawPass;
class MeshMaterial_t;
struct MeshChunkDraw;

/// Instances of one batch; batches above kSmallBatch go through the large ring.
constexpr uint32_t kInstanceBatch = 32768;
constexpr uint32_t kSmallBatch = 512;
constexpr uint32_t kInstanceBytes = 64;

/// Draws one pending chunk for the current pass, with the instance chain that starts at head (-1: none).
void DrawQueuedObject(DrawPass* pass, MeshChunkDraw* chunk, int32_t head);
/// Instanced draws of count instances (64 bytes each) of the chunk, with the declaration format (10: the
/// chunk's own format, none for format 8).
void DrawInstances(uint32_t count, const void* data, MeshChunkDraw* chunk, int format);

/// The per-instance variation value (0 to 1) of an object whose translation plus the camera's virtual
/// offset is (tx, ty): a hash of its 8-unit cell.
float InstanceVariation(float tx, float ty);

/// How the drawing reads a material's pending object: `describe` fills the chunk record from it (false
/// skips the object), `drawn` runs once it was drawn, when its own instances are done. Without `describe`
/// a pending object is a `MeshChunkDraw` itself, whose own instance count is then set to 0.
struct QueuedChunkResolver {
    bool (*describe)(void* object, MeshChunkDraw& out) = nullptr;
    void (*drawn)(void* object) = nullptr;
};
QueuedChunkResolver& queuedChunkResolver();

/// Makes the queued drawing the materials' pending-object draw (`MeshMaterial_t::drawObjectHook`).
void InstallQueuedMeshDrawing();

/// Draws of the current frame, for the statistics: instanced draws, their instances, and how many went
/// through the large ring.
struct QueuedDrawCounters {
    uint32_t instancedDraws = 0;
    uint32_t instances = 0;
    uint32_t largeRingDraws = 0;
    uint32_t singleDraws = 0;
};
QueuedDrawCounters& queuedDrawCounters();

}  // namespace corelib
