/*
 * Computes each texel from seeded noise, analytic leaf shapes and the species' own geometry, so
 * equal input gives equal images. The flat textures come first, built from height or coverage
 * functions evaluated texel by texel. paintBillboards then samples them while it projects the
 * first level of each geometry kind into one atlas, with a single Rasteriser keeping depth for all
 * nine views, and writes the atlas rectangles back into the species. writeMippedDds stands apart
 * and turns a finished image into file bytes.
 */
#include "TreePainter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265f;
// The leaf sheet's stroke positions and its split at x = 128 are plain numbers laid out for a side
// of 256, so they must change along with this value.
constexpr int kTextureSide = 256;
constexpr int kBillboardViews = 8;
constexpr int kViewWidth = 128;
constexpr int kViewHeight = 256;
constexpr int kAtlasWidth = kViewWidth * kBillboardViews;
constexpr int kAtlasHeight = 2 * kViewHeight;
constexpr int kTopSide = 256;

using Colour = std::array<float, 3>;

uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float lattice(int x, int y, uint32_t seed) { return float(hash(x, y, seed) & 0xffff) / 65535.0f; }

/// Smooth value noise of period `period` texels, tiling over `side`.
float valueNoise(float x, float y, int period, int side, uint32_t seed) {
    // The lattice wraps after this many cells, so the noise meets itself at the edge only if the
    // period divides the side: 256 / 64 gives 4 cells, and x = 256 reads the same column as x = 0.
    const int cells = std::max(side / period, 1);
    const float fx = x / float(period), fy = y / float(period);
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float tx = fx - float(x0), ty = fy - float(y0);
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    // The second modulo brings negative indices back into range, since % keeps the sign of its
    // left operand: with 4 cells, -1 becomes 3.
    auto at = [&](int i, int j) { return lattice(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

float fbm(float x, float y, int side, uint32_t seed) {
    return 0.5f * valueNoise(x, y, 64, side, seed) + 0.3f * valueNoise(x, y, 16, side, seed + 1) +
           0.2f * valueNoise(x, y, 4, side, seed + 2);
}

// Rounds first and clamps after, so a shade above 1, as on bright bark, saturates at 255 instead
// of wrapping.
uint8_t toByte(float v) { return uint8_t(std::clamp(std::lround(v * 255.0f), 0l, 255l)); }

RgbaImage blank(int w, int h) { return RgbaImage{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0)}; }

void put(RgbaImage& image, int x, int y, const Colour& c, float alpha) {
    uint8_t* p = image.at(x, y);
    p[0] = toByte(c[0]);
    p[1] = toByte(c[1]);
    p[2] = toByte(c[2]);
    p[3] = toByte(alpha);
}

/// A normal map from a height function (tiling), strength in texels.
template <class Height>
RgbaImage normalMap(int side, float strength, Height height) {
    RgbaImage image = blank(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Neighbours wrap round the side, and adding side before the -1 keeps the index from
            // going negative at x = 0. A height difference of 0.2 at strength 2.5 gives dx = 0.5,
            // len = 1.118 and a red byte of 70; level ground gives 128, 128, 255.
            const float dx = (height((x + 1) % side, y) - height((x + side - 1) % side, y)) * strength;
            const float dy = (height(x, (y + 1) % side) - height(x, (y + side - 1) % side)) * strength;
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            put(image, x, y, {(-dx / len) * 0.5f + 0.5f, (-dy / len) * 0.5f + 0.5f, (1 / len) * 0.5f + 0.5f}, 1.0f);
        }
    }
    return image;
}

// Reading the noise at a quarter of y stretches it into long vertical streaks. Seven whole sine
// waves cross the texture, so the furrows meet at the left and right edges, and the noise shifts
// their phase by up to 6 radians.
float barkHeight(int x, int y, uint32_t seed) {
    const float n = fbm(float(x), float(y) * 0.25f, kTextureSide, seed);
    const float furrow = 0.5f + 0.5f * std::sin(float(x) / kTextureSide * 2 * kPi * 7 + n * 6);
    return 0.6f * furrow + 0.4f * n;
}

RgbaImage paintBark(const TreeGrowth& g) {
    RgbaImage image = blank(kTextureSide, kTextureSide);
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const float h = barkHeight(x, y, g.seed);
            const float shade = 0.55f + 0.6f * h;
            put(image, x, y, {g.bark[0] * shade, g.bark[1] * shade, g.bark[2] * shade}, 1.0f);
        }
    }
    return image;
}

