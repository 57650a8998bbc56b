/*
 * Gathers triangles, lines and sprites of one vertex format and draws them in a single flush.
 * `BeginBatch` makes room for vertices, the `Add` calls record primitives with indices relative to
 * that batch, and `EndBatch` gives back unused room. `DrawQueued` then copies all vertices into
 * the ring, orders the records, cuts them into runs of equal material, extras and kind, and issues
 * one indexed draw per run. `m_records` and `m_keys` must stay parallel, as the sort refers to
 * records by their index. The flush scratch is static and unlocked, shared by all buckets, so two
 * flushes must not overlap.
 */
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
// Only sizes the reservation in `Setup`; a sprite uses five vertices, and the vector grows when
// needed.
constexpr int kVerticesPerRecord = 3;

/// Scratch shared by every flush: the depth order's items, the groups' hashed index and the sort values'
/// radix buffer. Sized to the largest flush so far.
struct FlushScratch {
    std::vector<uint64_t> items;
    std::vector<uint64_t> itemScratch;
    /// Open addressing over the groups: a slot holds the flush's generation above its group + 1; a slot of
    /// an earlier generation is empty, so that a flush clears nothing.
    std::vector<uint64_t> groupSlots = std::vector<uint64_t>(kFirstGroupSlots);
    // Raised before the first lookup, so the zeroed slots of a new table already count as empty.
    uint32_t generation = 0;
    std::vector<uint32_t> sortScratch;

    // Must be a power of two, because slots are picked with the mask size - 1; doubling keeps it
    // one.
    static constexpr size_t kFirstGroupSlots = 64;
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

/// Indices a record gives: a triangle three, a line two, a sprite its fan of four triangles.
constexpr uint32_t kIndicesOfKind[] = {3, 2, 12};
constexpr uint32_t kSpriteIndices = 12;

// Aligned pointers end in zero bits, and multiplying by an odd number keeps them zero; the shift
// drops these low bits, which would otherwise crowd the entries into few slots.
size_t groupHash(const QueuedMaterial* material, const PersonalParams* extra, bool lines) {
    const auto a = reinterpret_cast<uintptr_t>(material), b = reinterpret_cast<uintptr_t>(extra);
    return size_t((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (lines ? 0x165667B19E3779F9ull : 0)) >> 7;
}

// The vertices are already in view space: vertex to view is the identity, and vertex to virtual is
// the inverse of the view matrix. Without a camera hook all three are identities.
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
    // The pass is marked only when a parameter took a value.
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

// A vertex size of 0 leaves the bucket inactive: `BeginBatch` then returns null and `DrawQueued`
// discards what there is. `records` is an estimate, not a limit.
void DrawBucket::Setup(int vertexFormat, uint32_t vertexSize, DynamicRing* ring, uint32_t records) {
    m_vertexFormat = vertexFormat;
    m_vertexSize = vertexSize;
    m_ring = ring;
    m_records.reserve(records);
    m_keys.reserve(records);
    m_vertices.reserve(size_t(records) * kVerticesPerRecord * vertexSize);
    ClearImmediate();
}

// Null means that nothing was opened and the previous batch's material and base are still set, so
// the caller must not add records then. The returned pointer holds only until the next
// `BeginBatch`, whose growth may move the vertices.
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
        // Reserving twice the need keeps a series of small batches from reallocating each time.
        m_vertices.reserve(need * 2);
    }
    m_vertices.resize(need);
    m_material = material;
    m_extra = extra;
    // Counted in vertices, not bytes. The division is exact because the buffer holds whole
    // vertices only.
    m_batchBase = static_cast<uint32_t>(first / m_vertexSize);
    const uint32_t value = pass->sortValue();
    // Each sort value is listed once, as `DrawQueued` makes one sweep per entry. The flag lets
    // `EndBatch` take the entry back.
    m_batchAddedSortValue = std::find(m_sortValues.begin(), m_sortValues.end(), value) == m_sortValues.end();
    if (m_batchAddedSortValue) {
        m_sortValues.push_back(value);
    }
    return m_vertices.data() + first;
}

