#pragma once
/// Decals of one mesh object: a compact record of every decal applied (from which the decals of one chunk
/// can be grabbed and applied again elsewhere) and, for LODs 0 to 2, a buffer of the clipped decal geometry
/// kept grouped by chunk so that one matrix places a whole run of records.
///
/// A decal arrives as clipped geometry in the module-wide decal lists (`DecalScratch`): one LOD record per
/// LOD and chunk, whose triangles count from the record's first vertex. `AddDecal` merges it under these
/// limits: per record at most 3000 vertices (-101) and 6000 triangles (-102); per LOD buffer at most 20000
/// vertices (-101) and 6000 triangles (-102); on a refusal the object is left as it was. The number of
/// decal records an object keeps is the `Decals` setting (0 disables decals).
///
/// Decal materials are one process-wide list; a decal's material code indexes it (at most 255 codes).
/// Render thread only; the scratch lists make decal application non-reentrant.

#include "3d/mesh/MeshScratch.h"
#include "core/Array.h"
#include "core/Matrix4.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corelib {

class Material;
class MeshMaterial_t;

/// One applied decal: its frame (in the mesh's space, or its chunk's), half width, chunk, material, mirror.
struct DecalRecord {
    float position[3];
    float orientation[4];  ///< quaternion x, y, z, w
    float halfWidth;
    uint16_t chunk;
    uint8_t materialCode;
    uint8_t mirror;

    Matrix4_<float> Frame() const;
    void SetFrame(const Matrix4_<float>& frame);
};

/// The clipped geometry of one LOD, records in ascending chunk order.
class DecalLodBuffer {
public:
    struct Run {
        uint16_t firstRecord;
        uint16_t recordCount;
        int32_t chunk;
    };

    /// Merges n new records (indices relative to each record) into the buffer; 1, or 0 for none.
    int Append(const DecalLodRecord* records, int n, const DecalVertex* vertices, const DecalTriangle* triangles);
    /// Takes the chunk's records and geometry out.
    void RemoveChunk(int chunk);
    /// Queues the decals, each run placed by chunkMatrices[chunk] (a single mesh passes one matrix).
    void Draw(const Matrix4_<float>* chunkMatrices, int matrixCount, float mipLevel) const;

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    int TriangleCount() const { return static_cast<int>(triangles.size()); }

    std::vector<Run> runs;
    std::vector<DecalLodRecord> records;
    std::vector<DecalVertex> vertices;
    std::vector<DecalTriangle> triangles;

private:
    void BuildRuns();
};

class ObjDecals {
public:
    static constexpr int kMaxLods = 3;

    /// The merge: records of one decal for LODs 0 up, chunk matrices by chunk (null for a single mesh).
    int AddDecal(const Matrix4_<float>& frame, float halfWidth, bool mirror, const Matrix4_<float>* chunkMatrices,
                 int chunkStride, const DecalLodRecord* records, int recordCount, const DecalVertex* vertices,
                 const DecalTriangle* triangles);
    /// Appends a decal record (the last one is overwritten when the records are full at the limit).
    void AddRecord(int matCode, bool mirror, int chunk, const Matrix4_<float>& frame, float halfWidth,
                   const Matrix4_<float>* chunkMatrix);
    void RemoveChunk(int chunk);
    DecalLodBuffer* GetLod(int i) const {
        return i >= 0 && i < static_cast<int>(m_lods.size()) ? m_lods[static_cast<size_t>(i)].get() : nullptr;
    }
    int LodCount() const { return static_cast<int>(m_lods.size()); }
    int RecordsInUse() const { return m_used; }
    const DecalRecord& Record(int i) const { return m_records[i]; }
    void Clear();

private:
    bool WithinLimits(const std::vector<DecalLodRecord>& sorted, int* result) const;

    Array<DecalRecord> m_records{"A:?"};
    int m_used = 0;
    std::vector<std::unique_ptr<DecalLodBuffer>> m_lods;
};

/// The module-wide decal lists: the clipping scratch and the list of grabbed decal records.
class DecalBuffers {
public:
    DecalLists& scratch() { return DecalScratch(); }
    /// Empties the grab list, then copies every record of the chunk carried into m's space; the count.
    int getDecalsFromChunk(const ObjDecals& decals, int chunk, const Matrix4_<float>& m);
    void Reset() { DecalScratch().Clear(); }
    /// 0 when a scratch list is empty, else the merge of the scratch lists.
    int ApplyTo(ObjDecals& decals, const Matrix4_<float>& frame, float halfWidth, bool mirror,
                const Matrix4_<float>* chunkMatrices, int chunkStride);

    ArrayDynamic<DecalRecord> grabbed;
};

DecalBuffers& decalBuffers();

/// The decal materials: a material loaded relative to parent is appended; its code, or -1 beyond 255
/// (with a warning) and without a render context.
int AddDecalMaterial(const char* parentFileName, const char* materialName);
int DecalMaterialCount();
/// Refuses (an error naming it) a decal material code that no material has, while a render context exists.
void CheckDecalMaterialCode(int code);
MeshMaterial_t* DecalMaterial(int code);
/// Releases every decal material.
void ClearDecalMaterials();

/// The decal frame of a placement (Part of applying a decal to any mesh): the axis from the decal normal d,
/// the host's normal n, the placement's x axis and the half width, the placement turned onto it and rolled;
/// false when no axis can be found.
bool DecalFrame(const Matrix4_<float>& place, const float d[3], const float n[3], float halfWidth, float roll,
                Matrix4_<float>* frame);

}  // namespace corelib