/// How much of a leaf covers a point: local s along the leaf (0 foot, 1 tip), t across.
float leafCover(float s, float t, float width) {
    if (s < 0 || s > 1) {
        return 0;
    }
    // The exponent moves the widest point toward the foot: the sine peaks where s^0.8 = 0.5, at s
    // of about 0.42. The width is relative to the leaf's length.
    const float half = width * std::sin(kPi * std::pow(s, 0.8f));
    return std::fabs(t) < half ? 1.0f : 0.0f;
}

struct LeafStroke {
    float fx, fy, angle, length, width;
};

/// Leaves of the sheet: a cluster on the left half, one leaf on the right half (texel units).
std::vector<LeafStroke> leafStrokes(const TreeGrowth& g) {
    std::vector<LeafStroke> strokes;
    const bool needles = g.form == TreeForm::Conifer;
    const int count = needles ? 40 : 11;
    uint32_t state = g.seed * 7 + 3;
    auto rnd = [&]() {
        // A linear congruential generator whose top 24 bits become a float in [0, 1). The order of
        // the draws is part of the result: one extra draw changes every leaf after it.
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const float angle = -kPi / 2 + (rnd() - 0.5f) * (needles ? 2.6f : 2.2f);
        const float length = needles ? 50 + 30 * rnd() : 70 + 40 * rnd();
        const float width = needles ? 0.035f : 0.28f;
        strokes.push_back({64 + (rnd() - 0.5f) * 40, 240 - rnd() * 120, angle, length, width});
    }
    // The single leaf must stay last, because sampleLeaves finds it by its index. It rises from y
    // = 250 to y = 10.
    strokes.push_back({192, 250, -kPi / 2, 240, needles ? 0.05f : 0.3f});
    return strokes;
}

/// Cover, vein shade and cross-slope of the leaf sheet at a texel.
struct LeafSample {
    float cover = 0, shade = 1, slope = 0;
};

// Goes through the strokes without an early exit, so where leaves overlap the later one wins and
// lies on top.
LeafSample sampleLeaves(const std::vector<LeafStroke>& strokes, int x, int y) {
    LeafSample out;
    const bool right = x >= 128;
    for (size_t i = 0; i < strokes.size(); ++i) {
        const LeafStroke& l = strokes[i];
        // On the left half this skips the last stroke, on the right half all the others, so
        // neither picture spills into the other.
        if ((i + 1 == strokes.size()) != right) {
            continue;
        }
        const float dx = float(x) - l.fx, dy = float(y) - l.fy;
        const float s = (dx * std::cos(l.angle) + dy * std::sin(l.angle)) / l.length;
        const float t = (-dx * std::sin(l.angle) + dy * std::cos(l.angle)) / l.length;
        if (leafCover(s, t, l.width) > 0) {
            out.cover = 1;
            // Darkest on the midrib, reaching full brightness at |t| = 0.05: halfway along the
            // leaf that is 0.75 on the rib and 1.0 beside it.
            out.shade = 0.8f + 0.25f * std::min(1.0f, std::fabs(t) * 20) - 0.1f * s;
            out.slope = t > 0 ? 0.3f : -0.3f;
        }
    }
    return out;
}

