/*
 * Grows a random tree from a TreeGrowth and turns it into a TreeSpeciesDesc. SkeletonGrower lays
 * out limbs and leaf positions by recursion, then growTree hands that one skeleton to the builders
 * for each level of detail, so the levels share a shape and differ in how much of it they keep.
 * Bounds, billboard sizes and extents come after that, because they are measured on the finished
 * level 0. Random draws come from generators seeded from g.seed, so equal input gives an equal
 * tree, and adding or reordering a draw changes everything drawn later from the same generator.
 * Lengths are metres until speciesInFeet converts a copy.
 */
#include "TreeGrower.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265f;
// About 137.5 degrees. Turning by this much each time keeps successive limbs from lining up above
// one another.
constexpr float kGoldenAngle = 2.39996323f;
constexpr float kFeetPerMetre = 1.0f / 0.3048f;
constexpr int kBillboardImages = 8;

struct V3 {
    float x = 0, y = 0, z = 0;
    V3 operator+(const V3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(float s) const { return {x * s, y * s, z * s}; }
    float dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
    V3 cross(const V3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float length() const { return std::sqrt(dot(*this)); }
    V3 unit() const {
        const float l = length();
        // A zero vector becomes +z instead of dividing by zero, so callers can count on a result
        // of length 1.
        return l > 0 ? *this * (1.0f / l) : V3{0, 0, 1};
    }
};

/// Small deterministic generator (xorshift32).
class Rng {
public:
    // A state of zero would stay zero through every shift and xor, so seed 0 is replaced by a
    // fixed non-zero value.
    explicit Rng(uint32_t seed) : m_state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    /// Uniform in [lo, hi).
    float uniform(float lo, float hi) { return lo + (hi - lo) * float(next() >> 8) / float(1u << 24); }

private:
    uint32_t m_state;
};

/// Any unit vector perpendicular to d.
V3 perpendicular(const V3& d) {
    // The cross product shrinks to nothing when both vectors are parallel, so a d close to
    // vertical is crossed with x instead of z.
    const V3 other = std::fabs(d.z) < 0.9f ? V3{0, 0, 1} : V3{1, 0, 0};
    return d.cross(other).unit();
}

// Maps -1..1 to 0..255: -1 gives 0, 0 gives 128 (127.5 rounded away from zero) and 1 gives 255.
uint8_t unitByte(float v) { return uint8_t(std::clamp(std::lround((v * 0.5f + 0.5f) * 255.0f), 0l, 255l)); }
uint8_t shareByte(float v) { return uint8_t(std::clamp(std::lround(v * 255.0f), 0l, 255l)); }

// A bent, tapering tube: points and radii run in parallel from base to tip. Order 0 is the trunk,
// 1 a limb on it or a bush stem, and higher orders are finer branches.
struct Limb {
    std::vector<V3> points;
    std::vector<float> radii;
    int order = 0;
};

/// The tree's skeleton and where its leaves sit.
struct Skeleton {
    std::vector<Limb> limbs;
    std::vector<V3> twigs;       ///< leaf positions
    std::vector<V3> twigDirs;    ///< the direction the twig grows
    V3 crownCentre;
};

// Grows one skeleton from one random stream. It is meant for a single grow() call, since the
// result is moved out of m_skeleton at the end.
class SkeletonGrower {
public:
    SkeletonGrower(const TreeGrowth& g) : m_g(g), m_rng(g.seed) {}

    Skeleton grow() {
        // Halfway between the start of the crown and the top: a height of 20 with crownStart 0.4
        // gives (8 + 20) / 2 = 14.
        const float crownMid = m_g.height * (m_g.crownStart + 1.0f) * 0.5f;
        m_skeleton.crownCentre = {0, 0, crownMid};
        if (m_g.form == TreeForm::Bush) {
            growBush();
        } else {
            const int trunk = addLimb({0, 0, 0}, {0, 0, 1}, m_g.height, m_g.trunkRadius, 0, m_g.form == TreeForm::Conifer ? 12 : 8);
            growChildren(trunk);
        }
        return std::move(m_skeleton);
    }

private:
    /// A limb of `segments` pieces from start along dir, bending up (broadleaves) or down (conifers).
    int addLimb(V3 start, V3 dir, float length, float radius, int order, int segments) {
        Limb limb;
        limb.order = order;
        V3 p = start;
        V3 d = dir.unit();
        const float step = length / float(segments);
        // Conifer limbs droop; broadleaf limbs rise less the wider they spread.
        const float bend = order == 0 ? 0.02f
                                      : (m_g.form == TreeForm::Conifer ? -0.06f : 0.06f * (1.25f - m_g.limbPitch));
        // Runs one time more than there are segments, so a limb of 8 pieces has 9 points. The
        // direction is changed after a point is stored, which leaves the first piece only slightly
        // off the requested direction.
        for (int s = 0; s <= segments; ++s) {
            const float t = float(s) / float(segments);
            limb.points.push_back(p);
            // The radius falls linearly to 15% at the tip, 0.32 to 0.048 for example, but not
            // below 0.004, so thin twigs keep some thickness.
            limb.radii.push_back(std::max(radius * (1.0f - 0.85f * t), 0.004f));
            V3 wobble{m_rng.uniform(-1, 1), m_rng.uniform(-1, 1), 0};
            // The trunk sways a quarter as much as the limbs. Normalising again keeps every piece
            // exactly one step long.
            d = (d + wobble * (order == 0 ? 0.03f : 0.12f) + V3{0, 0, bend}).unit();
            p = p + d * step;
        }
        m_skeleton.limbs.push_back(std::move(limb));
        return int(m_skeleton.limbs.size() - 1);
    }

    void growChildren(int parentIndex) {
        // This has to be a copy: addLimb below appends to m_skeleton.limbs, and a reallocation
        // there would leave a reference dangling.
        const Limb parent = m_skeleton.limbs[parentIndex];
        const bool conifer = m_g.form == TreeForm::Conifer;
        // Ends the recursion: limbs of the deepest order carry leaves and no children.
        if (parent.order >= m_g.depth) {
            addTwigs(parent);
            return;
        }
        const int count = parent.order == 0 ? m_g.limbs : 4;
        const float start = parent.order == 0 ? m_g.crownStart : 0.3f;
        float azimuth = m_rng.uniform(0, 2 * kPi);
        for (int c = 0; c < count; ++c) {
            // Splits the stretch from start to 0.95 into count equal slots and puts child c at a
            // random place in the middle 60% of its slot, so children are irregular but do not
            // bunch up. With start 0.4, 8 children and a draw of 0.5, child 0 sits at 0.4 + 0.55 *
            // 0.5 / 8 = 0.434.
            const float t = start + (0.95f - start) * (float(c) + m_rng.uniform(0.2f, 0.8f)) / float(count);
            const float at = t * float(parent.points.size() - 1);
            // Splits the position into a piece i and a fraction f along it: 0.434 on 9 points is
            // 3.47, so piece 3 at 0.47. The limit keeps point i + 1 inside the array.
            const int i = std::min(int(at), int(parent.points.size()) - 2);
            const float f = at - float(i);
            const V3 base = parent.points[i] + (parent.points[i + 1] - parent.points[i]) * f;
            const V3 axis = (parent.points[i + 1] - parent.points[i]).unit();
            const float radiusHere = parent.radii[i] + (parent.radii[i + 1] - parent.radii[i]) * f;
            azimuth += kGoldenAngle;
            const V3 side = V3{std::cos(azimuth), std::sin(azimuth), 0};
            const float pitch = parent.order == 0 ? m_g.limbPitch + m_rng.uniform(-0.15f, 0.15f) : 0.9f;
            // Limbs on the trunk are tilted from the vertical by pitch and fan out by azimuth.
            // Finer branches tilt from their parent's own axis, to alternating sides as c goes
            // from even to odd, with a little of the azimuth direction mixed in.
            const V3 dir = parent.order == 0 ? (V3{0, 0, 1} * std::cos(pitch) + side * std::sin(pitch)).unit()
                                             : (axis * std::cos(pitch) + perpendicular(axis) * std::sin(pitch) * (c % 2 ? 1.0f : -1.0f) +
                                                side * 0.3f).unit();
            float length;
            if (parent.order == 0) {
                // Conifers make a cone; broadleaves a rounded crown.
                const float u = (t - m_g.crownStart) / (1.0f - m_g.crownStart);
                // u runs from 0 at the crown's start towards 1 at the treetop. Conifer limbs
                // shrink steadily from 1.05 crown radii; broadleaf limbs start near 1.04, peak at
                // 1.25 around u = 0.36 and shorten again above.
                length = conifer ? m_g.crownRadius * (1.05f - u) : m_g.crownRadius * (0.55f + 0.7f * std::sin(kPi * (0.25f + 0.7f * u)));
            } else {
                // Measured straight from base to tip, so a strongly bent parent gets shorter
                // children.
                length = (parent.points.back() - parent.points.front()).length() * 0.45f;
            }
            // A child is never thicker than 70% of its parent at the joint, with a fixed upper
            // limit on top of that.
            const float radius = std::min(radiusHere * 0.7f, parent.order == 0 ? m_g.trunkRadius * 0.45f : 0.05f);
            const int child = addLimb(base, dir, std::max(length, 0.3f), radius, parent.order + 1, parent.order == 0 ? 6 : 3);
            growChildren(child);
        }
        // Limbs with children bear leaves too, as does a conifer's trunk; a broadleaf trunk stays
        // bare. The children's leaves are already in the list by now, and the builders thin leaves
        // by list index, so this order decides which ones the coarser levels keep.
        if (parent.order > 0 || conifer) {
            addTwigs(parent);
        }
    }

    // A bush has no trunk: its stems start at order 1, in a ring 0.1 from the centre, and branch
    // from there like the limbs of a tree.
    void growBush() {
        for (int s = 0; s < m_g.limbs; ++s) {
            const float azimuth = kGoldenAngle * float(s) + m_rng.uniform(0, 0.5f);
            const float pitch = m_g.limbPitch * m_rng.uniform(0.4f, 1.0f);
            const V3 dir{std::sin(pitch) * std::cos(azimuth), std::sin(pitch) * std::sin(azimuth), std::cos(pitch)};
            const V3 foot{0.1f * std::cos(azimuth), 0.1f * std::sin(azimuth), 0};
            const int stem = addLimb(foot, dir, m_g.height * m_rng.uniform(0.8f, 1.0f), m_g.trunkRadius, 1, 5);
            growChildren(stem);
        }
    }

    /// Leaves along the outer part of a limb.
    void addTwigs(const Limb& limb) {
        const int n = int(limb.points.size());
        // Starts at the middle point, so a limb of 7 points bears leaves at points 3 to 6.
        for (int i = n / 2; i < n; ++i) {
            for (int k = 0; k < m_g.leavesPerTwig; ++k) {
                const V3 jitter{m_rng.uniform(-1, 1), m_rng.uniform(-1, 1), m_rng.uniform(-0.6f, 1)};
                m_skeleton.twigs.push_back(limb.points[i] + jitter * (m_g.leafSize * 0.4f));
                // The last point has no following piece and takes the direction of the one before
                // it.
                const V3 dir = i + 1 < n ? limb.points[i + 1] - limb.points[i] : limb.points[i] - limb.points[i - 1];
                m_skeleton.twigDirs.push_back(dir.unit());
            }
        }
    }

    // Held by reference, so the TreeGrowth has to outlive the grower.
    const TreeGrowth& m_g;
    Rng m_rng;
    Skeleton m_skeleton;
};

/// Wind bytes of a vertex: height weight, phase, flutter weight, second phase, leaf wind, leaf flag.
std::array<uint8_t, 6> windBytes(const V3& p, float height, bool leaf, Rng& rng) {
    // A braced list is evaluated from left to right, which fixes the order of the draws. A leaf
    // vertex uses three and a bark vertex two. The leaf wind byte lands in 135 to 246 for leaves
    // and is 127 for bark.
    return {shareByte(std::clamp(p.z / height, 0.0f, 1.0f)), uint8_t(rng.next()),
            leaf ? uint8_t(255) : uint8_t(60), uint8_t(rng.next()),
            leaf ? uint8_t(127 + rng.uniform(8, 120)) : uint8_t(127), uint8_t(leaf ? 1 : 0)};
}

// Appends vertices and triangles to a level it refers to but does not own. finish() belongs after
// the last triangle, because it records the totals reached so far.
class LevelBuilder {
public:
    explicit LevelBuilder(TreeTriangleLevelDesc& level) : m_level(level) {}

    // Adds one entry to each parallel attribute array and returns the index of the new vertex, for
    // use in triangle().
    uint32_t vertex(const V3& p, const V3& n, const V3& t, float u, float v, uint8_t ao,
                    const std::array<uint8_t, 6>& wind) {
        for (float c : {p.x, p.y, p.z}) {
            m_level.positions.push_back(c);
        }
        for (float c : {n.x, n.y, n.z}) {
            m_level.normals.push_back(unitByte(c));
        }
        for (float c : {t.x, t.y, t.z}) {
            m_level.tangents.push_back(unitByte(c));
        }
        m_level.uv.push_back(u);
        m_level.uv.push_back(v);
        m_level.occlusion.push_back(ao);
        m_level.wind.insert(m_level.wind.end(), wind.begin(), wind.end());
        return m_level.vertexCount++;
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        m_level.indices.insert(m_level.indices.end(), {a, b, c});
    }
    /// One draw call over everything, with the level's finishing touches.
    void finish(uint32_t material) {
        m_level.windScalar = 1.0f;
        m_level.indices32 = m_level.vertexCount >= 65536;
        // A level without triangles gets no draw call at all, rather than one of length zero.
        if (!m_level.indices.empty()) {
            m_level.calls = {{material, 0, uint32_t(m_level.indices.size()), 0, m_level.vertexCount}};
        }
    }

private:
    TreeTriangleLevelDesc& m_level;
};

/// Occlusion byte: darker deep inside the crown.
uint8_t crownOcclusion(const V3& p, const Skeleton& s, float radius) {
    // A point at the crown's centre gets 0.45, byte 115, and one at the crown radius or beyond
    // gets 255. The lower limit on radius avoids dividing by zero.
    const float depth = std::clamp((p - s.crownCentre).length() / std::max(radius, 0.1f), 0.0f, 1.0f);
    return shareByte(0.45f + 0.55f * depth);
}

// Wraps a ring of vertices around the points of each limb and joins neighbouring rings with
// triangles. lod indexes kSides, so it must be 0 to 4, which growTree ensures by limiting the
// number of levels.
void buildBranches(const Skeleton& s, const TreeGrowth& g, int lod, TreeTriangleLevelDesc& level) {
    static constexpr int kSides[5] = {8, 6, 5, 4, 3};
    const int sides = kSides[lod];
    // From level 2 on, each level drops one more order of the finest branches. With depth 2,
    // levels 0 and 1 keep orders up to 2, level 2 up to 1, and levels 3 and 4 the trunk alone.
    const int maxOrder = lod <= 1 ? g.depth : std::max(0, g.depth - (lod - 1));
    Rng rng(g.seed * 31 + uint32_t(lod));
    LevelBuilder b(level);
    for (const Limb& limb : s.limbs) {
        // Bush stems are order 1 with no trunk beneath them, so they are exempt; otherwise the
        // coarse levels of a bush would have no wood.
        if (limb.order > maxOrder && !(g.form == TreeForm::Bush && limb.order == 1)) {
            continue;
        }
        const int n = int(limb.points.size());
        // Coarse levels use every second point: a trunk of 9 points keeps 0, 2, 4, 6 and 8.
        const int stride = lod >= 3 && n > 4 ? 2 : 1;
        uint32_t previousRing = 0;
        int rings = 0;
        float along = 0;
        for (int i = 0; i < n; i += stride) {
            if (i > 0) {
                along += (limb.points[i] - limb.points[i - stride]).length();
            }
            const V3 axis = (i + 1 < n ? limb.points[i + 1] - limb.points[i] : limb.points[i] - limb.points[i - 1]).unit();
            const V3 side = perpendicular(axis);
            const V3 up = axis.cross(side);
            const uint32_t ring = level.vertexCount;
            // One vertex more than there are sides: the last repeats the position of the first but
            // has u = 1, so the texture closes without running backwards across the seam.
            for (int k = 0; k <= sides; ++k) {
                const float a = 2 * kPi * float(k) / float(sides);
                const V3 normal = side * std::cos(a) + up * std::sin(a);
                const V3 p = limb.points[i] + normal * limb.radii[i];
                // Dividing the length by the circumference at the base makes one repeat of the
                // texture as long as it is wide there.
                b.vertex(p, normal, axis, float(k) / float(sides), along / (2 * kPi * std::max(limb.radii[0], 0.05f)),
                         shareByte(limb.order == 0 ? 0.8f : 0.6f), windBytes(p, g.height, false, rng));
            }
            if (rings > 0) {
                for (int k = 0; k < sides; ++k) {
                    const uint32_t a0 = previousRing + k, a1 = a0 + 1, b0 = ring + k, b1 = b0 + 1;
                    // Corners run counter-clockwise seen from outside the limb, because the ring
                    // angle turns from side to up around the axis.
                    b.triangle(a0, a1, b1);
                    b.triangle(a0, b1, b0);
                }
            }
            previousRing = ring;
            ++rings;
        }
    }
    b.finish(kBarkMaterial);
}

/// Conifer fronds: a drooping ribbon of needles along every limb of the first order.
void buildFronds(const Skeleton& s, const TreeGrowth& g, int lod, TreeTriangleLevelDesc& level) {
    Rng rng(g.seed * 57 + uint32_t(lod));
    LevelBuilder b(level);
    const int keepEvery = lod <= 1 ? 1 : lod;
    int index = 0;
    for (const Limb& limb : s.limbs) {
        // index advances only for first-order limbs, as the test before it stops the others.
        // Levels 0 and 1 keep every frond, level 2 every second and level 3 every third, while
        // width grows to make up for part of the loss.
        if (limb.order != 1 || (index++ % keepEvery) != 0) {
            continue;
        }
        const int n = int(limb.points.size());
        const float width = g.leafSize * (0.6f + 0.15f * float(lod));
        uint32_t previous = 0;
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / float(n - 1);
            const V3 axis = (i + 1 < n ? limb.points[i + 1] - limb.points[i] : limb.points[i] - limb.points[i - 1]).unit();
            V3 across = axis.cross(V3{0, 0, 1}).unit();
            const V3 normal = across.cross(axis).unit();
            // Narrows to 40% at the tip. This is the distance from the limb to each edge, so the
            // ribbon is twice as wide.
            const float half = width * (1.0f - 0.6f * t);
            const uint32_t left = b.vertex(limb.points[i] + across * half + V3{0, 0, -0.3f * half}, normal, axis, 0.0f, t * 3,
                                           crownOcclusion(limb.points[i], s, g.crownRadius), windBytes(limb.points[i], g.height, true, rng));
            b.vertex(limb.points[i] - across * half + V3{0, 0, -0.3f * half}, normal, axis, 1.0f, t * 3,
                     crownOcclusion(limb.points[i], s, g.crownRadius), windBytes(limb.points[i], g.height, true, rng));
            // One pair for each of the two vertices just added, which keeps secondUv in step with
            // the other arrays. The triangles below also rely on the right vertex being left + 1.
            level.secondUv.insert(level.secondUv.end(), {t, 0.0f, t, 1.0f});
            if (i > 0) {
                b.triangle(previous, previous + 1, left + 1);
                b.triangle(previous, left + 1, left);
            }
            previous = left;
        }
    }
    b.finish(kFrondMaterial);
}

/// Single leaves as small diamonds near the twigs, on the right half of the leaf texture.
void buildLeafMeshes(const Skeleton& s, const TreeGrowth& g, int lod, TreeTriangleLevelDesc& level) {
    Rng rng(g.seed * 91 + uint32_t(lod));
    LevelBuilder b(level);
    const int keepEvery = 3 << lod;
    // Each level has half as many leaves as the one before, and a side longer by the square root
    // of 2 doubles a leaf's area, so the total leaf area stays about the same.
    const float size = g.leafSize * 0.22f * std::sqrt(float(1 << lod));
    for (size_t i = 0; i < s.twigs.size(); i += size_t(keepEvery)) {
        const V3 base = s.twigs[i];
        const V3 dir = (s.twigDirs[i] + V3{rng.uniform(-0.6f, 0.6f), rng.uniform(-0.6f, 0.6f), rng.uniform(-0.8f, 0.2f)}).unit();
        const V3 side = perpendicular(dir) * (size * 0.35f);
        const V3 normal = dir.cross(side).unit();
        const uint8_t ao = crownOcclusion(base, s, g.crownRadius);
        // Drawn once per leaf and shared by its four corners, so they carry the same wind values.
        const auto wind = windBytes(base, g.height, true, rng);
        const uint32_t foot = b.vertex(base, normal, dir, 0.75f, 1.0f, ao, wind);
        const uint32_t left = b.vertex(base + dir * (size * 0.5f) + side, normal, dir, 0.5f, 0.5f, ao, wind);
        const uint32_t tip = b.vertex(base + dir * size, normal, dir, 0.75f, 0.0f, ao, wind);
        const uint32_t right = b.vertex(base + dir * (size * 0.5f) - side, normal, dir, 1.0f, 0.5f, ao, wind);
        // Both triangles share the edge from foot to tip, the long axis of the diamond.
        b.triangle(foot, left, tip);
        b.triangle(foot, tip, right);
    }
    b.finish(kLeafMaterial);
}

/// Leaf cards at the twigs; lower levels keep every 2^lod-th card and make it larger.
void buildCards(const Skeleton& s, const TreeGrowth& g, int lod, TreeCardLevelDesc& cards) {
    Rng rng(g.seed * 131 + uint32_t(lod));
    const size_t keepEvery = size_t(1) << lod;
    // Level 2 keeps one card in four and makes it twice as wide and high, so the covered area
    // holds.
    const float size = g.leafSize * std::sqrt(float(keepEvery)) * (g.form == TreeForm::Conifer ? 0.7f : 1.0f);
    // Cards use the left half of the leaf texture, u from 0 to 0.5; the leaf meshes use the other
    // half.
    static constexpr float kCornerUv[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}};
    for (size_t i = 0; i < s.twigs.size(); i += keepEvery) {
        const V3 c = s.twigs[i];
        const float scale = rng.uniform(0.8f, 1.2f);
        cards.centres.insert(cards.centres.end(), {c.x, c.y, c.z});
        cards.sizes.insert(cards.sizes.end(), {size * scale, size * scale});
        cards.scales.insert(cards.scales.end(), {1.0f, rng.uniform(0.7f, 1.0f)});
        cards.pivots.insert(cards.pivots.end(), {0.0f, 0.0f});
        cards.occlusion.push_back(crownOcclusion(c, s, g.crownRadius));
        const auto wind = windBytes(c, g.height, true, rng);
        // Takes the first five bytes only; the sixth, the leaf flag, is left out for cards.
        cards.wind.insert(cards.wind.end(), wind.begin(), wind.begin() + 5);
        // Normals point away from a spot 0.3 crown radii below the crown's centre, so the cards
        // are shaded like one rounded mass with a slight upward lean, not as separate flat pieces.
        const V3 out = (c - s.crownCentre + V3{0, 0, g.crownRadius * 0.3f}).unit();
        const V3 tangent = perpendicular(out);
        for (int k = 0; k < 4; ++k) {
            const V3 n = (out + V3{rng.uniform(-0.2f, 0.2f), rng.uniform(-0.2f, 0.2f), rng.uniform(-0.2f, 0.2f)}).unit();
            for (float v : {n.x, n.y, n.z}) {
                cards.normals.push_back(unitByte(v));
            }
            for (float v : {tangent.x, tangent.y, tangent.z}) {
                cards.tangents.push_back(unitByte(v));
            }
            cards.uv.insert(cards.uv.end(), {kCornerUv[k][0], kCornerUv[k][1]});
            cards.extras.push_back(float(k) * 0.25f);
        }
        ++cards.cardCount;
    }
    cards.windScalar = 1.0f;
    if (cards.cardCount > 0) {
        cards.calls = {{kLeafMaterial, 0, cards.cardCount, 0, 0}};
    }
}

