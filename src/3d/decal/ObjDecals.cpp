/*
 * Keeps decals attached to the chunks of an object and draws them. A decal is held in two forms:
 * placement records per chunk, and mesh pieces in one buffer per detail level. AddDecal takes new
 * geometry through sorting and limit checks into the level buffers, which stay ordered by chunk so
 * that Draw can apply one chunk matrix to a run of records. Removing a chunk has to clear both
 * stores. Material codes are indices into one shared list, so a material must be added before
 * geometry that names it is drawn.
 */
#include "3d/decal/ObjDecals.h"

#include "3d/mesh/MeshSettings.h"
#include "context/Context.h"
#include "core/Error.h"
#include "core/Quat4.h"
#include "frame/RenderQueue.h"
#include "render/MatPainter.h"
#include "render/Materials.h"
#include "render/MeshMaterial.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace corelib {

namespace {

constexpr int kMaxRecordVertices = DecalLists::kMaxRecordVertices;
constexpr int kMaxRecordTriangles = 6000;
constexpr int kMaxBufferVertices = DecalLists::kMaxVertices;
constexpr int kMaxBufferTriangles = DecalLists::kMaxTriangles;
constexpr int kTooManyVertices = DecalLists::kTooManyVertices;
constexpr int kTooManyTriangles = DecalLists::kTooManyTriangles;
constexpr int kRecordGrowth = 11;
constexpr int kMaxDecalMaterials = 255;
// Matches the vertex as Draw fills it: position, normal, u and v, two unused values, axisZ and
// axisY make 16 floats of 4 bytes.
constexpr uint32_t kDecalVertexBytes = 64;
constexpr float kDegrees = 0.017453292f;
constexpr int kMaxChunks = 510;

// The level is the low byte of the field, so a value of 0x0102 means level 2.
int lodOf(const DecalLodRecord& r) {
    return r.lod & 0xFF;
}

/// Never destroyed: the library's exit step clears it after the static destructors of the objects made since
/// its start have run.
std::vector<std::unique_ptr<Material>>& decalMaterials() {
    static auto* list = new std::vector<std::unique_ptr<Material>>();
    return *list;
}

// Matrices hold their axes in rows, with the translation in elements 12 to 14. transformVector
// leaves the translation out, as directions must turn with the chunk but not move with it.
void transformPoint(const Matrix4_<float>& m, const float in[3], float out[3]) {
    for (int k = 0; k < 3; ++k) {
        out[k] = in[0] * m.m[k] + in[1] * m.m[4 + k] + in[2] * m.m[8 + k] + m.m[12 + k];
    }
}

void transformVector(const Matrix4_<float>& m, const float in[3], float out[3]) {
    for (int k = 0; k < 3; ++k) {
        out[k] = in[0] * m.m[k] + in[1] * m.m[4 + k] + in[2] * m.m[8 + k];
    }
}

// The result applies first and then second. AddRecord uses this order to take a frame into a
// chunk's space and getDecalsFromChunk to bring it out again, so swapping the operands would break
// both.
Matrix4_<float> then(const Matrix4_<float>& first, const Matrix4_<float>& second) {
    Matrix4_<float> out;
    out.mulOrthonormalized(second, first);
    return out;
}

Matrix4_<float> rigidInverse(const Matrix4_<float>& m) {
    Matrix4_<float> out;
    out.invertOrthonormalized(m);
    return out;
}

float length(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

/// v turned by angle about the unit axis k (Rodrigues).
void turn(float v[3], const float k[3], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const float cross[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    for (int i = 0; i < 3; ++i) {
        v[i] = v[i] * c + cross[i] * s + k[i] * dot * (1.0f - c);
    }
}

/// Every axis row of m turned by angle about the unit axis k.
void turnRows(Matrix4_<float>& m, const float k[3], float angle) {
    for (int row = 0; row < 3; ++row) {
        turn(&m.m[4 * row], k, angle);
    }
}

/// The axis rows of m turned by the rotation that takes the unit vector from onto the unit vector to.
void turnOnto(Matrix4_<float>& m, const float from[3], const float to[3]) {
    float axis[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                     from[0] * to[1] - from[1] * to[0]};
    // For unit vectors this length is the sine of the angle between them and the dot product its
    // cosine. Near zero or half a turn the sine vanishes and the axis has no usable direction,
    // hence the separate cases.
    const float s = length(axis);
    const float c = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
    constexpr float kParallel = 1e-6f;
    if (s < kParallel) {
        if (c > 0.0f) {
            return;
        }
        // Opposite: half a turn about any axis across from.
        const float helper[3] = {std::fabs(from[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(from[0]) < 0.9f ? 0.0f : 1.0f,
                                 0.0f};
        // The helper is the X or Y axis, whichever is not close to from, so this product has a
        // length to divide by. For from = (1,0,0) it is Y, the axis comes out as (0,0,1), and half
        // a turn about it gives (-1,0,0).
        axis[0] = from[1] * helper[2] - from[2] * helper[1];
        axis[1] = from[2] * helper[0] - from[0] * helper[2];
        axis[2] = from[0] * helper[1] - from[1] * helper[0];
        const float n = length(axis);
        for (float& a : axis) {
            a /= n;
        }
        turnRows(m, axis, static_cast<float>(M_PI));
        return;
    }
    for (float& a : axis) {
        a /= s;
    }
    turnRows(m, axis, std::atan2(s, c));
}

bool normalised(float v[3]) {
    const float n = length(v);
    // Written so that a NaN length fails as well as zero; v is left unchanged then, and DecalFrame
    // goes on to its next choice.
    if (!(n > 0.0f)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        v[i] /= n;
    }
    return true;
}

}  // namespace

// --- records ------------------------------------------------------------------------------------------------

Matrix4_<float> DecalRecord::Frame() const {
    Quat4_<float> q;
    q.set(orientation[0], orientation[1], orientation[2], orientation[3]);
    Matrix4_<float> m;
    q.get(m);
    m.m[12] = position[0];
    m.m[13] = position[1];
    m.m[14] = position[2];
    return m;
}

// Only rotation and position survive: a quaternion has no room for scale or shear, so Frame can
// give back the same matrix only if this one was rigid.
void DecalRecord::SetFrame(const Matrix4_<float>& frame) {
    Quat4_<float> q;
    q.setFromMatrix(frame);
    orientation[0] = q.x;
    orientation[1] = q.y;
    orientation[2] = q.z;
    orientation[3] = q.w;
    position[0] = frame.m[12];
    position[1] = frame.m[13];
    position[2] = frame.m[14];
}

// --- LOD buffers --------------------------------------------------------------------------------------------

int DecalLodBuffer::Append(const DecalLodRecord* add, int n, const DecalVertex* newVertices,
                           const DecalTriangle* newTriangles) {
    if (n <= 0) {
        return 0;
    }
    // Keyed by chunk, so the merge meets the new records in chunk order and expects one per chunk.
    // The stored records have to be in chunk order already for the merge below to work.
    std::map<int, const DecalLodRecord*> incoming;
    for (int i = 0; i < n; ++i) {
        incoming[add[i].chunk] = &add[i];
    }
    std::vector<DecalLodRecord> outRecords;
    std::vector<DecalVertex> outVertices;
    std::vector<DecalTriangle> outTriangles;
    outRecords.reserve(records.size() + incoming.size());
    auto copyRecord = [&](const DecalLodRecord& r) {
        // Records ahead of this one may have grown or been inserted, so its start positions are
        // recomputed. Its triangles are copied unchanged because their indices count from the
        // record's own first vertex.
        DecalLodRecord moved = r;
        moved.firstVertex = static_cast<uint16_t>(outVertices.size());
        moved.firstTriangle = static_cast<uint16_t>(outTriangles.size());
        outVertices.insert(outVertices.end(), vertices.begin() + r.firstVertex,
                           vertices.begin() + r.firstVertex + r.vertexCount);
        outTriangles.insert(outTriangles.end(), triangles.begin() + r.firstTriangle,
                            triangles.begin() + r.firstTriangle + r.triangleCount);
        outRecords.push_back(moved);
    };
    auto appendGeometry = [&](DecalLodRecord& target, const DecalLodRecord& from) {
        // Taken before vertexCount changes: with 8 vertices already in the record, a new triangle
        // 0, 1, 2 becomes 8, 9, 10. The target has to be the last record written, as the geometry
        // goes to the end of the output arrays and must stay contiguous with it.
        const uint16_t offset = target.vertexCount;
        outVertices.insert(outVertices.end(), newVertices + from.firstVertex,
                           newVertices + from.firstVertex + from.vertexCount);
        for (int t = 0; t < from.triangleCount; ++t) {
            DecalTriangle tri = newTriangles[from.firstTriangle + t];
            for (uint16_t& i : tri.i) {
                i = static_cast<uint16_t>(i + offset);
            }
            outTriangles.push_back(tri);
        }
        target.vertexCount = static_cast<uint16_t>(target.vertexCount + from.vertexCount);
        target.triangleCount = static_cast<uint16_t>(target.triangleCount + from.triangleCount);
    };
    size_t next = 0;
    auto flushIncoming = [&](int chunk, bool hasOld) {
        auto it = incoming.find(chunk);
        if (it == incoming.end()) {
            return;
        }
        const DecalLodRecord& from = *it->second;
        DecalLodRecord* last = hasOld ? &outRecords.back() : nullptr;
        // add[0] speaks for the whole batch because AddDecal checks that it has one material. Only
        // the chunk's last record can grow: if it holds 5990 triangles and 20 arrive, 6010 passes
        // the limit of 6000 and another record is started for the same chunk.
        if (last && last->materialCode == add[0].materialCode &&
            last->vertexCount + from.vertexCount <= kMaxRecordVertices &&
            last->triangleCount + from.triangleCount <= kMaxRecordTriangles) {
            appendGeometry(*last, from);
        } else {
            DecalLodRecord fresh = from;
            // appendGeometry adds the counts itself and takes vertexCount as the index offset, so
            // a fresh record has to start from zero.
            fresh.vertexCount = 0;
            fresh.triangleCount = 0;
            fresh.firstVertex = static_cast<uint16_t>(outVertices.size());
            fresh.firstTriangle = static_cast<uint16_t>(outTriangles.size());
            outRecords.push_back(fresh);
            appendGeometry(outRecords.back(), from);
        }
        incoming.erase(it);
    };
    while (next < records.size() || !incoming.empty()) {
        // INT32_MAX stands for a side that has run out. With stored chunks 1, 1, 4 and new chunks
        // 3, 4, both records of 1 are copied, 3 is inserted alone, then 4 is copied and the new
        // piece is joined to it or placed right after.
        const int oldChunk = next < records.size() ? records[next].chunk : INT32_MAX;
        const int newChunk = incoming.empty() ? INT32_MAX : incoming.begin()->first;
        if (newChunk < oldChunk) {
            flushIncoming(newChunk, false);
            continue;
        }
        while (next < records.size() && records[next].chunk == oldChunk) {
            copyRecord(records[next++]);
        }
        flushIncoming(oldChunk, true);
    }
    // The old arrays are read up to this point, so they are replaced only now; the runs hold
    // record positions and have to be rebuilt afterwards.
    records.swap(outRecords);
    vertices.swap(outVertices);
    triangles.swap(outTriangles);
    BuildRuns();
    return 1;
}

void DecalLodBuffer::RemoveChunk(int chunk) {
    bool present = false;
    for (const Run& run : runs) {
        present = present || run.chunk == chunk;
    }
    if (!present) {
        return;
    }
    std::vector<DecalLodRecord> keptRecords;
    std::vector<DecalVertex> keptVertices;
    std::vector<DecalTriangle> keptTriangles;
    for (const DecalLodRecord& r : records) {
        if (r.chunk == chunk) {
            continue;
        }
        DecalLodRecord moved = r;
        moved.firstVertex = static_cast<uint16_t>(keptVertices.size());
        moved.firstTriangle = static_cast<uint16_t>(keptTriangles.size());
        keptVertices.insert(keptVertices.end(), vertices.begin() + r.firstVertex,
                            vertices.begin() + r.firstVertex + r.vertexCount);
        keptTriangles.insert(keptTriangles.end(), triangles.begin() + r.firstTriangle,
                             triangles.begin() + r.firstTriangle + r.triangleCount);
        keptRecords.push_back(moved);
    }
    records.swap(keptRecords);
    vertices.swap(keptVertices);
    triangles.swap(keptTriangles);
    BuildRuns();
}

void DecalLodBuffer::BuildRuns() {
    runs.clear();
    for (size_t i = 0; i < records.size(); ++i) {
        // Only neighbouring records are joined, so chunk order is what gives a chunk a single run.
        // Chunks 2, 2, 5 give a run of two records from 0 and a run of one from 2.
        if (runs.empty() || runs.back().chunk != records[i].chunk) {
            runs.push_back({static_cast<uint16_t>(i), 0, records[i].chunk});
        }
        ++runs.back().recordCount;
    }
}

void DecalLodBuffer::Draw(const Matrix4_<float>* chunkMatrices, int matrixCount, float mipLevel) const {
    RenderQueue& queue = GetRenderQueue();
    for (const Run& run : runs) {
        if (!chunkMatrices || run.chunk >= matrixCount) {
            continue;
        }
        const Matrix4_<float>& m = chunkMatrices[run.chunk];
        for (int k = 0; k < run.recordCount; ++k) {
            const DecalLodRecord& r = records[static_cast<size_t>(run.firstRecord + k)];
            if (r.materialCode >= DecalMaterialCount()) {
                CoreERROR("Wrong dec matcode: %i", r.materialCode);
            }
            MeshMaterial_t* material = DecalMaterial(r.materialCode);
            MatPainterPass* pass = material ? material->GetCurrentPass() : nullptr;
            if (!pass) {
                continue;
            }
            const int bucketIndex = pass->GetDrawBucket();
            DrawBucket& bucket = queue.bucket(bucketIndex);
            // The batch memory is written as DecalVertex further down, so a bucket set to another
            // vertex size would receive the wrong layout; size 0 is let through.
            if (bucket.vertexSize() != 0 && bucket.vertexSize() != kDecalVertexBytes) {
                WARNING("Decal material %i draws in bucket %i, whose vertices are not 64 bytes", r.materialCode,
                        bucketIndex);
                continue;
            }
            material->params.RequestMipLevels(mipLevel);
            queue.currentBatchBucket = bucketIndex;
            // A material placed in an atlas draws with the atlas, its coordinates mapped into it.
            float atlasScale[2] = {1.0f, 1.0f}, atlasOffset[2] = {0.0f, 0.0f};
            QueuedMaterial* substitute = material->Queued()->atlasOf(atlasScale, atlasOffset);
            QueuedMaterial* drawn = substitute ? substitute : material->Queued();
            auto* out = static_cast<DecalVertex*>(bucket.BeginBatch(drawn, nullptr, r.vertexCount));
            if (!out) {
                continue;
            }
            for (int v = 0; v < r.vertexCount; ++v) {
                const DecalVertex& in = vertices[static_cast<size_t>(r.firstVertex + v)];
                DecalVertex& o = out[v];
                transformPoint(m, in.position, o.position);
                transformVector(m, in.normal, o.normal);
                o.u = substitute ? in.u * atlasScale[0] + atlasOffset[0] : in.u;
                o.v = substitute ? in.v * atlasScale[1] + atlasOffset[1] : in.v;
                o.unused[0] = o.unused[1] = 0.0f;
                transformVector(m, in.axisZ, o.axisZ);
                transformVector(m, in.axisY, o.axisY);
            }
            for (int t = 0; t < r.triangleCount; ++t) {
                const DecalTriangle& tri = triangles[static_cast<size_t>(r.firstTriangle + t)];
                // The indices need no offset: the batch was opened for this record alone and its
                // vertices were written from 0.
                bucket.AddTriangle(tri.i[0], tri.i[1], tri.i[2]);
            }
        }
    }
}

// --- object decals ------------------------------------------------------------------------------------------

void ObjDecals::Clear() {
    m_records.Alloc(0);
    m_used = 0;
    m_lods.clear();
}

void ObjDecals::AddRecord(int matCode, bool mirror, int chunk, const Matrix4_<float>& frame, float halfWidth,
                          const Matrix4_<float>* chunkMatrix) {
    const int limit = g_meshDecals;
    int slot = m_used;
    if (m_used >= m_records.N) {
        // The array grows until the limit is near; after that the last slot is reused and the
        // newest decal replaces the one there. With 11 used of 11, a limit of 20 grows the array
        // to 22, while a limit of 12 overwrites slot 10. An empty array must grow, as N - 1 would
        // be -1.
        if (m_used < limit - 1 || m_records.N == 0) {
            Array<DecalRecord> grown("A:decapp");
            grown.Alloc(m_used + kRecordGrowth);
            for (int i = 0; i < m_used; ++i) {
                grown[i] = m_records[i];
            }
            m_records = std::move(grown);
        } else {
            slot = m_records.N - 1;
        }
    }
    DecalRecord& record = m_records[slot];
    record.materialCode = static_cast<uint8_t>(matCode);
    record.mirror = mirror ? 1 : 0;
    record.chunk = static_cast<uint16_t>(chunk);
    record.halfWidth = halfWidth;
    // Stored relative to the chunk, so the record stays valid as the chunk moves; without a matrix
    // the frame is kept as given.
    record.SetFrame(chunkMatrix ? then(frame, rigidInverse(*chunkMatrix)) : frame);
    if (slot >= m_used) {
        m_used = slot + 1;
    }
}

bool ObjDecals::WithinLimits(const std::vector<DecalLodRecord>& sorted, int* result) const {
    int vertices[kMaxLods] = {};
    int triangles[kMaxLods] = {};
    for (const DecalLodRecord& r : sorted) {
        if (r.vertexCount > kMaxRecordVertices) {
            *result = kTooManyVertices;
            return false;
        }
        if (r.triangleCount > kMaxRecordTriangles) {
            *result = kTooManyTriangles;
            return false;
        }
        vertices[lodOf(r)] += r.vertexCount;
        triangles[lodOf(r)] += r.triangleCount;
    }
    for (int lod = 0; lod < kMaxLods; ++lod) {
        const DecalLodBuffer* buffer = GetLod(lod);
        const int haveVertices = buffer ? buffer->VertexCount() : 0;
        const int haveTriangles = buffer ? buffer->TriangleCount() : 0;
        if (vertices[lod] > 0 && vertices[lod] + haveVertices > kMaxBufferVertices) {
            *result = kTooManyVertices;
            return false;
        }
        if (triangles[lod] > 0 && triangles[lod] + haveTriangles > kMaxBufferTriangles) {
            *result = kTooManyTriangles;
            return false;
        }
    }
    return true;
}

int ObjDecals::AddDecal(const Matrix4_<float>& frame, float halfWidth, bool mirror,
                        const Matrix4_<float>* chunkMatrices, int chunkStride, const DecalLodRecord* records,
                        int recordCount, const DecalVertex* vertices, const DecalTriangle* triangles) {
    if (recordCount <= 0) {
        return 0;
    }
    int maxLod = LodCount() - 1;
    for (int i = 0; i < recordCount; ++i) {
        maxLod = std::max(maxLod, lodOf(records[i]));
    }
    if (maxLod >= kMaxLods) {
        INTERNAL_ERROR("Decal max lod is %i", maxLod);
    }
    while (LodCount() <= maxLod) {
        m_lods.push_back(std::make_unique<DecalLodBuffer>());
    }
    const int savedUsed = m_used;
    const int matCode = records[0].materialCode;
    bool seen[kMaxChunks] = {};
    for (int i = 0; i < recordCount; ++i) {
        const DecalLodRecord& r = records[i];
        if (r.materialCode != matCode) {
            INTERNAL_ERROR("Decal matcode mismatch");
        }
        // A chunk may occur once for each detail level, but its placement does not depend on the
        // level, so only the first occurrence makes a record.
        if (r.chunk < kMaxChunks && !seen[r.chunk]) {
            seen[r.chunk] = true;
            // chunkStride counts matrices, not bytes: with a stride of 2, chunk 3 uses matrix 6.
            AddRecord(matCode, mirror, r.chunk, frame, halfWidth,
                      chunkMatrices ? chunkMatrices + r.chunk * chunkStride : nullptr);
        }
    }
    std::vector<DecalLodRecord> sorted(records, records + recordCount);
    // Append takes one level at a time, so the records of a level have to be neighbours. Sorting
    // moves only the records; their start positions still point into the caller's vertex and
    // triangle arrays.
    std::stable_sort(sorted.begin(), sorted.end(), [](const DecalLodRecord& a, const DecalLodRecord& b) {
        return lodOf(a) != lodOf(b) ? lodOf(a) < lodOf(b) : a.chunk < b.chunk;
    });
    // Levels have to start at 0 and leave no gap: 0, 0, 1, 2 passes, while in 0, 2 the second
    // record meets expected = 1 and raises the error.
    int expected = 0;
    for (const DecalLodRecord& r : sorted) {
        if (lodOf(r) == expected) {
            ++expected;
        } else if (lodOf(r) != expected - 1) {
            INTERNAL_ERROR("Decal LODs");
        }
    }
    int refusal = 0;
    // Checked for all levels before the first Append, so a refusal leaves the stored geometry as
    // it was; putting m_used back drops the placement records added past it.
    if (!WithinLimits(sorted, &refusal)) {
        m_used = savedUsed;
        return refusal;
    }
    size_t first = 0;
    while (first < sorted.size()) {
        size_t end = first;
        while (end < sorted.size() && lodOf(sorted[end]) == lodOf(sorted[first])) {
            ++end;
        }
        if (!m_lods[static_cast<size_t>(lodOf(sorted[first]))]->Append(&sorted[first], static_cast<int>(end - first),
                                                                          vertices, triangles)) {
            INTERNAL_ERROR("Decal unexpected nothing added %s", "(m0)");
        }
        first = end;
    }
    return 1;
}

void ObjDecals::RemoveChunk(int chunk) {
    int i = 0;
    while (i < m_used) {
        // The last record fills the gap and i stays, because the moved record may belong to the
        // same chunk. Removing 3 from chunks 3, 5, 3 tests slot 0 three times and leaves 5; the
        // order of records is not kept.
        if (m_records[i].chunk == chunk) {
            m_records[i] = m_records[m_used - 1];
            --m_used;
        } else {
            ++i;
        }
    }
    for (auto& lod : m_lods) {
        lod->RemoveChunk(chunk);
    }
}

// --- the module-wide lists ----------------------------------------------------------------------------------

DecalBuffers& decalBuffers() {
    static DecalBuffers buffers;
    return buffers;
}

// grabbed is refilled by each call, so its contents last only until the next one. Records are
// copied before m takes their frames out of chunk space, and the object keeps its own as they
// were.
int DecalBuffers::getDecalsFromChunk(const ObjDecals& decals, int chunk, const Matrix4_<float>& m) {
    grabbed.clear();
    for (int i = 0; i < decals.RecordsInUse(); ++i) {
        const DecalRecord& r = decals.Record(i);
        if (r.chunk != chunk) {
            continue;
        }
        DecalRecord copy = r;
        copy.SetFrame(then(r.Frame(), m));
        grabbed.push_back(copy);
    }
    return static_cast<int>(grabbed.size());
}

int DecalBuffers::ApplyTo(ObjDecals& decals, const Matrix4_<float>& frame, float halfWidth, bool mirror,
                          const Matrix4_<float>* chunkMatrices, int chunkStride) {
    DecalLists& lists = DecalScratch();
    if (lists.records.size() == 0 || lists.vertices.size() == 0 || lists.triangles.size() == 0) {
        return 0;
    }
    return decals.AddDecal(frame, halfWidth, mirror, chunkMatrices, chunkStride, lists.records.data(),
                           static_cast<int>(lists.records.size()), lists.vertices.data(), lists.triangles.data());
}

// --- decal materials ----------------------------------------------------------------------------------------

int AddDecalMaterial(const char* parentFileName, const char* materialName) {
    if (!useRender()) {
        return -1;
    }
    std::vector<std::unique_ptr<Material>>& list = decalMaterials();
    if (static_cast<int>(list.size()) >= kMaxDecalMaterials) {
        WARNING("*** Too many decal mats");
        return -1;
    }
    auto material = std::make_unique<Material>();
    material->_Load_(parentFileName, materialName);
    list.push_back(std::move(material));
    // The code is the position in the list. Entries are only appended until ClearDecalMaterials
    // empties it, so a code keeps its meaning up to that point.
    return static_cast<int>(list.size()) - 1;
}

void CheckDecalMaterialCode(int code) {
    // Without a render context nothing draws and no decal material exists; the geometry is kept all the same.
    if (useRender() && (code < 0 || code >= DecalMaterialCount())) {
        CoreERROR("Wrong dec matcode: %i", code);
    }
}

int DecalMaterialCount() {
    return static_cast<int>(decalMaterials().size());
}

MeshMaterial_t* DecalMaterial(int code) {
    std::vector<std::unique_ptr<Material>>& list = decalMaterials();
    return code >= 0 && code < static_cast<int>(list.size()) ? list[static_cast<size_t>(code)]->Get() : nullptr;
}

void ClearDecalMaterials() {
    decalMaterials().clear();
}

// --- the decal frame ----------------------------------------------------------------------------------------

bool DecalFrame(const Matrix4_<float>& place, const float d[3], const float n[3], float halfWidth, float roll,
                Matrix4_<float>* frame) {
    const float x[3] = {place.m[0], place.m[1], place.m[2]};
    const float h2 = halfWidth * halfWidth;
    // Blends d with the normal n and the present X axis, the last two weighted by the squared half
    // width, so a wider decal leans more towards n. A half width of 2 gives n a weight of 4 and
    // takes away 2 of x.
    float a[3] = {d[0] + h2 * n[0] - 0.5f * h2 * x[0], d[1] + h2 * n[1] - 0.5f * h2 * x[1],
                  d[2] + h2 * n[2] - 0.5f * h2 * x[2]};
    // The three terms can cancel out; n - x and then n alone are tried in turn, and only if n too
    // has no length does the method fail, with frame untouched.
    if (!normalised(a)) {
        a[0] = n[0] - x[0];
        a[1] = n[1] - x[1];
        a[2] = n[2] - x[2];
        if (!normalised(a)) {
            a[0] = n[0];
            a[1] = n[1];
            a[2] = n[2];
            if (!normalised(a)) {
                return false;
            }
        }
    }
    // The frame's X axis is to point against the blended direction, so a is reversed before it
    // becomes the target of the turn.
    for (float& v : a) {
        v = -v;
    }
    Matrix4_<float> f = place;
    float unitX[3] = {x[0], x[1], x[2]};
    if (normalised(unitX)) {
        turnOnto(f, unitX, a);
    }
    if (roll != 0.0f) {
        // The roll is in degrees and goes about a, where X already points after the turn above, so
        // it moves only the other two axes.
        turnRows(f, a, roll * kDegrees);
    }
    f.m[3] = f.m[7] = f.m[11] = 0.0f;
    f.m[15] = 1.0f;
    *frame = f;
    return true;
}

}  // namespace corelib