// The colour and the normal sheet each rebuild the same strokes from the seed, so they line up
// texel for texel.
RgbaImage paintLeafSheet(const TreeGrowth& g, bool normals) {
    const auto strokes = leafStrokes(g);
    RgbaImage image = blank(kTextureSide, kTextureSide);
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const LeafSample s = sampleLeaves(strokes, x, y);
            if (normals) {
                const float len = std::sqrt(s.slope * s.slope + 1);
                put(image, x, y, {s.slope / len * 0.5f + 0.5f, 0.5f, 1 / len * 0.5f + 0.5f}, s.cover);
            } else {
                // Uncovered texels still get the plain leaf colour at alpha 0, so filtering across
                // an edge mixes in leaf colour, not black.
                const float k = s.cover > 0 ? s.shade : 1.0f;
                put(image, x, y, {g.leaf[0] * k, g.leaf[1] * k, g.leaf[2] * k}, s.cover);
            }
        }
    }
    return image;
}

/// Needles across a strip: a twig down the middle, needles slanting out to both edges.
RgbaImage paintFrond(const TreeGrowth& g) {
    RgbaImage image = blank(kTextureSide / 2, kTextureSide);
    const int w = image.width;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w - 1);
            const float across = std::fabs(u - 0.5f) * 2;
            // A needle fills 1.6 of every 6 rows, and the across term raises it by 20 rows between
            // twig and edge, which makes the slant.
            const float phase = std::fmod(float(y) + across * 20.0f, 6.0f);
            const bool twig = across < 0.05f;
            const bool needle = phase < 1.6f && across < 0.95f;
            const float shade = twig ? 0.6f : 0.8f + 0.3f * across;
            const Colour c = twig ? Colour{g.bark[0], g.bark[1], g.bark[2]}
                                  : Colour{g.leaf[0] * shade, g.leaf[1] * shade, g.leaf[2] * shade};
            put(image, x, y, c, twig || needle ? 1.0f : 0.0f);
        }
    }
    return image;
}

