// Queued mesh chunks drawn instanced or one instance at a time.
#include "frame/QueuedMeshDraw.h"

#include "context/D3D11context.h"
#include "core/Error.h"
#include "core/FastMath.h"
#include "core/Matrix4.h"
#include "core/Quat4.h"
#include "frame/DrawPass.h"
#include "frame/MeshChunkDraw.h"
#include "frame/RenderPassMode.h"
#include "frame/RenderQueue.h"
#include "platform/gpu/Context.h"
#include "render/Camera.h"
#include "render/MeshMaterial.h"
#include "render/PersonalParams.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamTypes.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace corelib {

namespace gpu = dornel::platform::gpu;

namespace {

// Draws the mesh chunks queued on a material, entered through the hook that
// InstallQueuedMeshDrawing sets. Each pending object is turned into a MeshChunkDraw, then the
// current pass decides the path: either the matrices of its instance chain are gathered and
// streamed in batches, or each record gets its own parameters and indexed draw. Both paths read
// records and matrices from the render queue, so these must stay in place until the flush ends.
// Parameters have to be committed after they are set and before the draw. The static scratch, id
// cache and counters are unlocked and belong to one thread.
constexpr int kFormatBump = 6;
constexpr int kFormatSkinned = 7;
constexpr int kFormatInstancedPNT = 8;
constexpr int kFormatInstancedBump = 9;
constexpr int kBoneFloats = 8;
/// Bones one skinned draw holds: the stock skin program's "skinBoneArray" has two float4 a bone for 256
/// bones, every number a vertex's byte can name.
constexpr int kMaxBones = 256;
// Upper limit for the matrices a rigid record uploads to boneInfoArray; a record with 40 matrices
// sends its first 32.
constexpr int kMaxBoneMatrices = 32;

/// Registry ids of the parameters set here, looked up once the built-ins exist.
struct ParamIds {
    int uvOffset2 = -1, scale = -1, boneInfo = -1, skinBones = -1, vert2view = -1, vert2virt = -1, vert2proj = -1;
    int count = -1;
};

const ParamIds& params() {
    static ParamIds ids;
    // The registry's size serves as the cache key: when parameters are added, all ids are looked
    // up again, so one that was absent earlier can be found. The initial -1 forces the first
    // lookup.
    if (ids.count != ShaderParamRegistry::GetCount()) {
        ids.count = ShaderParamRegistry::GetCount();
        ids.uvOffset2 = ShaderParamRegistry::FindByName("uv_offset2", SPT_FLOAT2);
        ids.scale = ShaderParamRegistry::FindByName("scale", SPT_FLOAT3);
        ids.boneInfo = ShaderParamRegistry::FindByName("boneInfoArray", SPT_FLOAT4X4);
        ids.skinBones = ShaderParamRegistry::FindByName("skinBoneArray", SPT_FLOAT4);
        ids.vert2view = ShaderParamRegistry::FindByName("tm_vert2view", SPT_FLOAT4X4);
        ids.vert2virt = ShaderParamRegistry::FindByName("tm_vert2virt", SPT_FLOAT4X4);
        ids.vert2proj = ShaderParamRegistry::FindByName("tm_vert2proj", SPT_FLOAT4X4);
    }
    return ids;
}

// Negative ids are ignored, so callers need not check whether a lookup succeeded.
void setIfUsed(int id, const void* value, unsigned count) {
    if (id >= 0) {
        ShaderParamRegistry::SetValueIfUsed(id, value, count);
    }
}

// Scratch shared by gatherChain, which appends to it, and drawInstancedChunk, which must clear it
// after drawing, or the next chunk would draw these instances too.
std::vector<Matrix4_<float>>& gathered() {
    static std::vector<Matrix4_<float>> scratch;
    return scratch;
}

/// Applies a record's per-object values; marks the pass's sets changed when one was applied.
void applyRecordParams(DrawPass& pass, const InstanceRecord& record) {
    if (record.params && record.params->Apply()) {
        pass.markParamsChanged();
    }
}

// Appends the matrices of every record in the chain to the scratch and applies each record's
// values on the way. The caller commits once after the whole walk, so the values in force at its
// end serve all gathered instances.
void gatherChain(DrawPass& pass, int32_t head) {
    const RenderQueue& queue = GetRenderQueue();
    const std::vector<Matrix4_<float>>& matrices = queue.instanceMatrices();
    std::vector<Matrix4_<float>>& out = gathered();
    // Bounds the walk by the number of queued records, so links that form a loop cannot keep it
    // running forever.
    int32_t guard = static_cast<int32_t>(queue.instances().size());
    for (const InstanceRecord* r = queue.instance(head); r && guard-- >= 0; r = queue.instance(r->next)) {
        applyRecordParams(pass, *r);
        // The sum is made in 64 bits because two 32-bit values could wrap and pass the range test.
        // A run reaching past the array adds no matrices.
        const uint64_t end = static_cast<uint64_t>(r->firstMatrix) + r->matrixCount;
        if (end <= matrices.size()) {
            out.insert(out.end(), matrices.begin() + r->firstMatrix, matrices.begin() + static_cast<long>(end));
        }
    }
}

void drawInstancedChunk(DrawPass& pass, MeshChunkDraw& chunk, int32_t head) {
    if (chunk.vertexFormat != kFormatBump && chunk.vertexFormat != kFormatInstancedPNT) {
        CoreERROR("Invalid VB format");
    }
    // The shadow technique uses the position, normal and texture coordinate declaration, other
    // passes the full static vertex one. The pass's shader must accept the same declaration unless
    // it takes any format.
    const int declaration = UseShadowTechnique() ? kFormatInstancedPNT : kFormatInstancedBump;
    if (pass.vertexFormat() != kAnyVertexFormat && pass.vertexFormat() != declaration) {
        CoreERROR("Mismatch VD to VS");
    }
    gatherChain(pass, head);
    pass.commitParams();
    std::vector<Matrix4_<float>>& matrices = gathered();
    if (!matrices.empty()) {
        DrawInstances(static_cast<uint32_t>(matrices.size()), matrices.data(), &chunk, declaration);
        matrices.clear();
    }
    // Instances carried by the chunk are drawn separately after the chain's, straight from their
    // own memory and with the parameters already committed.
    if (chunk.ownInstanceCount != 0) {
        DrawInstances(chunk.ownInstanceCount, chunk.ownInstanceData, &chunk, declaration);
    }
}

/// A matrix's translation in floats 0 to 2 and its rotation as a unit quaternion in floats 4 to 7.
void boneEntry(const Matrix4_<float>& m, float out[kBoneFloats]) {
    out[0] = m.m[12];
    out[1] = m.m[13];
    out[2] = m.m[14];
    // Padding that makes the translation fill a whole float4, so that the quaternion starts on the
    // second one.
    out[3] = 0.0f;
    Quat4_<float> q;
    q.setFromMatrix(m);
    out[4] = q.x;
    out[5] = q.y;
    out[6] = q.z;
    out[7] = q.w;
}

void warnTooManyBonesOnce(uint32_t count) {
    static bool warned = false;
    if (!warned) {
        warned = true;
        WARNING("Skin: a skinned draw holds %d bones; a skin of %u bones draws with its first %d", kMaxBones, count,
                kMaxBones);
    }
}

void setSkinnedParams(const InstanceRecord& record, const Matrix4_<float>* matrices) {
    static float bones[kMaxBones * kBoneFloats];
    if (record.matrixCount > static_cast<uint32_t>(kMaxBones)) {
        warnTooManyBonesOnce(record.matrixCount);
    }
    const uint32_t n = record.matrixCount < static_cast<uint32_t>(kMaxBones) ? record.matrixCount : kMaxBones;
    for (uint32_t i = 0; i < n; ++i) {
        boneEntry(matrices[i], bones + i * kBoneFloats);
    }
    if (n) {
        // The count is in float4 units, two a bone: 3 bones upload 6 values, and bone 2 starts at
        // float 16.
        setIfUsed(params().skinBones, bones, n * 2);
    }
}

// Sets the matrices of an unskinned object. The first matrix of the run is taken as its world
// matrix, and the view, projection and variation values are all derived from it.
void setRigidParams(const InstanceRecord& record, const Matrix4_<float>* matrices) {
    const ParamIds& ids = params();
    if (record.matrixCount == 0) {
        return;
    }
    const uint32_t n = record.matrixCount < static_cast<uint32_t>(kMaxBoneMatrices) ? record.matrixCount : kMaxBoneMatrices;
    setIfUsed(ids.boneInfo, matrices, n);
    const Matrix4_<float>& world = matrices[0];
    setIfUsed(ids.vert2virt, &world, 1);
    Matrix4_<float> view;
    view.mulOrthonormalized(Cam.GetMatrix(), world);
    setIfUsed(ids.vert2view, &view, 1);
    Matrix4_<float> proj;
    // In the shadow pass the context's projection transform is applied directly to the world
    // matrix, bypassing the camera. Otherwise the camera's projection is applied to the view
    // matrix computed above.
    if (UseShadowTechnique() && context) {
        Matrix4_<float> cascade;
        context->GetTransform(HALTS_PROJECTION, cascade.m);
        proj.mul(cascade, world);
    } else {
        proj.mul(Cam.GetProjection(), view);
    }
    setIfUsed(ids.vert2proj, &proj, 1);
    // Adding the camera's virtual offset ties the hash to the sum of both, so the value holds when
    // translation and offset shift by opposite amounts.
    const float variation[2] = {InstanceVariation(world.m[12] + Cam.VirtOffsetX(), world.m[13] + Cam.VirtOffsetY()),
                                0.0f};
    setIfUsed(ids.uvOffset2, variation, 1);
}

void drawOneInstance(DrawPass& pass, MeshChunkDraw& chunk, const InstanceRecord& record, int declaration) {
    gpu::Context& immediate = d3d11context.immediate();
    immediate.setVertexBuffer(0, chunk.vertexBuffer, RenderQueue::VertexSize(declaration), 0);
    static const float kUnitScale[3] = {1.0f, 1.0f, 1.0f};
    // Written for every instance, with ones when the record has no scale, so that a previous
    // instance's factors are not reused.
    setIfUsed(params().scale, record.scale ? record.scale : kUnitScale, 1);
    const std::vector<Matrix4_<float>>& matrices = GetRenderQueue().instanceMatrices();
    const uint64_t end = static_cast<uint64_t>(record.firstMatrix) + record.matrixCount;
    if (record.matrixCount && end <= matrices.size()) {
        const Matrix4_<float>* first = matrices.data() + record.firstMatrix;
        if (chunk.skinned) {
            setSkinnedParams(record, first);
        } else {
            setRigidParams(record, first);
        }
    }
    // The object's own values go in after the matrices and before the commit, which has to see
    // both.
    applyRecordParams(pass, record);
    pass.commitParams();
    immediate.setIndexBuffer(chunk.indexBuffer, chunk.index32);
    immediate.drawIndexed(chunk.triangleCount * 3, chunk.startIndex, chunk.baseVertex);
    ++queuedDrawCounters().singleDraws;
    // Empties the temporary level after the draw, so values set there do not carry over to the
    // next instance.
    ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kTemporaryLevel);
}