// Keeps the first `vertexCount` vertices of the batch: of 100 asked for and 60 written, the last
// 40 are cut off and the next batch starts there.
void DrawBucket::EndBatch(uint32_t vertexCount) {
    const size_t first = size_t(m_batchBase) * m_vertexSize;
    const size_t need = first + size_t(vertexCount) * m_vertexSize;
    if (need > m_vertices.size()) {
        INTERNAL_ERROR("EndBatch: %u vertices kept of a batch of %u", vertexCount,
                       static_cast<uint32_t>((m_vertices.size() - first) / m_vertexSize));
    }
    m_vertices.resize(need);
    // An empty batch would cost a sweep that draws nothing. The value is still the last entry, so
    // `pop_back` removes the right one; a value that an earlier batch brought in stays.
    if (vertexCount == 0 && m_batchAddedSortValue) {
        m_sortValues.pop_back();
        m_batchAddedSortValue = false;
    }
}

// Relies on each vertex starting with its position as three floats.
const float* DrawBucket::position(uint32_t vertex) const {
    return reinterpret_cast<const float*>(m_vertices.data() + size_t(vertex) * m_vertexSize);
}

// The key is the squared distance from the view origin to the nearest corner: for (0,0,3), (0,4,3)
// and (0,0,5) the squares are 9, 25 and 25, so the key is 9. Squares sort like the distances
// themselves. The corners are read now, so they must be written before this call.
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
    // Summed in 64 bits, so that a huge index cannot wrap round and pass the check.
    const uint64_t last = uint64_t(m_batchBase) + firstVertex + 1;
    if (last >= vertexCount()) {
        INTERNAL_ERROR("AddLine: vertex %llu of a bucket of %u vertices", static_cast<unsigned long long>(last),
                       vertexCount());
    }
    m_records.push_back({m_material, m_extra, {DrawRecord::kLineMarker, m_batchBase + firstVertex, 0}});
    // Depth order runs from far to near, so key 0 puts lines after all records with a positive
    // key.
    m_keys.push_back(0.0f);
}

// The sprite is five vertices in a row, the centre and then its four corners. `depthKey` is
// compared with the triangles' keys, so it has to be a squared distance too.
void DrawBucket::AddSprite(float depthKey, uint32_t firstVertex) {
    const uint64_t centre = uint64_t(m_batchBase) + firstVertex;
    if ((centre + kSpriteVertices) * m_vertexSize > m_vertices.size()) {
        INTERNAL_ERROR("AddSprite: vertex %llu of a bucket of %u vertices",
                       static_cast<unsigned long long>(centre + kSpriteVertices - 1), vertexCount());
    }
    m_records.push_back({m_material, m_extra, {DrawRecord::kSpriteMarker, static_cast<uint32_t>(centre), 0}});
    m_keys.push_back(depthKey);
}

// Clearing keeps the vectors' capacity, so the next fill of similar size does not allocate.
// Materials in `m_queued` are not touched.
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
        // With the flag left set, the pass would still count as listed after the list is emptied.
        if (DrawPass* pass = material->currentPass()) {
            pass->inList = false;
        }
        material->clearPending();
    }
    m_queued.clear();
    ClearImmediate();
}

// Removes the material's records before a flush can follow their pointers, moving keys along with
// records. The vertices stay because other records index into them, and a sort value left without
// records only costs an empty sweep.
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
        // Records added to the open batch after this carry a null material, which `DrawRun` skips.
        m_material = nullptr;
    }
}