// ---- the billboard rasteriser --------------------------------------------------------------------------

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 mul(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// An orthographic view: screen x along `right`, screen y along `up`, depth along `forward`, mapping
/// the world rectangle [x0, x1] x [y0, y1] onto a rectangle of the atlas.
struct View {
    V3 right, up, forward;
    float x0, x1, y0, y1;
    int px, py, width, height;
};

struct RasterVertex {
    V3 world;
    V3 normal;
    float u, v;
};

class Rasteriser {
public:
    // Holds references, so both images must outlive the rasteriser. They must also be the same
    // size, because one depth buffer, measured from the colour image, serves both. Depth starts at
    // the largest float, so any nearer fragment passes.
    Rasteriser(RgbaImage& colour, RgbaImage& normal)
        : m_colour(colour), m_normal(normal), m_depth(size_t(colour.width) * colour.height, std::numeric_limits<float>::max()) {}

    void triangle(const View& view, const RasterVertex* v, const RgbaImage& texture, const Colour& tint) {
        float sx[3], sy[3], sz[3];
        for (int i = 0; i < 3; ++i) {
            sx[i] = float(view.px) + (dot(v[i].world, view.right) - view.x0) / (view.x1 - view.x0) * float(view.width);
            // Rows run down while world up runs up: a point at y1 lands on the view's top edge,
            // one at y0 on its bottom edge.
            sy[i] = float(view.py) + (view.y1 - dot(v[i].world, view.up)) / (view.y1 - view.y0) * float(view.height);
            sz[i] = dot(v[i].world, view.forward);
        }
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-8f) {
            return;
        }
        // Clipping to the view's own rectangle keeps geometry wider than the frame out of the
        // neighbouring picture.
        const int minX = std::max(view.px, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int maxX = std::min(view.px + view.width - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int minY = std::max(view.py, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int maxY = std::min(view.py + view.height - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = minY; y <= maxY; ++y) {
            for (int x = minX; x <= maxX; ++x) {
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                // Dividing by the signed area makes the weights positive inside the triangle for
                // either winding, so leaves and fronds are drawn from both sides.
                const float w0 = ((sx[1] - cx) * (sy[2] - cy) - (sx[2] - cx) * (sy[1] - cy)) / area;
                const float w1 = ((sx[2] - cx) * (sy[0] - cy) - (sx[0] - cx) * (sy[2] - cy)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) {
                    continue;
                }
                shade(view, x, y, w0 * sz[0] + w1 * sz[1] + w2 * sz[2], v, w0, w1, w2, texture, tint);
            }
        }
    }

private:
    void shade(const View& view, int x, int y, float depth, const RasterVertex* v, float w0, float w1, float w2,
               const RgbaImage& texture, const Colour& tint) {
        float& stored = m_depth[size_t(y) * m_colour.width + x];
        // Forward points away from the viewer, so a smaller depth is nearer; on a tie the fragment
        // drawn first stays.
        if (depth >= stored) {
            return;
        }
        const float u = w0 * v[0].u + w1 * v[1].u + w2 * v[2].u;
        const float t = w0 * v[0].v + w1 * v[1].v + w2 * v[2].v;
        // Taking the fraction repeats the texture: u = -0.25 reads at 0.75. The clamp catches a
        // tiny negative u, whose fraction can round up to 1.0 and would index past the last
        // column.
        const int tx = std::clamp(int((u - std::floor(u)) * float(texture.width)), 0, texture.width - 1);
        const int ty = std::clamp(int((t - std::floor(t)) * float(texture.height)), 0, texture.height - 1);
        const uint8_t* texel = texture.at(tx, ty);
        // Depth is stored only after this test; otherwise the transparent gaps of a leaf card
        // would hide what lies behind them.
        if (texel[3] < 128) {
            return;
        }
        stored = depth;
        V3 n = add(add(mul(v[0].normal, w0), mul(v[1].normal, w1)), mul(v[2].normal, w2));
        const float len = std::sqrt(dot(n, n));
        n = len > 0 ? mul(n, 1 / len) : V3{0, 0, 1};
        if (dot(n, view.forward) > 0) {
            n = mul(n, -1);  // two-sided leaves face the viewer
        }
        const V3 light{0.3f, 0.2f, 0.93f};
        const float lit = 0.7f + 0.3f * std::max(0.0f, dot(n, light));
        put(m_colour, x, y,
            {float(texel[0]) / 255 * tint[0] * lit, float(texel[1]) / 255 * tint[1] * lit,
             float(texel[2]) / 255 * tint[2] * lit},
            1.0f);
        // The normal in the view's own axes: x right, y up, z toward the viewer.
        put(m_normal, x, y, {dot(n, view.right) * 0.5f + 0.5f, dot(n, view.up) * 0.5f + 0.5f, -dot(n, view.forward) * 0.5f + 0.5f},
            1.0f);
    }

    RgbaImage& m_colour;
    RgbaImage& m_normal;
    // Covers the whole atlas. The views' rectangles do not overlap, so it needs no clearing
    // between them.
    std::vector<float> m_depth;
};

V3 triple(const std::vector<float>& a, size_t i) { return {a[3 * i], a[3 * i + 1], a[3 * i + 2]}; }
V3 normalOf(const std::vector<uint8_t>& a, size_t i) {
    return {float(a[3 * i]) / 127.5f - 1, float(a[3 * i + 1]) / 127.5f - 1, float(a[3 * i + 2]) / 127.5f - 1};
}

// Draws the whole index list with one texture and ignores the level's draw calls and their
// materials. One or two indices left over at the end are skipped. Each index is used unchecked and
// must be below the vertex count.
void drawTriangles(Rasteriser& r, const View& view, const TreeTriangleLevelDesc& level, const RgbaImage& texture,
                   const Colour& tint) {
    for (size_t i = 0; i + 2 < level.indices.size(); i += 3) {
        RasterVertex v[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t index = level.indices[i + k];
            v[k] = {triple(level.positions, index), normalOf(level.normals, index), level.uv[2 * index],
                    level.uv[2 * index + 1]};
        }
        r.triangle(view, v, texture, tint);
    }
}

/// Cards face the view, as the shaders turn them to the camera.
void drawCards(Rasteriser& r, const View& view, const TreeCardLevelDesc& cards, const RgbaImage& texture) {
    static constexpr float kCorners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    for (size_t n = 0; n < cards.cardCount; ++n) {
        RasterVertex v[4];
        for (int k = 0; k < 4; ++k) {
            const V3 centre = triple(cards.centres, n);
            const V3 offset = add(mul(view.right, kCorners[k][0] * cards.sizes[2 * n]), mul(view.up, kCorners[k][1] * cards.sizes[2 * n + 1]));
            // A card owns four normals and four uv pairs, in the order of kCorners: corner 1 of
            // card 2 reads normal 9 and the uv floats 18 and 19.
            v[k] = {add(centre, offset), normalOf(cards.normals, 4 * n + k), cards.uv[8 * n + 2 * k], cards.uv[8 * n + 2 * k + 1]};
        }
        const RasterVertex first[3] = {v[0], v[1], v[2]};
        const RasterVertex second[3] = {v[0], v[2], v[3]};
        r.triangle(view, first, texture, {1, 1, 1});
        r.triangle(view, second, texture, {1, 1, 1});
    }
}

// A species may lack any of the kinds, a bare trunk for example, and calling front() on an empty
// vector is undefined, hence the checks.
void drawSpecies(Rasteriser& r, const View& view, const TreeSpeciesDesc& d, const TreeTextures& t) {
    if (!d.branches.empty()) {
        drawTriangles(r, view, d.branches.front(), t.bark, {1, 1, 1});
    }
    if (!d.fronds.empty()) {
        drawTriangles(r, view, d.fronds.front(), t.frond, {1, 1, 1});
    }
    if (!d.leafMeshes.empty()) {
        drawTriangles(r, view, d.leafMeshes.front(), t.leaf, {1, 1, 1});
    }
    if (!d.cards.empty()) {
        drawCards(r, view, d.cards.front(), t.leaf);
    }
}

/// Fills the colour of uncovered texels with the average covered colour, so filtering shows no dark rim.
void bleedColour(RgbaImage& image, const Colour& fallback) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = image.at(x, y);
            if (p[3] == 0) {
                p[0] = toByte(fallback[0]);
                p[1] = toByte(fallback[1]);
                p[2] = toByte(fallback[2]);
            }
        }
    }
}