void drawEachInstance(DrawPass& pass, MeshChunkDraw& chunk, int32_t head) {
    const int declaration = chunk.skinned ? kFormatSkinned : kFormatBump;
    if (chunk.vertexFormat != kFormatInstancedPNT && chunk.vertexFormat != declaration) {
        CoreERROR("Mismatch VB to VD");
    }
    if (pass.vertexFormat() != kAnyVertexFormat && pass.vertexFormat() != declaration) {
        CoreERROR("Mismatch VD to VS");
    }
    GetRenderQueue().SelectVertexFormat(declaration);
    const RenderQueue& queue = GetRenderQueue();
    int32_t guard = static_cast<int32_t>(queue.instances().size());
    for (const InstanceRecord* r = queue.instance(head); r && guard-- >= 0; r = queue.instance(r->next)) {
        drawOneInstance(pass, chunk, *r, declaration);
    }
}

// Hook target for one pending object. Despite its name, firstIndex is the head of the instance
// chain, not a position in the index buffer. Without a current pass the object is left untouched,
// and its own instances are not reset.
void drawPendingObject(MeshMaterial_t* material, void* object, int firstIndex) {
    DrawPass* pass = material ? material->Queued()->currentPass() : nullptr;
    if (!pass || !object) {
        return;
    }
    const QueuedChunkResolver& resolver = queuedChunkResolver();
    if (!resolver.describe) {
        auto* chunk = static_cast<MeshChunkDraw*>(object);
        DrawQueuedObject(pass, chunk, firstIndex);
        // Zeroed after drawing so that the next flush does not draw the same own instances again.
        chunk->ownInstanceCount = 0;
        return;
    }
    MeshChunkDraw chunk;
    if (resolver.describe(object, chunk)) {
        DrawQueuedObject(pass, &chunk, firstIndex);
    }
    // Runs even when describe returned false, so an object that was skipped is still told that
    // this flush is done with it.
    if (resolver.drawn) {
        resolver.drawn(object);
    }
}

}  // namespace

