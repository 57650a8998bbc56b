#pragma once
/// The vertices and indices of the near clouds when they are drawn as triangle lists: every part is a fan
/// of four triangles around its centre (5 vertices, 12 indices). Parts are cut into batches of at most 4095
/// vertices so that 16-bit indices, counted from the batch's first vertex, suffice; the first batch may be
/// closed earlier at a limit set before filling. Storage is made once (37500 vertices, 90000 indices) and
/// grows when a frame needs more. Failed allocations throw the holder's texts.
///
/// Render thread only.

#include "context/Context.h"
#include "weather/clouds/CloudSprites.h"

#include <cstdint>
#include <vector>

namespace CloudsMan {

class CTriangleListHolder : public CSpriteHolder {
public:
    static constexpr int kVertexReserve = 37500;
    static constexpr int kIndexReserve = 90000;
    static constexpr int kBatchVertices = 4095;
    static constexpr int kMaxTriangles = 8192;
    static constexpr int kPartVertices = 5;
    static constexpr int kPartIndices = 12;

    struct Batch {
        int vertexStart = 0;
        int indexStart = 0;
        float boundsMin[3] = {0, 0, 0};
        float boundsMax[3] = {0, 0, 0};
    };

    CTriangleListHolder();

    /// Empties it (storage stays).
    void reset();
    /// The first batch closes after that many vertices (0: no limit).
    void setFirstBatchLimit(int vertices);
    /// The first-batch limit for a number of visible parts: 5 per part, modulo 4095 above 4095.
    static int firstBatchLimitFor(int parts);
    /// Appends a part: its centre first, then its four corners.
    void appendPart(const corelib::ImmediateVertex corners[kPartVertices]);

    // As the cloud parts' sprites reach it; positions are in view space, the origin is the field's.
    float originX() const override { return 0; }
    float originY() const override { return 0; }
    void appendSprite(const SCloudVertex vertices[kPartVertices]) override;
    void growBounds(const float p[3]) override;

    int vertexCount() const { return static_cast<int>(m_vertices.size()); }
    int indexCount() const { return static_cast<int>(m_indices.size()); }
    int batchCount() const { return static_cast<int>(m_batches.size()); }
    const Batch& batch(int i) const { return m_batches[i]; }
    const corelib::ImmediateVertex* vertices() const { return m_vertices.data(); }
    const uint16_t* indices() const { return m_indices.data(); }
    /// Vertices and indices of batch i: [start, end).
    int batchVertexEnd(int i) const;
    int batchIndexEnd(int i) const;
    const float* boundsMin() const { return m_min; }
    const float* boundsMax() const { return m_max; }

private:
    void beginBatch();

    std::vector<corelib::ImmediateVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<Batch> m_batches;
    int m_firstLimit = 0;
    float m_min[3];
    float m_max[3];
};

}  // namespace CloudsMan
