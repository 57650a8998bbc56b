/*
 * Gathers cloud parts as indexed triangles and splits them into batches that 16-bit indices can
 * address. A sprite is converted to drawing vertices and passed to appendPart, which opens a batch
 * if needed, makes room, then writes vertices, bounds and indices. A batch records only where it
 * starts; its end is the start of the next one or the current total. A first-batch limit must be
 * set after reset, which clears it, and before the first part.
 */
#include "weather/facade/TriangleListHolder.h"

#include <algorithm>
#include <limits>
#include <new>

namespace CloudsMan {

namespace {

constexpr float kEmptyMin = std::numeric_limits<float>::max();
constexpr float kEmptyMax = -std::numeric_limits<float>::max();
// Vertex 0 is the centre shared by all four triangles; the last triangle returns to corner 1 and
// closes the ring.
constexpr uint16_t kFan[CTriangleListHolder::kPartIndices] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};

template <class Vector>
void reserveOrThrow(Vector& v, size_t n, const char* text) {
    try {
        v.reserve(n);
    } catch (const std::bad_alloc&) {
        // What is thrown is a plain text pointer, so a handler has to catch const char* rather
        // than std::exception.
        throw text;
    }
}

}  // namespace

CTriangleListHolder::CTriangleListHolder() {
    reserveOrThrow(m_vertices, kVertexReserve, "CLOUDS:CTriangleListHolder1 Can not allocate memory");
    reserveOrThrow(m_indices, kIndexReserve, "CLOUDS:CTriangleListHolder1 Can not allocate memory");
    reserveOrThrow(m_batches, 10, "CLOUDS:CTriangleListHolder1 Can not allocate memory");
    reset();
}

void CTriangleListHolder::reset() {
    m_vertices.clear();
    m_indices.clear();
    m_batches.clear();
    m_firstLimit = 0;
    // The box starts inside out, so the first point sets both ends; while nothing has been added,
    // the minimum lies above the maximum.
    std::fill(m_min, m_min + 3, kEmptyMin);
    std::fill(m_max, m_max + 3, kEmptyMax);
}

void CTriangleListHolder::setFirstBatchLimit(int vertices) {
    m_firstLimit = std::clamp(vertices, 0, kBatchVertices);
}

int CTriangleListHolder::firstBatchLimitFor(int parts) {
    const int n = kPartVertices * parts;
    // The remainder goes first so that later batches come out full: 1000 parts need 5000 vertices,
    // giving 905 and then 4095. An exact multiple gives 0, which means no limit.
    return n > kBatchVertices ? n % kBatchVertices : n;
}

void CTriangleListHolder::beginBatch() {
    if (m_batches.size() == m_batches.capacity()) {
        reserveOrThrow(m_batches, m_batches.capacity() + 10, "CLOUDS:CTriangleListHolder4 Can not allocate memory");
    }
    Batch b;
    b.vertexStart = vertexCount();
    b.indexStart = indexCount();
    std::copy(m_min, m_min + 3, b.boundsMin);
    std::copy(m_max, m_max + 3, b.boundsMax);
    m_batches.push_back(b);
}

void CTriangleListHolder::growBounds(const float p[3]) {
    for (int i = 0; i < 3; ++i) {
        m_min[i] = std::min(m_min[i], p[i]);
        m_max[i] = std::max(m_max[i], p[i]);
    }
}

void CTriangleListHolder::appendPart(const corelib::ImmediateVertex corners[kPartVertices]) {
    if (m_batches.empty()) {
        beginBatch();
    }
    const Batch& open = m_batches.back();
    const int used = vertexCount() - open.vertexStart;
    const bool firstClosed = m_batches.size() == 1 && m_firstLimit > 0 && used + kPartVertices > m_firstLimit;
    // The test for used > 0 lets a limit below 5 still accept one part, instead of leaving an
    // empty first batch behind.
    if (used + kPartVertices > kBatchVertices || (firstClosed && used > 0)) {
        beginBatch();
    }
    if (m_vertices.size() + kPartVertices > m_vertices.capacity()) {
        reserveOrThrow(m_vertices, m_vertices.capacity() * 3 / 2 + kPartVertices,
                       "CLOUDS:CTriangleListHolder2 Can not allocate memory");
    }
    if (m_indices.size() + kPartIndices > m_indices.capacity()) {
        reserveOrThrow(m_indices, m_indices.capacity() * 3 / 2 + kPartIndices,
                       "CLOUDS:CTriangleListHolder3 Can not allocate memory");
    }
    // The last batch is looked up again because beginBatch may have added one and moved the
    // storage. The base is at most 4090, so the highest index is 4094.
    const int base = vertexCount() - m_batches.back().vertexStart;
    for (int i = 0; i < kPartVertices; ++i) {
        m_vertices.push_back(corners[i]);
        const float p[3] = {corners[i].x, corners[i].y, corners[i].z};
        growBounds(p);
    }
    for (uint16_t index : kFan) {
        m_indices.push_back(static_cast<uint16_t>(base + index));
    }
}

void CTriangleListHolder::appendSprite(const SCloudVertex vertices[kPartVertices]) {
    corelib::ImmediateVertex fan[kPartVertices] = {};
    for (int i = 0; i < kPartVertices; ++i) {
        fan[i].x = vertices[i].x;
        fan[i].y = vertices[i].y;
        fan[i].z = vertices[i].z;
        fan[i].colour = vertices[i].colour;
        fan[i].u = vertices[i].u;
        fan[i].v = vertices[i].v;
    }
    appendPart(fan);
}

int CTriangleListHolder::batchVertexEnd(int i) const {
    return i + 1 < batchCount() ? m_batches[i + 1].vertexStart : vertexCount();
}

int CTriangleListHolder::batchIndexEnd(int i) const {
    return i + 1 < batchCount() ? m_batches[i + 1].indexStart : indexCount();
}

}  // namespace CloudsMan
