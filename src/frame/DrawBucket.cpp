#include "frame/DrawBucket.h"

#include "context/D3D11context.h"
#include "context/ContextHooks.h"
#include "core/Error.h"
#include "core/Matrix4.h"
#include "frame/DynamicRing.h"
#include "frame/RadixSort.h"
#include "frame/RenderQueue.h"
#include "platform/gpu/Context.h"
#include "render/PersonalParams.h"
#include "render/RenderSettings.h"
#include "render/ShaderParamRegistry.h"
#include "render/ShaderParamTypes.h"

#include <algorithm>
#include <cstring>

namespace corelib {
namespace gpu = dornel::platform::gpu;

namespace {

constexpr int kFillModeState = 8;
constexpr unsigned kFillWireframe = 2;
constexpr unsigned kFillSolid = 3;
constexpr float kMaterialMipBias = -1.0f;
constexpr int kVerticesPerRecord = 3;

/// Scratch shared by every flush: the depth order's items and the sort values' radix buffer. Sized to the
/// largest flush so far.
struct FlushScratch {
    std::vector<uint64_t> items;
    std::vector<uint64_t> itemScratch;
    std::vector<uint32_t> sortScratch;
};

FlushScratch& scratch() {
    static FlushScratch s;
    return s;
}

/// At least n entries; the array only grows, so that a flush smaller than an earlier one clears nothing.
template <typename T>
T* atLeast(std::vector<T>& v, size_t n) {
    if (v.size() < n) {
        v.resize(n);
    }
    return v.data();
}

/// Indices a record gives: a line two, a sprite its fan of four triangles, a triangle three.
constexpr uint32_t kLineIndices = 2;
constexpr uint32_t kSpriteIndices = 12;
constexpr uint32_t kTriangleIndices = 3;

uint32_t indicesOf(const DrawRecord& r) {
    return r.isLine() ? kLineIndices : r.isSprite() ? kSpriteIndices : kTriangleIndices;
}

void setTransformParams(DrawPass& pass) {
    Matrix4_<float> view;
    Matrix4_<float> projection;
    view.setIdentity();
    projection.setIdentity();
    if (auto cameraMatrices = renderQueueHooks().cameraMatrices) {
        cameraMatrices(view, projection);
    }
    Matrix4_<float> identity;
    identity.setIdentity();
    Matrix4_<float> viewToVirtual;
    viewToVirtual.invertOrthonormalized(view);
    bool changed = false;
    const struct {
        const char* name;
        const Matrix4_<float>* value;
    } params[] = {{"tm_vert2view", &identity}, {"tm_vert2virt", &viewToVirtual}, {"tm_vert2proj", &projection}};
    for (const auto& p : params) {
        const int id = ShaderParamRegistry::FindByName(p.name, SPT_FLOAT4X4);
        if (id >= 0 && ShaderParamRegistry::SetValueIfUsed(id, p.value->m, 0)) {
            changed = true;
        }
    }
    if (changed) {
        pass.markParamsChanged();
    }
}

void applyFillMode() {
    if (context) {
        context->setRenderState(kFillModeState, renderFlagWord() & kTexWireFrameRender ? kFillWireframe : kFillSolid);
    }
}

}  // namespace

void DrawBucket::Setup(int vertexFormat, uint32_t vertexSize, DynamicRing* ring, uint32_t records) {
    m_vertexFormat = vertexFormat;
    m_vertexSize = vertexSize;
    m_ring = ring;
    m_records.reserve(records);
    m_keys.reserve(records);
    m_vertices.reserve(size_t(records) * kVerticesPerRecord * vertexSize);
    ClearImmediate();
}

void* DrawBucket::BeginBatch(QueuedMaterial* material, const PersonalParams* extra, uint32_t vertexCount) {
    if (m_vertexSize == 0 || !material) {
        return nullptr;
    }
    DrawPass* pass = material->currentPass();
    if (!pass) {
        return nullptr;
    }
    const size_t first = m_vertices.size();
    const size_t need = first + size_t(vertexCount) * m_vertexSize;
    if (need > m_vertices.capacity()) {
        m_vertices.reserve(need * 2);
    }
    m_vertices.resize(need);
    m_material = material;
    m_extra = extra;
    m_batchBase = static_cast<uint32_t>(first / m_vertexSize);
    const uint32_t value = pass->sortValue();
    m_batchAddedSortValue = std::find(m_sortValues.begin(), m_sortValues.end(), value) == m_sortValues.end();
    if (m_batchAddedSortValue) {
        m_sortValues.push_back(value);
    }
    return m_vertices.data() + first;
}

void DrawBucket::EndBatch(uint32_t vertexCount) {
    const size_t first = size_t(m_batchBase) * m_vertexSize;
    const size_t need = first + size_t(vertexCount) * m_vertexSize;
    if (need > m_vertices.size()) {
        INTERNAL_ERROR("EndBatch: %u vertices kept of a batch of %u", vertexCount,
                       static_cast<uint32_t>((m_vertices.size() - first) / m_vertexSize));
    }
    m_vertices.resize(need);
    if (vertexCount == 0 && m_batchAddedSortValue) {
        m_sortValues.pop_back();
        m_batchAddedSortValue = false;
    }
}

const float* DrawBucket::position(uint32_t vertex) const {
    return reinterpret_cast<const float*>(m_vertices.data() + size_t(vertex) * m_vertexSize);
}

void DrawBucket::AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2) {
    DrawRecord record{m_material, m_extra, {m_batchBase + i0, m_batchBase + i1, m_batchBase + i2}};
    const uint32_t count = vertexCount();
    float nearest = 0;
    bool first = true;
    for (uint32_t v : record.v) {
        if (v >= count) {
            INTERNAL_ERROR("AddTriangle: vertex %u of a bucket of %u vertices", v, count);
        }
        float p[3];
        std::memcpy(p, position(v), sizeof p);
        const float d = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        nearest = first ? d : std::min(nearest, d);
        first = false;
    }
    m_records.push_back(record);
    m_keys.push_back(nearest);
}