// Starts inside out, so the first point added sets both corners. If nothing is added it stays that
// way.
struct Box {
    V3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
    void add(const V3& p, float r = 0) {
        min = {std::min(min.x, p.x - r), std::min(min.y, p.y - r), std::min(min.z, p.z - r)};
        max = {std::max(max.x, p.x + r), std::max(max.y, p.y + r), std::max(max.z, p.z + r)};
    }
};

Box boundsOf(const TreeSpeciesDesc& d) {
    Box box;
    for (const auto* kind : {&d.branches, &d.fronds, &d.leafMeshes}) {
        // Only level 0 is measured, and kinds without levels, such as the fronds of a broadleaf,
        // are skipped.
        if (!kind->empty()) {
            const auto& p = kind->front().positions;
            for (size_t i = 0; i + 2 < p.size(); i += 3) {
                box.add({p[i], p[i + 1], p[i + 2]});
            }
        }
    }
    if (!d.cards.empty()) {
        const auto& c = d.cards.front();
        for (size_t i = 0; i < c.cardCount; ++i) {
            // Half the diagonal of a square is 0.707 of its side, so this radius encloses the card
            // whichever way it is turned.
            box.add({c.centres[3 * i], c.centres[3 * i + 1], c.centres[3 * i + 2]}, 0.71f * c.sizes[2 * i]);
        }
    }
    return box;
}

