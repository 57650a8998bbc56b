// The frame joined to the HDR object, the shadows and the meshes' draw entries, drawn as queued chunks.
#include "engine/FrameJoin.h"

#include "3d/mesh/LODMesh.h"
#include "HAL/d3d11/VertexBuffer.h"
#include "frame/FrameSeams.h"
#include "frame/InstanceRecord.h"
#include "frame/MeshChunkDraw.h"
#include "frame/QueuedMeshDraw.h"
#include "frame/RenderQueue.h"
#include "render/MeshMaterial.h"

namespace dornel::engine {

namespace {

using corelib::LODMesh;
using corelib::MeshChunkDraw;

constexpr int kStaticFormat = 6;
constexpr int kSkinnedFormat = 7;
constexpr int kIndexBytes32 = 4;

// Fills the chunk from an entry passed as an untyped pointer; the cast is unchecked, so the queue
// must hold LODMesh entries. Returns false with `out` untouched when the entry or its owner is
// null, or when a buffer is absent, of another class or without a device buffer.
bool describeEntry(void* object, MeshChunkDraw& out) {
    auto* entry = static_cast<LODMesh::Entry*>(object);
    LODMesh* lod = entry ? entry->owner : nullptr;
    auto* vertices = lod ? dynamic_cast<corelib::TVertexBuffer_D3D11*>(lod->GetVertexBuffer()) : nullptr;
    auto* indices = lod ? dynamic_cast<corelib::TIndexBuffer_D3D11*>(lod->GetIndexBuffer()) : nullptr;
    if (!vertices || !indices || !vertices->deviceBuffer() || !indices->deviceBuffer()) {
        return false;
    }
    out.vertexBuffer = vertices->deviceBuffer();
    out.skinned = lod->boneFlag != 0;
    out.vertexFormat = out.skinned ? kSkinnedFormat : kStaticFormat;
    out.indexBuffer = indices->deviceBuffer();
    out.index32 = lod->IndexBytes() == kIndexBytes32;
    out.vertexCount = static_cast<uint32_t>(entry->vertexCount);
    out.triangleCount = static_cast<uint32_t>(entry->faceCount);
    // With firstVertex 100, a stored index of 5 reaches vertex 105 of the shared buffer.
    out.baseVertex = entry->firstVertex;  // the entry's indices count from its first vertex
    out.startIndex = static_cast<uint32_t>(entry->firstIndex);
    out.ownInstanceCount = entry->boxInstances.size();
    // Only a borrowed pointer: the chunk must be drawn before the entry's box instances change or
    // entryDrawn() clears them.
    out.ownInstanceData = entry->boxInstances.data();
    return true;
}

// Empties the box instances once they are drawn, so the next description of this entry counts only
// those added since.
void entryDrawn(void* object) {
    if (auto* entry = static_cast<LODMesh::Entry*>(object)) {
        entry->boxInstances.clear();
    }
}

void queueInstance(corelib::MeshMaterial_t* material, void* entry, const corelib::MeshInstanceRecord& record) {
    corelib::InstanceRecord queued;
    queued.params = record.personal;
    // A negative index or count becomes 0; a bare cast would turn -1 into 4294967295 and send the
    // draw far outside the matrices.
    queued.firstMatrix = record.instanceIndex < 0 ? 0u : static_cast<uint32_t>(record.instanceIndex);
    queued.matrixCount = record.instanceCount < 0 ? 0u : static_cast<uint32_t>(record.instanceCount);
    queued.scale = nullptr;  // the meshes apply their scale in the matrices
    material->QueueInstance(entry, queued);
}

}  // namespace

// Only overwrites the shared hook and resolver tables with the same functions, so order among
// these assignments does not matter, but they must be in place before meshes queue instances or
// the queue is flushed.
void InstallFrameJoin() {
    corelib::InstallFrameSeams();
    corelib::MeshDrawHooks& hooks = corelib::meshDrawHooks();
    hooks.appendInstanceMatrix = [](const corelib::Matrix4_<float>& m) {
        return static_cast<int>(corelib::GetRenderQueue().AddInstanceMatrix(m));
    };
    hooks.instanceMatrixCount = [] { return static_cast<int>(corelib::GetRenderQueue().instanceMatrices().size()); };
    hooks.queueInstance = queueInstance;
    corelib::QueuedChunkResolver& resolver = corelib::queuedChunkResolver();
    resolver.describe = describeEntry;
    resolver.drawn = entryDrawn;
}

}  // namespace dornel::engine