uint32_t DrawBucket::groupOf(const DrawRecord& record) {
    FlushScratch& s = scratch();
    const bool lines = record.isLine();
    const uint64_t generation = uint64_t(s.generation) << 32;
    size_t mask = s.groupSlots.size() - 1;
    size_t at = groupHash(record.material, record.extra, lines) & mask;
    // Probes until a slot of another generation, which is free. One is sure to turn up, as the
    // table is never left more than half full. The low half of a slot is the group index plus 1.
    for (; (s.groupSlots[at] & ~0xFFFFFFFFull) == generation; at = (at + 1) & mask) {
        const Group& g = m_groups[uint32_t(s.groupSlots[at]) - 1];
        if (g.material == record.material && g.extra == record.extra && g.lines == lines) {
            return uint32_t(s.groupSlots[at]) - 1;
        }
    }
    // The group index shares one 32-bit word with the record's kind, so it has to stay below the
    // kind's bits.
    if (m_groups.size() >= (1u << Drawn::kKindShift) - 1) {
        INTERNAL_ERROR("DrawBucket: more than %u materials and extras in one flush", (1u << Drawn::kKindShift) - 2);
    }
    m_groups.push_back({record.material, record.extra, lines});
    s.groupSlots[at] = generation | m_groups.size();
    // With 64 slots the 33rd group brings the growth to 128. Group indices do not change, so
    // records tagged earlier remain right.
    if (m_groups.size() * 2 > s.groupSlots.size()) {
        // Half full: twice as many slots, this flush's groups placed again.
        s.groupSlots.assign(s.groupSlots.size() * 2, 0);
        mask = s.groupSlots.size() - 1;
        for (uint32_t g = 0; g < m_groups.size(); ++g) {
            size_t slot = groupHash(m_groups[g].material, m_groups[g].extra, m_groups[g].lines) & mask;
            while ((s.groupSlots[slot] & ~0xFFFFFFFFull) == generation) {
                slot = (slot + 1) & mask;
            }
            s.groupSlots[slot] = generation | (g + 1);
        }
    }
    return static_cast<uint32_t>(m_groups.size() - 1);
}

void DrawBucket::tagRecords(Drawn* out) {
    FlushScratch& s = scratch();
    if (++s.generation == 0) {  // after 2^32 flushes the slots' generations could come round: forget them
        std::fill(s.groupSlots.begin(), s.groupSlots.end(), 0);
        s.generation = 1;
    }
    m_groups.clear();
    uint32_t group = 0;
    for (size_t i = 0; i < m_records.size(); ++i) {
        const DrawRecord& r = m_records[i];
        // A record like the one before it reuses that group, and the table is searched only where
        // something changes.
        if (i == 0 || r.material != m_records[i - 1].material || r.extra != m_records[i - 1].extra ||
            r.isLine() != m_records[i - 1].isLine()) {
            group = groupOf(r);
        }
        const Drawn::Kind kind = r.isSprite() ? Drawn::kSprite : r.isLine() ? Drawn::kLine : Drawn::kTriangle;
        // A triangle keeps its record index, since its three vertices are looked up later; a line
        // or sprite needs only its first vertex.
        out[i] = {kind == Drawn::kTriangle ? static_cast<uint32_t>(i) : r.v[1], kind << Drawn::kKindShift | group};
    }
}

void DrawBucket::orderRecords(bool depthSort) {
    const size_t n = m_records.size();
    // The array may be longer than n after a larger flush, so readers go by the record count and
    // not by its size.
    Drawn* drawn = atLeast(m_drawn, n);
    if (!depthSort) {
        tagRecords(drawn);
        return;
    }
    // Records are taken from the end of the ascending order: far to near, and among equal keys the later first.
    FlushScratch& s = scratch();
    Drawn* tagged = atLeast(m_tagged, n);
    // Tagged in the order of submission, where neighbours can share a group lookup, and only then
    // rearranged.
    tagRecords(tagged);
    const KeyBitsOrder order(m_keys, {atLeast(s.items, n), n}, {atLeast(s.itemScratch, n), n});
    // Keys 4, 1, 9 rise as 1, 4, 9 and are stored from the back, so the draw order is 9, 4, 1.
    order.place([&](size_t place, uint32_t record) { drawn[n - 1 - place] = tagged[record]; });
}

// The collected geometry is dropped on every path, also when the ring has no room; nothing is
// carried over to a later flush.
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
    // Indices stay relative to the bucket and the draw call adds this base. At offset 6400 with
    // vertices of 32 bytes the base is 200, and index 3 reads vertex 203. The offset has to be a
    // multiple of the vertex size.
    const auto baseVertex = static_cast<int32_t>(m_ring->offset() / m_vertexSize);
    m_ring->Advance();
    orderRecords(depthSort);
    cutRuns();
    // One sweep over all runs per distinct sort value. Depth order then holds within a sort value,
    // not across them.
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