void DrawBucket::AddLine(uint32_t firstVertex) {
    const uint64_t last = uint64_t(m_batchBase) + firstVertex + 1;
    if (last >= vertexCount()) {
        INTERNAL_ERROR("AddLine: vertex %llu of a bucket of %u vertices", static_cast<unsigned long long>(last),
                       vertexCount());
    }
    m_records.push_back({m_material, m_extra, {DrawRecord::kLineMarker, m_batchBase + firstVertex, 0}});
    m_keys.push_back(0.0f);
}

void DrawBucket::AddSprite(float depthKey, uint32_t firstVertex) {
    const uint64_t centre = uint64_t(m_batchBase) + firstVertex;
    if ((centre + kSpriteVertices) * m_vertexSize > m_vertices.size()) {
        INTERNAL_ERROR("AddSprite: vertex %llu of a bucket of %u vertices",
                       static_cast<unsigned long long>(centre + kSpriteVertices - 1), vertexCount());
    }
    m_records.push_back({m_material, m_extra, {DrawRecord::kSpriteMarker, static_cast<uint32_t>(centre), 0}});
    m_keys.push_back(depthKey);
}

void DrawBucket::ClearImmediate() {
    m_vertices.clear();
    m_records.clear();
    m_keys.clear();
    m_batchBase = 0;
    m_batchAddedSortValue = false;
    m_sortValues.clear();
}

void DrawBucket::Reset() {
    for (QueuedMaterial* material : m_queued) {
        if (DrawPass* pass = material->currentPass()) {
            pass->inList = false;
        }
        material->clearPending();
    }
    m_queued.clear();
    ClearImmediate();
}

void DrawBucket::Forget(const QueuedMaterial* material) {
    m_queued.erase(std::remove(m_queued.begin(), m_queued.end(), material), m_queued.end());
    size_t kept = 0;
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i].material != material) {
            m_records[kept] = m_records[i];
            m_keys[kept] = m_keys[i];
            ++kept;
        }
    }
    m_records.resize(kept);
    m_keys.resize(kept);
    if (m_material == material) {
        m_material = nullptr;
    }
}

void DrawBucket::orderRecords(bool depthSort) {
    const size_t n = m_records.size();
    DrawRecord* drawn = atLeast(m_runRecords, n);
    if (!depthSort) {
        std::copy(m_records.begin(), m_records.end(), drawn);
        return;
    }
    // Records are taken from the end of the ascending order: far to near, and among equal keys the later first.
    FlushScratch& s = scratch();
    const KeyBitsOrder order(m_keys, {atLeast(s.items, n), n}, {atLeast(s.itemScratch, n), n});
    order.place([&](size_t place, uint32_t record) { drawn[n - 1 - place] = m_records[record]; });
}

