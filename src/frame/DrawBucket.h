#pragma once
/// One of the seven draw buckets: the materials queued for it and its immediate geometry (triangles,
/// lines and sprites in view space, written vertex by vertex by the batching callers).
///
/// A batch starts with `BeginBatch`, which answers memory for its vertices; records then name vertices
/// relative to the batch. Every record keeps a depth key: the smallest squared length of a triangle's
/// vertices, 0 for a line, the caller's key for a sprite (a centre vertex and four corners, drawn as a fan
/// of four triangles). The arrays grow as needed and keep their capacity from frame to frame.
///
/// Drawing (`DrawQueued`) copies the vertices into the bucket's ring, orders the records (far to near by
/// key, or insertion order), sweeps them once per distinct pass sort value from the lowest (or once over
/// all), and cuts each sweep into runs of one material, one extra record and one kind of primitive, at
/// most 4,096 records each. Runs of a pass that writes neither depth nor colour are skipped. Render thread
/// only; a flush is not reentrant.

#include "frame/DrawPass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corelib {

class DynamicRing;

struct DrawRecord {
    static constexpr uint32_t kLineMarker = 0xFFFFFFFEu;    ///< -2
    static constexpr uint32_t kSpriteMarker = 0xFFFFFFFFu;  ///< -1

    QueuedMaterial* material;
    const PersonalParams* extra;
    uint32_t v[3];  ///< a triangle's vertices; a marker and the first (line) or centre (sprite) vertex

    bool isLine() const { return v[0] == kLineMarker; }
    bool isSprite() const { return v[0] == kSpriteMarker; }
};

class DrawBucket {
public:
    static constexpr uint32_t kNoFilter = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxRunRecords = 4096;
    /// A sprite's vertices: its centre and four corners.
    static constexpr uint32_t kSpriteVertices = 5;

    /// Format, vertex size and ring of the bucket, with room for `records` records and three times as many
    /// vertices; the counts are zero afterwards.
    void Setup(int vertexFormat, uint32_t vertexSize, DynamicRing* ring, uint32_t records);

    /// Memory for vertexCount vertices of a new batch, or null when the bucket has no vertex size or the
    /// material has no current pass.
    void* BeginBatch(QueuedMaterial* material, const PersonalParams* extra, uint32_t vertexCount);
    /// Keeps the first vertexCount vertices of the batch last begun and gives back the rest, as if it had
    /// been begun with that many; a batch given back whole also takes back the pass sort value it alone
    /// brought. More vertices than it has is an internal error.
    void EndBatch(uint32_t vertexCount);
    /// Each records a primitive of the current batch; a vertex past the bucket's is an internal error.
    void AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
    void AddLine(uint32_t firstVertex);
    /// A sprite whose centre is the batch's vertex firstVertex (its first by default).
    void AddSprite(float depthKey, uint32_t firstVertex = 0);

    /// Draws the records (see above) and empties the immediate geometry.
    void DrawQueued(bool depthSort, DynamicRing& indexRing, bool byPass);
    /// Empties the immediate geometry without drawing.
    void ClearImmediate();
    /// Empties the bucket without drawing: the queued materials' passes lose their in-list flag and the
    /// materials their pending objects.
    void Reset();
    /// Drops the material from the queue and every record of its geometry: it goes away before the bucket
    /// is drawn.
    void Forget(const QueuedMaterial* material);

    int vertexFormat() const { return m_vertexFormat; }
    uint32_t vertexSize() const { return m_vertexSize; }
    const std::vector<DrawRecord>& records() const { return m_records; }
    const std::vector<float>& keys() const { return m_keys; }
    const std::vector<uint8_t>& vertexBytes() const { return m_vertices; }
    uint32_t vertexCount() const { return m_vertexSize ? uint32_t(m_vertices.size() / m_vertexSize) : 0; }
    std::vector<QueuedMaterial*>& queuedMaterials() { return m_queued; }

private:
    /// The view-space position of an absolute vertex.
    const float* position(uint32_t vertex) const;
    /// A record as a flush draws it: what its indices need and the run it may join.
    struct Drawn {
        static constexpr uint32_t kKindShift = 30;
        enum Kind : uint32_t { kTriangle, kLine, kSprite };
        uint32_t first;  ///< a sprite's centre, a line's first vertex, a triangle's record
        uint32_t tag;    ///< its kind above its group: one material, one extra, lines or not
        Kind kind() const { return static_cast<Kind>(tag >> kKindShift); }
        uint32_t group() const { return tag & ((1u << kKindShift) - 1); }
    };
    /// A material, an extra and whether the primitives are lines: records of one group in a row are one run.
    struct Group {
        QueuedMaterial* material;
        const PersonalParams* extra;
        bool lines;
    };
    struct Run {
        size_t start, count;  ///< in m_drawn
        uint32_t indices;     ///< what its records expand to
        uint32_t group;
    };
    /// The records in drawing order, in m_drawn, with their groups in m_groups.
    void orderRecords(bool depthSort);
    /// The records as drawn (their groups found), in insertion order.
    void tagRecords(Drawn* out);
    /// The group of a record that does not share its predecessor's.
    uint32_t groupOf(const DrawRecord& record);
    /// The runs of the records in drawing order, the same for every sweep.
    void cutRuns();
    void sweep(uint32_t filter, int32_t baseVertex, DynamicRing& indexRing);
    void DrawRun(const Run& run, int32_t baseVertex, DynamicRing& indexRing);
    /// The run's records as indices, written to out.
    void expandIndices(const Run& run, uint32_t* out) const;

    std::vector<uint8_t> m_vertices;
    std::vector<DrawRecord> m_records;
    std::vector<float> m_keys;
    uint32_t m_batchBase = 0;
    bool m_batchAddedSortValue = false;  ///< the batch last begun brought its pass's sort value
    int m_vertexFormat = kAnyVertexFormat;
    uint32_t m_vertexSize = 0;
    DynamicRing* m_ring = nullptr;
    std::vector<uint32_t> m_sortValues;
    QueuedMaterial* m_material = nullptr;
    const PersonalParams* m_extra = nullptr;
    uint32_t m_filter = kNoFilter;
    std::vector<QueuedMaterial*> m_queued;
    std::vector<Drawn> m_drawn;   ///< the records in drawing order; only grows
    std::vector<Drawn> m_tagged;  ///< the same in insertion order, before the depth order; only grows
    std::vector<Group> m_groups;  ///< of the flush, in the order first met
    std::vector<Run> m_runs;
};

}  // namespace corelib