TreeMaterialDesc material(const std::string& name, const char* diffuse, const char* normal, std::array<float, 3> tint,
                          float transmission) {
    TreeMaterialDesc m;
    m.ambient = {tint[0] * 0.6f, tint[1] * 0.6f, tint[2] * 0.6f, 1};
    m.diffuse = {1, 1, 1, 1};
    m.scalars = {20.0f, 1.0f, 1.0f, 0.3f, transmission, 0.5f};
    m.textures[0] = diffuse ? name + diffuse : "";
    m.textures[1] = normal ? name + normal : "";
    return m;
}

void scaleAll(std::vector<float>& values, float s) {
    for (float& v : values) {
        v *= s;
    }
}

}  // namespace

TreeSpeciesDesc growTree(const TreeGrowth& g) {
    const Skeleton skeleton = SkeletonGrower(g).grow();
    TreeSpeciesDesc d;
    // At least 3 levels and at most 5, the number of entries in kSides; a request for 1 still
    // gives 3.
    const int lods = std::clamp(g.lods, 3, 5);
    const bool conifer = g.form == TreeForm::Conifer;
    d.branches.resize(lods);
    d.cards.resize(lods);
    d.leafMeshes.resize(lods);
    if (conifer) {
        d.fronds.resize(lods);
    }
    for (int lod = 0; lod < lods; ++lod) {
        buildBranches(skeleton, g, lod, d.branches[lod]);
        buildCards(skeleton, g, lod, d.cards[lod]);
        buildLeafMeshes(skeleton, g, lod, d.leafMeshes[lod]);
        if (conifer) {
            buildFronds(skeleton, g, lod, d.fronds[lod]);
        }
    }
    // Draw calls refer to materials by number through the k...Material constants, so this order
    // has to agree with them.
    d.materials = {material(g.name, "_Bark.dds", "_Bark_N.dds", g.bark, 0.1f),
                   material(g.name, "_Leaf.dds", "_Leaf_N.dds", g.leaf, 0.6f),
                   material(g.name, "_Frond.dds", "_Leaf_N.dds", g.leaf, 0.6f),
                   material(g.name, "_Billboard.dds", "_Billboard_N.dds", g.leaf, 0.3f)};
    const Box box = boundsOf(d);
    // The lower z is never above 0, so the box reaches the ground even when the lowest geometry
    // starts higher.
    d.extents = {box.min.x, box.min.y, std::min(box.min.z, 0.0f), box.max.x, box.max.y, box.max.z};
    // The farthest extent from the trunk axis in any horizontal direction. With x from -3 to 4 and
    // y from -5 to 2 it is 5, and the billboard is 10 wide and centred on the trunk.
    const float reach = std::max({-box.min.x, -box.min.y, box.max.x, box.max.y});
    const bool bush = g.form == TreeForm::Bush;
    d.profile = bush ? std::array<float, 4>{20, 80, 120, 160} : std::array<float, 4>{30, 150, 220, 300};
    d.wind = {1.0f, 0.3f, 0.0f, 0.35f, 0.9f, 2.6f, 1.4f, bush ? 0.1f : 0.3f, 0.25f, 0.08f, 0.12f,
              0.6f, 0.3f, 0.5f, 3.0f, 0.05f, 4.0f, 0.12f, 0.5f};
    // Three spheres up the lower trunk, slimmer with height: 1.05, 0.9 and 0.75 trunk radii.
    for (float h : {0.05f, 0.2f, 0.35f}) {
        if (!bush) {
            d.collision.push_back({0, 0, g.height * h, g.trunkRadius * (1.1f - h)});
        }
    }
    if (bush) {
        // One sphere standing on the ground and reaching 80% of the height.
        d.collision.push_back({0, 0, g.height * 0.4f, g.height * 0.4f});
    }
    d.billboardMaterial = kBillboardMaterial;
    d.billboardWidth = 2 * reach;
    d.billboardBottom = 0;
    d.billboardTop = box.max.z;
    d.billboardImages.assign(kBillboardImages, {0, 0, 0, 0});
    d.horizontalBillboard = true;
    const float z = box.max.z * 0.75f;
    // Corners in the order the quad's texture runs: right bottom, left bottom, left top, right top of the
    // view from above (x across, y up the picture).
    d.horizontalCorners = {reach, -reach, z, -reach, -reach, z, -reach, reach, z, reach, reach, z};
    return d;
}