void DrawBucket::DrawQueued(bool depthSort, DynamicRing& indexRing, bool byPass) {
    if (m_vertexSize == 0 || m_records.empty() || !m_ring) {
        ClearImmediate();
        return;
    }
    const auto bytes = static_cast<uint32_t>(m_vertices.size());
    void* memory = m_ring->Alloc(bytes);
    if (!memory) {
        ClearImmediate();
        return;
    }
    std::memcpy(memory, m_vertices.data(), bytes);
    m_ring->Unlock();
    const auto baseVertex = static_cast<int32_t>(m_ring->offset() / m_vertexSize);
    m_ring->Advance();
    orderRecords(depthSort);
    cutRuns();
    if (byPass) {
        FlushScratch& s = scratch();
        RadixSortKeys(m_sortValues, {atLeast(s.sortScratch, m_sortValues.size()), m_sortValues.size()});
        for (uint32_t value : m_sortValues) {
            sweep(value, baseVertex, indexRing);
        }
    } else {
        sweep(kNoFilter, baseVertex, indexRing);
    }
    m_filter = kNoFilter;
    ClearImmediate();
    applyFillMode();
}

void DrawBucket::cutRuns() {
    const DrawRecord* drawn = m_runRecords.data();
    const size_t n = m_records.size();
    m_runs.clear();
    size_t start = 0;
    while (start < n) {
        const DrawRecord& head = drawn[start];
        uint32_t indices = indicesOf(head);
        size_t end = start + 1;
        while (end < n && end - start < kMaxRunRecords && drawn[end].material == head.material &&
               drawn[end].extra == head.extra && drawn[end].isLine() == head.isLine()) {
            indices += indicesOf(drawn[end]);
            ++end;
        }
        m_runs.push_back({start, end - start, indices});
        start = end;
    }
}

void DrawBucket::sweep(uint32_t filter, int32_t baseVertex, DynamicRing& indexRing) {
    m_filter = filter;
    for (const Run& run : m_runs) {
        DrawRun(run, baseVertex, indexRing);
    }
}

void DrawBucket::expandIndices(const Run& run, uint32_t* out) const {
    const DrawRecord* drawn = m_runRecords.data();
    for (size_t i = run.start; i < run.start + run.count; ++i) {
        const DrawRecord& r = drawn[i];
        if (r.isSprite()) {
            const uint32_t c = r.v[1];
            const uint32_t fan[kSpriteIndices] = {c, c + 1, c + 2, c, c + 2, c + 3, c, c + 3, c + 4, c, c + 4, c + 1};
            out = std::copy(fan, fan + kSpriteIndices, out);
        } else if (r.isLine()) {
            *out++ = r.v[1], *out++ = r.v[1] + 1;
        } else {
            *out++ = r.v[0], *out++ = r.v[1], *out++ = r.v[2];
        }
    }
}

void DrawBucket::DrawRun(const Run& run, int32_t baseVertex, DynamicRing& indexRing) {
    QueuedMaterial* const material = m_runRecords[run.start].material;
    const PersonalParams* const extra = m_runRecords[run.start].extra;
    DrawPass* pass = material ? material->currentPass() : nullptr;
    if (!pass || (m_filter != kNoFilter && pass->sortValue() != m_filter)) {
        return;
    }
    if (!pass->writesDepthOrColour()) {
        return;
    }
    pass->activate();
    RenderQueue& queue = GetRenderQueue();
    queue.SelectVertexFormat(m_vertexFormat);
    if (pass->vertexFormat() != kAnyVertexFormat && pass->vertexFormat() != m_vertexFormat) {
        return;
    }
    gpu::Context& immediate = d3d11context.immediate();
    immediate.setVertexBuffer(0, m_ring->buffer(), m_vertexSize, 0);
    setTransformParams(*pass);
    // A run holds lines only or no line: it is cut where the kind changes.
    const bool lines = m_runRecords[run.start].isLine();
    const uint32_t indexCount = run.indices;
    void* memory = indexRing.Alloc(indexCount * sizeof(uint32_t));
    if (!memory) {
        ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kTemporaryLevel);
        return;
    }
    expandIndices(run, static_cast<uint32_t*>(memory));
    indexRing.Unlock();
    const uint32_t startIndex = indexRing.offset() / sizeof(uint32_t);
    indexRing.Advance();
    material->bindParams(*pass, kMaterialMipBias);
    if (extra && extra->Apply()) {
        pass->markParamsChanged();
    }
    pass->commitParams();
    immediate.setIndexBuffer(indexRing.buffer(), true);
    immediate.setTopology(lines ? gpu::Topology::Lines : gpu::Topology::Triangles);
    immediate.drawIndexed(indexCount, startIndex, baseVertex);
    ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kTemporaryLevel);
}

}  // namespace corelib