QueuedChunkResolver& queuedChunkResolver() {
    static QueuedChunkResolver resolver;
    return resolver;
}

QueuedDrawCounters& queuedDrawCounters() {
    static QueuedDrawCounters counters;
    return counters;
}

void DrawQueuedObject(DrawPass* pass, MeshChunkDraw* chunk, int32_t head) {
    if (!pass || !chunk) {
        return;
    }
    if (pass->usesInstancing()) {
        drawInstancedChunk(*pass, *chunk, head);
    } else {
        drawEachInstance(*pass, *chunk, head);
    }
}

void DrawInstances(uint32_t count, const void* data, MeshChunkDraw* chunk, int format) {
    if (!chunk || !data || count == 0) {
        return;
    }
    // Given kAnyVertexFormat, the chunk's own format is selected, except for format 8, where the
    // declaration already in force is kept.
    int declaration = format;
    if (declaration == kAnyVertexFormat) {
        declaration = chunk->vertexFormat == kFormatInstancedPNT ? kAnyVertexFormat : chunk->vertexFormat;
    }
    RenderQueue& queue = GetRenderQueue();
    if (declaration != kAnyVertexFormat) {
        queue.SelectVertexFormat(declaration);
    }
    gpu::Context& immediate = d3d11context.immediate();
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t done = 0; done < count;) {
        // The stride comes from the chunk's format, not the declaration: a format 6 chunk drawn
        // with declaration 8 still steps 64 bytes a vertex.
        immediate.setVertexBuffer(0, chunk->vertexBuffer, RenderQueue::VertexSize(chunk->vertexFormat), 0);
        // For example, 70,000 instances become batches of 32,768, 32,768 and 4,464, all through
        // the large ring. A batch of exactly 512 still uses the small ring, and 513 is the first
        // to use the large one.
        const uint32_t batch = count - done < kInstanceBatch ? count - done : kInstanceBatch;
        const bool large = batch > kSmallBatch;
        DynamicRing& ring = large ? queue.largeInstanceRing() : queue.smallInstanceRing();
        const uint32_t size = batch * kInstanceBytes;
        void* memory = large ? ring.Alloc(size) : ring.AllocAtStart(size);
        // A failed allocation ends the call: batches already issued stay drawn and counted, and
        // the rest are dropped.
        if (!memory) {
            return;
        }
        // The offset is widened before multiplying, since the instance number times 64 can exceed
        // 32 bits.
        std::memcpy(memory, bytes + static_cast<size_t>(done) * kInstanceBytes, size);
        ring.BindAndAdvance(1, kInstanceBytes);
        immediate.setIndexBuffer(chunk->indexBuffer, chunk->index32);
        immediate.drawIndexedInstanced(chunk->triangleCount * 3, batch, chunk->startIndex, chunk->baseVertex);
        QueuedDrawCounters& counters = queuedDrawCounters();
        ++counters.instancedDraws;
        counters.instances += batch;
        counters.largeRingDraws += large ? 1u : 0u;
        done += batch;
    }
}

// Worked example: (100, 50) gives cells a = 12 and b = 6, so mixed is 14 * 6 + 12 = 96, its low
// six bits are 32, and the result is 32 / 63, about 0.51. Negative positions work too: (-9, 0)
// gives a = -2, and -2 & 63 is 62, about 0.98. The mask keeps the result from 0 to 1 inclusive.
float InstanceVariation(float tx, float ty) {
    constexpr int32_t kCellRange = 8192;
    constexpr int32_t kCellShift = 3;
    const int32_t a = (FloatToInt(tx) % kCellRange) >> kCellShift;
    const int32_t b = (FloatToInt(ty) % kCellRange) >> kCellShift;
    const int32_t mixed = 14 * (b + b / 31) + (a % 21);
    return static_cast<float>(mixed & 63) / 63.0f;
}

void InstallQueuedMeshDrawing() {
    MeshMaterial_t::drawObjectHook = drawPendingObject;
}

}  // namespace corelib