// Expects bark, frond and leaf to be painted already, and the billboard's width, bottom, top and
// horizontal corners to be set; the view mapping divides by these extents, so none may be zero.
void paintBillboards(const TreeGrowth& g, TreeSpeciesDesc& d, TreeTextures& t) {
    t.billboard = blank(kAtlasWidth, kAtlasHeight);
    t.billboardNormal = blank(kAtlasWidth, kAtlasHeight);
    Rasteriser raster(t.billboard, t.billboardNormal);
    const float half = d.billboardWidth * 0.5f;
    d.billboardImages.clear();
    for (int i = 0; i < kBillboardViews; ++i) {
        // View i is taken from the azimuth 2 pi i / 8 around the tree, looking at it; right runs across.
        const float a = 2 * kPi * float(i) / float(kBillboardViews);
        // For i = 0 the viewer stands on the +x side and looks along -x with +y to the right; for
        // i = 2 on the +y side, looking along -y with -x to the right.
        const V3 forward{-std::cos(a), -std::sin(a), 0};
        const V3 right{-std::sin(a), std::cos(a), 0};
        const View view{right, {0, 0, 1}, forward, -half, half, d.billboardBottom, d.billboardTop,
                        i * kViewWidth, 0, kViewWidth, kViewHeight};
        drawSpecies(raster, view, d, t);
        d.billboardImages.push_back({float(i * kViewWidth) / kAtlasWidth, 0.0f, float(kViewWidth) / kAtlasWidth,
                                     float(kViewHeight) / kAtlasHeight});
    }
    // The first corner's x serves as half the side of a square centred on the origin.
    const float reach = std::fabs(d.horizontalCorners[0]);
    const View top{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -reach, reach, -reach, reach, 0, kViewHeight, kTopSide, kTopSide};
    drawSpecies(raster, top, d, t);
    d.horizontalCoords = {0.0f, 0.5f, float(kTopSide) / kAtlasWidth, 0.5f};
    bleedColour(t.billboard, {g.leaf[0], g.leaf[1], g.leaf[2]});
    bleedColour(t.billboardNormal, {0.5f, 0.5f, 1.0f});
}