// Works on a copy and multiplies lengths only; directions, texture coordinates and wind bytes have
// no unit and stay as they are. The result does not record its unit, so converting it again would
// scale it twice.
TreeSpeciesDesc speciesInFeet(const TreeSpeciesDesc& metres) {
    TreeSpeciesDesc d = metres;
    const float s = kFeetPerMetre;
    for (float& v : d.extents) {
        v *= s;
    }
    for (float& v : d.profile) {
        v *= s;
    }
    // Only these wind entries are scaled as lengths. They are picked by position, so inserting a
    // value into the wind list in growTree means updating these indices too.
    for (int i : {7, 8, 9, 10, 15}) {
        d.wind[i] *= s;
    }
    for (auto& sphere : d.collision) {
        for (float& v : sphere) {
            v *= s;
        }
    }
    d.billboardWidth *= s;
    d.billboardBottom *= s;
    d.billboardTop *= s;
    for (float& v : d.horizontalCorners) {
        v *= s;
    }
    for (auto* kind : {&d.branches, &d.fronds, &d.leafMeshes}) {
        for (auto& level : *kind) {
            scaleAll(level.positions, s);
            scaleAll(level.lodPositions, s);
        }
    }
    for (auto& level : d.cards) {
        // Centres and sizes must be scaled together, or the cards would be too small for the gaps
        // between them.
        scaleAll(level.centres, s);
        scaleAll(level.sizes, s);
    }
    return d;
}

