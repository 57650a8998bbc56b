/*
 * Serialises a species front to back into one byte string through Out, which only appends. Wider
 * numbers are split into bytes by shifting, so the byte order does not depend on the host. Lists
 * such as materials, calls and levels are preceded by a count, but the vertex and card arrays are
 * not: a reader has to work out their sizes from the vertex or card count and the flags.
 */
#include "TreeWriter.h"

#include <cstring>

namespace assetgen {
namespace {

class Out {
public:
    void u8(uint8_t v) { m_bytes.push_back(char(v)); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            u8(uint8_t(v >> (8 * i)));
        }
    }
    void f32(float v) {
        // Copying the bits keeps the exact float and avoids the undefined behaviour of reading it
        // through a uint32_t pointer.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    template <class Floats>
    void floats(const Floats& values) {
        for (float v : values) {
            f32(v);
        }
    }
    void bytes(const std::vector<uint8_t>& values) { m_bytes.append(values.begin(), values.end()); }
    void text(const std::string& s) {
        u8(uint8_t(s.size()));
        m_bytes += s.substr(0, 255);
    }
    void raw(const std::string& s) { m_bytes += s; }
    // Moves the buffer out, so this has to be the last call on the object.
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// These bits are part of the file format. Each marks an optional array as present, except kWide,
// which gives the width of the indices.
constexpr uint32_t kLodPositions = 1, kDetail = 2, kSecond = 4, kOcclusion = 8, kWind = 16, kWide = 32;
constexpr uint32_t kCardOcclusion = 1, kCardWind = 2, kCardExtras = 4;

void writeTriangles(Out& out, const TreeTriangleLevelDesc& t) {
    uint32_t flags = 0;
    flags |= t.lodPositions.empty() ? 0 : kLodPositions;
    flags |= t.detailUv.empty() ? 0 : kDetail;
    flags |= t.secondUv.empty() ? 0 : kSecond;
    flags |= t.occlusion.empty() ? 0 : kOcclusion;
    flags |= t.wind.empty() ? 0 : kWind;
    flags |= t.indices32 ? kWide : 0;
    out.u32(t.vertexCount);
    out.u32(flags);
    out.f32(t.windScalar);
    out.u32(uint32_t(t.indices.size()));
    for (uint32_t i : t.indices) {
        if (t.indices32) {
            out.u32(i);
        } else {
            // Keeps only the low 16 bits, so indices32 must be set once an index passes 65535:
            // 65536 would be written as 0.
            out.u16(uint16_t(i));
        }
    }
    out.u32(uint32_t(t.calls.size()));
    for (const TreeDrawCallDesc& c : t.calls) {
        out.u32(c.material);
        out.u32(c.first);
        out.u32(c.count);
        out.u32(c.firstVertex);
        out.u32(c.vertexCount);
    }
    // The order of these arrays is fixed by the format; an empty optional one adds no bytes, and
    // its cleared flag tells the reader so.
    out.floats(t.positions);
    out.floats(t.lodPositions);
    out.bytes(t.normals);
    out.bytes(t.tangents);
    out.floats(t.uv);
    out.floats(t.detailUv);
    out.floats(t.secondUv);
    out.bytes(t.occlusion);
    out.bytes(t.wind);
}

void writeCards(Out& out, const TreeCardLevelDesc& c) {
    uint32_t flags = 0;
    flags |= c.occlusion.empty() ? 0 : kCardOcclusion;
    flags |= c.wind.empty() ? 0 : kCardWind;
    flags |= c.extras.empty() ? 0 : kCardExtras;
    out.u32(c.cardCount);
    out.u32(flags);
    out.f32(c.windScalar);
    out.u32(uint32_t(c.calls.size()));
    // A card call carries three fields, not the five of a triangle call, as cards have no vertex
    // range.
    for (const TreeDrawCallDesc& call : c.calls) {
        out.u32(call.material);
        out.u32(call.first);
        out.u32(call.count);
    }
    out.floats(c.centres);
    out.floats(c.sizes);
    out.floats(c.scales);
    out.floats(c.pivots);
    out.bytes(c.occlusion);
    out.bytes(c.wind);
    out.bytes(c.normals);
    out.bytes(c.tangents);
    out.floats(c.uv);
    out.floats(c.extras);
}

}  // namespace

std::string writeTreeSpecies(const TreeSpeciesDesc& s) {
    Out out;
    out.raw(s.signature);
    out.u32(s.version);
    out.floats(s.extents);
    out.u8(s.profileValid ? 1 : 0);
    out.floats(s.profile);
    out.floats(s.wind);
    // An override replaces only the number; the loop still writes every material in the list.
    out.u32(s.materialCountField.value_or(uint32_t(s.materials.size())));
    for (const TreeMaterialDesc& m : s.materials) {
        out.floats(m.ambient);
        out.floats(m.diffuse);
        out.floats(m.specular);
        out.floats(m.emissive);
        out.floats(m.scalars);
        for (const std::string& name : m.textures) {
            out.text(name);
        }
    }
    out.u32(uint32_t(s.collision.size()));
    for (const auto& sphere : s.collision) {
        out.floats(sphere);
    }
    out.u32(s.billboardMaterial);
    out.f32(s.billboardWidth);
    out.f32(s.billboardBottom);
    out.f32(s.billboardTop);
    out.u32(uint32_t(s.billboardImages.size()));
    for (const auto& image : s.billboardImages) {
        out.floats(image);
    }
    out.u8(s.horizontalBillboard ? 1 : 0);
    out.floats(s.horizontalCorners);
    out.floats(s.horizontalCoords);
    out.u32(s.branchLevelCountField.value_or(uint32_t(s.branches.size())));
    for (const auto& level : s.branches) {
        writeTriangles(out, level);
    }
    // The order in this list is the order in the file: fronds, then leaf meshes, each with its own
    // count.
    for (const auto* kind : {&s.fronds, &s.leafMeshes}) {
        out.u32(uint32_t(kind->size()));
        for (const auto& level : *kind) {
            writeTriangles(out, level);
        }
    }
    out.u32(uint32_t(s.cards.size()));
    for (const auto& level : s.cards) {
        writeCards(out, level);
    }
    out.raw(s.trailing);
    return out.take();
}

}  // namespace assetgen