// Colour averages only the covered texels while alpha averages all four, so leaf edges do not
// darken down the chain: one texel of value 200 and alpha 255 beside three empty ones gives colour
// 200 and alpha 63.
RgbaImage halveByCoverage(const RgbaImage& image) {
    const int w = std::max(image.width / 2, 1), h = std::max(image.height / 2, 1);
    RgbaImage out = blank(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[4] = {};
            int covered = 0;
            int colour[3] = {};
            for (int k = 0; k < 4; ++k) {
                // The min repeats the last row or column once a side has shrunk to 1: a 2 x 1
                // image reads its only row twice.
                const uint8_t* p = image.at(std::min(2 * x + (k & 1), image.width - 1), std::min(2 * y + (k >> 1), image.height - 1));
                for (int c = 0; c < 4; ++c) {
                    sum[c] += p[c];
                }
                if (p[3] > 0) {
                    ++covered;
                    for (int c = 0; c < 3; ++c) {
                        colour[c] += p[c];
                    }
                }
            }
            uint8_t* q = out.at(x, y);
            for (int c = 0; c < 3; ++c) {
                q[c] = uint8_t(covered ? colour[c] / covered : sum[c] / 4);
            }
            q[3] = uint8_t(sum[3] / 4);
        }
    }
    return out;
}

}  // namespace

// The order matters: the billboards sample the bark, leaf and frond textures, so they come last.
// The species' geometry is only read; its billboard images and horizontal coordinates are
// overwritten.
TreeTextures paintTree(const TreeGrowth& g, TreeSpeciesDesc& metres) {
    TreeTextures t;
    t.bark = paintBark(g);
    t.barkNormal = normalMap(kTextureSide, 2.5f, [&](int x, int y) { return barkHeight(x, y, g.seed); });
    t.leaf = paintLeafSheet(g, false);
    t.leafNormal = paintLeafSheet(g, true);
    t.frond = paintFrond(g);
    paintBillboards(g, metres, t);
    return t;
}

RgbaImage paintFarForest() {
    RgbaImage image = blank(kTextureSide, kTextureSide);
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const float crowns = valueNoise(float(x), float(y), 8, kTextureSide, 5);
            const float patches = fbm(float(x), float(y), kTextureSide, 9);
            const float k = 0.55f + 0.5f * crowns * crowns + 0.2f * patches;
            put(image, x, y, {0.16f * k, 0.27f * k, 0.1f * k}, 1.0f);
        }
    }
    return image;
}

RgbaImage paintFarForestNormal() {
    // Uses the same period and seed as the crowns in paintFarForest, so the bumps sit on the
    // painted crowns.
    return normalMap(kTextureSide, 3.0f, [](int x, int y) { return valueNoise(float(x), float(y), 8, kTextureSide, 5); });
}

RgbaImage paintFarForestNoise() {
    RgbaImage image = blank(kTextureSide, kTextureSide);
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const float n = fbm(float(x), float(y), kTextureSide, 21);
            put(image, x, y, {n, n, n}, 1.0f);
        }
    }
    return image;
}

std::string writeMippedDds(const RgbaImage& image) {
    std::vector<RgbaImage> chain{image};
    // Runs until both sides are 1, so 256 x 256 gives 9 levels and a 1024 x 512 atlas gives 11.
    while (chain.back().width > 1 || chain.back().height > 1) {
        chain.push_back(halveByCoverage(chain.back()));
    }
    DdsLayout layout;
    layout.format = DdsFormat::BGRA32;
    layout.width = image.width;
    layout.height = image.height;
    layout.mips = int(chain.size());
    return writeDds(layout, [&](int mip, int) { return packDdsPixels(chain[size_t(mip)], DdsFormat::BGRA32); });
}

}  // namespace assetgen