const std::array<TreeGrowth, 7>& stockTreeGrowths() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::array<TreeGrowth, 7> growths = [] {
        // The entries below are filled by position, so their values must follow the order of
        // TreeGrowth's fields.
        std::array<TreeGrowth, 7> g;
        // Ash: tall, open crown of long upswept limbs, light green.
        g[0] = {"Yasen", TreeForm::Broadleaf, 11, 20.0f, 0.32f, 0.4f, 5.5f, 8, 2, 0.7f, 1.8f, 3, 4,
                {0.45f, 0.42f, 0.38f}, {0.36f, 0.52f, 0.2f}};
        // Bush: a clump of thin stems, dense leaves.
        g[1] = {"Bush", TreeForm::Bush, 23, 3.0f, 0.04f, 0.0f, 1.6f, 7, 2, 0.6f, 0.9f, 3, 3,
                {0.3f, 0.25f, 0.2f}, {0.22f, 0.4f, 0.14f}};
        // English oak: short thick trunk, wide heavy crown, dark green.
        g[2] = {"EngDub", TreeForm::Broadleaf, 37, 14.0f, 0.55f, 0.28f, 8.0f, 10, 2, 1.2f, 2.0f, 3, 5,
                {0.3f, 0.26f, 0.21f}, {0.2f, 0.36f, 0.12f}};
        // Hazel: small multi-stem tree.
        g[3] = {"Oreshnik", TreeForm::Bush, 41, 6.0f, 0.08f, 0.0f, 3.0f, 6, 2, 0.45f, 1.3f, 3, 3,
                {0.4f, 0.32f, 0.25f}, {0.3f, 0.46f, 0.17f}};
        // Scots pine: tall straight trunk, orange bark up high, a cone of drooping fronds.
        g[4] = {"Scots_Pine", TreeForm::Conifer, 53, 24.0f, 0.35f, 0.5f, 3.8f, 22, 1, 1.45f, 1.2f, 2, 4,
                {0.55f, 0.35f, 0.22f}, {0.16f, 0.3f, 0.15f}};
        // London plane: tall, wide crown, mottled bark.
        g[5] = {"LondonPlane", TreeForm::Broadleaf, 67, 24.0f, 0.45f, 0.35f, 7.5f, 9, 2, 0.8f, 2.1f, 3, 4,
                {0.55f, 0.5f, 0.4f}, {0.3f, 0.45f, 0.16f}};
        // Beech: smooth grey bark, dense rounded crown.
        g[6] = {"Buk", TreeForm::Broadleaf, 79, 22.0f, 0.4f, 0.3f, 6.5f, 11, 2, 0.9f, 1.9f, 3, 5,
                {0.5f, 0.5f, 0.48f}, {0.26f, 0.42f, 0.13f}};
        return g;
    }();
    return growths;
}

}  // namespace assetgen
