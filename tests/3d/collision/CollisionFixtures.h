#pragma once
/// Collision meshes for the tests: written with the asset writer, loaded by the engine's reader, and the
/// plain double-precision geometry of placed boxes that the brute-force answers are computed from.

#include "3d/collision/CollBlock.h"
#include "core/Matrix4.h"
#include "file/SectFixtures.h"
#include "file/SectValueReader.h"
#include "support/CollisionBlocks.h"
#include "writers/MeshCollision.h"

#include <array>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace dornel::test {

using D3 = std::array<double, 3>;

inline D3 d3(const corelib::Vector3<float>& v) {
    return {v.x, v.y, v.z};
}
inline D3 operator-(const D3& a, const D3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline D3 operator+(const D3& a, const D3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline D3 operator*(const D3& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
inline double dot(const D3& a, const D3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline D3 cross3(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const D3& a) {
    return std::sqrt(dot(a, a));
}

/// A box placed in the world: centre, unit axes and half extents, in double.
struct WorldBox {
    D3 centre;
    D3 axis[3];
    D3 half;

    /// The part box (centre c0, half extents h in the part's frame) placed by the float matrix W plus a
    /// world offset (the local origin of a query).
    static WorldBox Place(const D3& c0, const D3& h, const corelib::Matrix4_<float>& W, const D3& offset = {}) {
        WorldBox box;
        for (int k = 0; k < 3; ++k) {
            box.axis[k] = {W.m[4 * k], W.m[4 * k + 1], W.m[4 * k + 2]};
        }
        box.centre = D3{W.m[12], W.m[13], W.m[14]} + offset;
        for (int k = 0; k < 3; ++k) {
            box.centre = box.centre + box.axis[k] * c0[static_cast<size_t>(k)];
        }
        box.half = h;
        return box;
    }

    D3 toLocal(const D3& p) const {
        const D3 d = p - centre;
        return {dot(d, axis[0]), dot(d, axis[1]), dot(d, axis[2])};
    }
    double extentAlong(const D3& unit) const {
        return half[0] * std::fabs(dot(unit, axis[0])) + half[1] * std::fabs(dot(unit, axis[1])) +
               half[2] * std::fabs(dot(unit, axis[2]));
    }
    std::array<D3, 8> corners() const {
        std::array<D3, 8> out;
        for (int i = 0; i < 8; ++i) {
            out[static_cast<size_t>(i)] = centre + axis[0] * ((i & 1) ? half[0] : -half[0]) +
                                          axis[1] * ((i & 2) ? half[1] : -half[1]) +
                                          axis[2] * ((i & 4) ? half[2] : -half[2]);
        }
        return out;
    }
};

/// The largest separation of two boxes over the 15 axes of the separating-axis test: above 0 when they are
/// apart, below 0 by the smallest penetration when they overlap.
inline double separation(const WorldBox& a, const WorldBox& b) {
    std::vector<D3> axes;
    for (int i = 0; i < 3; ++i) {
        axes.push_back(a.axis[i]);
        axes.push_back(b.axis[i]);
        for (int j = 0; j < 3; ++j) {
            axes.push_back(cross3(a.axis[i], b.axis[j]));
        }
    }
    double worst = -1e300;
    for (D3 L : axes) {
        const double n = norm(L);
        if (n < 1e-9) {
            continue;
        }
        L = L * (1.0 / n);
        const double s = std::fabs(dot(b.centre - a.centre, L)) - a.extentAlong(L) - b.extentAlong(L);
        worst = std::max(worst, s);
    }
    return worst;
}

/// Where the segment p0 -> p1 enters the box (slab method), 0 when p0 is inside, or -1.
inline double slabEntry(const WorldBox& box, const D3& p0, const D3& p1, double* exitOut = nullptr) {
    const D3 a = box.toLocal(p0);
    const D3 d = box.toLocal(p1) - a;
    double t0 = 0.0, t1 = 1.0;
    for (size_t k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-15) {
            if (std::fabs(a[k]) > box.half[k]) {
                return -1.0;
            }
            continue;
        }
        double n = (-box.half[k] - a[k]) / d[k];
        double f = (box.half[k] - a[k]) / d[k];
        if (n > f) {
            std::swap(n, f);
        }
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        if (t0 > t1) {
            return -1.0;
        }
    }
    if (exitOut) {
        *exitOut = t1;
    }
    return t0;
}

/// The separation of a box and a planar convex quad over the separating axes of the two.
inline double quadSeparation(const WorldBox& box, const std::array<D3, 4>& q) {
    const D3 n = cross3(q[2] - q[1], q[0] - q[1]);
    std::vector<D3> axes{box.axis[0], box.axis[1], box.axis[2], n};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) {
            axes.push_back(cross3(box.axis[i], q[static_cast<size_t>((k + 1) % 4)] - q[static_cast<size_t>(k)]));
        }
    }
    double worst = -1e300;
    for (D3 L : axes) {
        const double len = norm(L);
        if (len < 1e-9) {
            continue;
        }
        L = L * (1.0 / len);
        double lo = 1e300, hi = -1e300;
        for (const D3& p : q) {
            lo = std::min(lo, dot(p - box.centre, L));
            hi = std::max(hi, dot(p - box.centre, L));
        }
        const double r = box.extentAlong(L);
        worst = std::max(worst, std::max(lo - r, -r - hi));
    }
    return worst;
}

/// A random rotation angle triple in degrees.
inline std::array<float, 3> randomYpr(std::mt19937& rng) {
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    return {angle(rng), angle(rng) * 0.5f, angle(rng)};
}

inline corelib::Matrix4_<float> placement(const std::array<float, 3>& t, const std::array<float, 3>& ypr) {
    corelib::Matrix4_<float> W;
    W.setTranslationAndRotationYPR(t.data(), ypr.data());
    return W;
}

/// Writes blocks of parts with the asset writer and loads them into collision slots.
class CollisionFixture {
public:
    std::string text(const std::vector<assetgen::CollisionBlockData>& blocks) const {
        assetgen::SectFileWriter writer;
        assetgen::writeCollisionSections(writer, blocks);
        return writer.text();
    }
    std::string binary(const std::vector<assetgen::CollisionBlockData>& blocks) const {
        assetgen::SectFileWriter writer;
        assetgen::writeCollisionSections(writer, blocks);
        return writer.binary();
    }

    /// Loads the bytes as a mesh file: block b of "[CoCommon]" into slot b of new slots, kept as long as the
    /// fixture. Without "[CoCommon]" one empty slot.
    corelib::Array<corelib::CollBlock>& load(const std::string& bytes) {
        m_sections.loadBytes(m_file, bytes, "part" + std::to_string(m_loaded.size()) + ".msh");
        corelib::Array<corelib::CollBlock>& slots = m_loaded.emplace_back();
        const int common = m_file.FindSect("[CoCommon]");
        char value[64];
        int blocks = 0;
        if (common >= 0 && m_file.GetElem(common, "NBlocks", value, sizeof value)) {
            corelib::SectValueReader().GetInt("NBlocks", value, &blocks);
        }
        slots.Alloc(std::max(blocks, 1));
        for (int b = 0; b < blocks; ++b) {
            slots[b].Load(m_file, b);
        }
        return slots;
    }

    /// One block of the given parts, read from memory; kept as long as the fixture.
    corelib::CollBlock& block(std::vector<assetgen::CollisionPartData> parts) {
        corelib::CollBlock& out = m_blocks.emplace_back();
        loadCollisionBlock(out, parts);
        return out;
    }

private:
    std::deque<corelib::Array<corelib::CollBlock>> m_loaded;
    std::deque<corelib::CollBlock> m_blocks;
    SectFixture m_sections;
    corelib::SectFile m_file;
};

}  // namespace dornel::test