// Joins only neighbours, because drawing order must be kept: groups A, A, B, A give three runs.
// Two triangles and a sprite of one group make a single run of 3 + 3 + 12 = 18 indices.
void DrawBucket::cutRuns() {
    const Drawn* drawn = m_drawn.data();
    const size_t n = m_records.size();
    m_runs.clear();
    size_t start = 0;
    while (start < n) {
        const uint32_t group = drawn[start].group();
        uint32_t indices = kIndicesOfKind[drawn[start].kind()];
        size_t end = start + 1;
        while (end < n && end - start < kMaxRunRecords && drawn[end].group() == group) {
            indices += kIndicesOfKind[drawn[end].kind()];
            ++end;
        }
        m_runs.push_back({start, end - start, indices, group});
        start = end;
    }
}

// The runs are cut once and reused by each sweep; `DrawRun` skips those whose pass does not match
// the filter.
void DrawBucket::sweep(uint32_t filter, int32_t baseVertex, DynamicRing& indexRing) {
    m_filter = filter;
    for (const Run& run : m_runs) {
        DrawRun(run, baseVertex, indexRing);
    }
}

// Writes exactly `run.indices` entries, the amount `DrawRun` allocated.
void DrawBucket::expandIndices(const Run& run, uint32_t* out) const {
    const Drawn* const end = m_drawn.data() + run.start + run.count;
    for (const Drawn* drawn = m_drawn.data() + run.start; drawn != end; ++drawn) {
        const uint32_t c = drawn->first;
        switch (drawn->kind()) {
            case Drawn::kSprite: {
                // The fan's last triangle closes on the first corner: centre 10 gives 10 11 12, 10
                // 12 13, 10 13 14, 10 14 11.
                const uint32_t fan[kSpriteIndices] = {c, c + 1, c + 2, c, c + 2, c + 3, c, c + 3, c + 4, c, c + 4, c + 1};
                out = std::copy(fan, fan + kSpriteIndices, out);
                break;
            }
            case Drawn::kLine:
                out[0] = c, out[1] = c + 1;
                out += 2;
                break;
            default: {
                const uint32_t* v = m_records[c].v;
                out[0] = v[0], out[1] = v[1], out[2] = v[2];
                out += 3;
                break;
            }
        }
    }
}

void DrawBucket::DrawRun(const Run& run, int32_t baseVertex, DynamicRing& indexRing) {
    QueuedMaterial* const material = m_groups[run.group].material;
    const PersonalParams* const extra = m_groups[run.group].extra;
    // The pass is fetched at drawing time. A null material, left by `Forget`, or one without a
    // pass draws nothing.
    DrawPass* pass = material ? material->currentPass() : nullptr;
    if (!pass || (m_filter != kNoFilter && pass->sortValue() != m_filter)) {
        return;
    }
    // Such a pass would leave no mark on the target, so its state changes are spared.
    if (!pass->writesDepthOrColour()) {
        return;
    }
    pass->activate();
    RenderQueue& queue = GetRenderQueue();
    queue.SelectVertexFormat(m_vertexFormat);
    // The vertices cannot feed a pass that expects another format, so the run is dropped.
    if (pass->vertexFormat() != kAnyVertexFormat && pass->vertexFormat() != m_vertexFormat) {
        return;
    }
    gpu::Context& immediate = d3d11context.immediate();
    immediate.setVertexBuffer(0, m_ring->buffer(), m_vertexSize, 0);
    setTransformParams(*pass);
    // A run holds lines only or no line: it is cut where the kind changes.
    const bool lines = m_groups[run.group].lines;
    const uint32_t indexCount = run.indices;
    void* memory = indexRing.Alloc(indexCount * sizeof(uint32_t));
    if (!memory) {
        // Leaving early needs the same clean-up as the normal end, or temporary values would reach
        // the next run.
        ShaderParamRegistry::ClearLevel(ShaderParamRegistry::kTemporaryLevel);
        return;
    }
    expandIndices(run, static_cast<uint32_t*>(memory));
    indexRing.Unlock();
    // Counted in indices of four bytes: offset 4096 is index 1024.
    const uint32_t startIndex = indexRing.offset() / sizeof(uint32_t);
    indexRing.Advance();
    material->bindParams(*pass, kMaterialMipBias);
    // Applied after the material's own parameters and before the commit, so that one commit covers
    // both.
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
