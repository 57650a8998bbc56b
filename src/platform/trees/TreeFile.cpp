/*
 * Parses a species file held in memory into TreeFile::Contents and checks it on the way. One
 * ByteReader walks the bytes from front to back, so the order of the read calls is the file layout
 * itself. Materials come before the billboards and meshes because their number is needed to check
 * the material indices there. A failed check throws Refused through all the helpers, and
 * TreeFile::Read turns it into a false result with an error text; the contents may then be partly
 * filled.
 */
#include "platform/trees/TreeFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

namespace SpeedTree {
namespace {

/// A refusal, carrying its text to `TreeFile::Read`.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text beyond 255 characters is cut off. The exception keeps its own copy, so the local buffer may
// go. The arguments pass straight to snprintf, so their types must match the format exactly, for
// example %zu for std::size_t.
template <class... Args>
[[noreturn]] void refuse(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    throw Refused(text);
}

/// The one reader of a file's bytes: every read checks the bytes left, every array's length is checked
/// before it is allocated, every float must be finite.
class ByteReader {
public:
    // Borrows the bytes without copying them, so they must stay in place while the reader is in
    // use.
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t offset() const { return m_offset; }
    // Cannot wrap below zero, because the offset only moves after need has confirmed that the
    // bytes are there.
    std::size_t left() const { return m_size - m_offset; }

    void need(std::size_t bytes, const char* what) {
        // Comparing with the bytes left, instead of adding the request to the offset, keeps a huge
        // request from overflowing and passing.
        if (bytes > left()) {
            refuse("file ends early at byte %zu (%s needs %zu bytes, %zu left)", m_offset, what, bytes, left());
        }
    }
    void raw(void* out, std::size_t bytes, const char* what) {
        need(bytes, what);
        if (bytes > 0) {  // an empty list has no storage to copy into
            std::memcpy(out, m_data + m_offset, bytes);
        }
        m_offset += bytes;
    }
    std::uint8_t u8(const char* what) {
        std::uint8_t v;
        raw(&v, 1, what);
        return v;
    }
    std::uint32_t u32(const char* what) {
        std::uint8_t b[4];
        raw(b, 4, what);
        // Values are little-endian whatever the host's byte order: bytes 01 02 00 00 give 1 + 2 x
        // 256 = 513.
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    float f32(const char* what) {
        const std::uint32_t bits = u32(what);
        float v;
        std::memcpy(&v, &bits, 4);
        // Range checks further on rely on this: a NaN makes every ordering comparison false, so a
        // test such as radius < 0 would let it through.
        if (!std::isfinite(v)) {
            // The offset has already moved past the float, so 4 is taken off to report where it
            // starts.
            refuse("%s at byte %zu is not a finite number", what, m_offset - 4);
        }
        return v;
    }
    /// A count, checked to be at most `limit` and to leave room for count x bytesEach.
    std::uint32_t count(const char* what, std::uint64_t bytesEach, std::uint32_t limit = UINT32_MAX) {
        const std::uint32_t n = u32(what);
        if (n > limit) {
            refuse("%s %u exceeds the limit of %u", what, n, limit);
        }
        // The product is formed in 64 bits: 0x40000001 items of 4 bytes would wrap to 4 in 32 bits
        // and seem to fit. Callers pass the smallest size an item can have, so a passing count
        // bounds the allocation that follows by the real file size. With bytesEach 0 this test is
        // skipped and only the limit applies.
        if (bytesEach > 0 && std::uint64_t(n) * bytesEach > left()) {
            refuse("%s %u needs %llu bytes, %zu left", what, n, (unsigned long long)(n * bytesEach), left());
        }
        return n;
    }
    Vec3 vec3(const char* what) {
        const float x = f32(what);
        const float y = f32(what);
        return {x, y, f32(what)};
    }
    Vec4 vec4(const char* what) {
        const Vec3 v = vec3(what);
        return {v.x, v.y, v.z, f32(what)};
    }
    void floats(std::vector<float>& out, std::size_t n, const char* what) {
        // Checked before the resize, so a short file is refused without allocating for data it
        // does not hold.
        need(n * 4, what);
        out.resize(n);
        for (float& v : out) {
            v = f32(what);
        }
    }
    void bytes(std::vector<std::uint8_t>& out, std::size_t n, const char* what) {
        need(n, what);
        out.resize(n);
        raw(out.data(), n, what);
    }
    std::string text(const char* what) {
        // One length byte precedes the characters, so a text has 0 to 255 bytes and no terminator
        // in the file.
        const std::size_t n = u8(what);
        std::string s(n, '\0');
        raw(s.data(), n, what);
        return s;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

void readSignature(ByteReader& in) {
    char signature[4] = {};
    // Tested here rather than left to raw, so that a tiny or empty input is reported as not being
    // a species file instead of as one that ends early.
    if (in.left() < sizeof signature) {
        refuse("not a species file (no signature)");
    }
    in.raw(signature, sizeof signature, "signature");
    if (std::memcmp(signature, TreeFile::kSignature, sizeof signature) != 0) {
        refuse("not a species file (no signature)");
    }
    const std::uint32_t version = in.u32("version");
    if (version != TreeFile::kVersion) {
        refuse("species file version %u is not %u", version, TreeFile::kVersion);
    }
}

void readHead(ByteReader& in, TreeFile::Contents& out) {
    const Vec3 min = in.vec3("extents");
    const Vec3 max = in.vec3("extents");
    // Equal bounds pass, so a flat or single-point box is accepted.
    if (min.x > max.x || min.y > max.y || min.z > max.z) {
        refuse("extents are inside out");
    }
    out.extents = CExtents(min, max);

    SLodProfile& p = out.profileDistances;
    // Any non-zero byte counts as true. The four distances are present in the file either way and
    // must be read to keep the position right, but their order matters only when the flag is set.
    // Equal neighbours pass: 10, 30, 30, 80 is accepted.
    p.valid = in.u8("profile flag") != 0;
    p.highDetail3d = in.f32("profile");
    p.lowDetail3d = in.f32("profile");
    p.billboardStart = in.f32("profile");
    p.billboardFinal = in.f32("profile");
    if (p.valid && !(0.0f <= p.highDetail3d && p.highDetail3d <= p.lowDetail3d &&
                     p.lowDetail3d <= p.billboardStart && p.billboardStart <= p.billboardFinal)) {
        refuse("level-of-detail distances are not ascending");
    }

    CWind::SParams& w = out.wind;
    w.direction = in.vec3("wind");
    // The order of this list is the order of the floats in the file; moving an entry would load
    // values into the wrong parameters without any error.
    float* tuning[] = {&w.trunkFrequency, &w.branchFrequency, &w.leafFrequency,  &w.frondFrequency,
                       &w.trunkDistance,  &w.branchDistance,  &w.leafDistance,   &w.frondDistance,
                       &w.leafTumble,     &w.leafTwitch,      &w.leafFlutter,    &w.rippleFrequency,
                       &w.rippleDistance, &w.rippleTiling,    &w.gustFrequency,  &w.gustAmount};
    for (float* value : tuning) {
        *value = in.f32("wind");
    }
}

void readMaterials(ByteReader& in, std::vector<SMaterial>& out) {
    // The smallest record has only empty texture names: 22 floats of 4 bytes, plus one length byte
    // for each texture layer.
    constexpr std::uint64_t kSmallest = 22 * 4 + kTextureLayerCount;
    const std::uint32_t n = in.count("material count", kSmallest, TreeFile::kMaxMaterials);
    out.resize(n);
    for (SMaterial& m : out) {
        m.ambient = in.vec4("material colour");
        m.diffuse = in.vec4("material colour");
        m.specular = in.vec4("material colour");
        m.emissive = in.vec4("material colour");
        for (float& s : m.scalars) {
            s = in.f32("material scalar");
        }
        for (std::string& name : m.textures) {
            name = in.text("texture name");
        }
    }
}

void readCollision(ByteReader& in, std::vector<SCollisionObject>& out) {
    // Each object takes 16 bytes: three floats of centre and one of radius. A radius of 0 is
    // accepted.
    const std::uint32_t n = in.count("collision object count", 16, TreeFile::kMaxCollisionObjects);
    out.resize(n);
    for (SCollisionObject& c : out) {
        c.centre = in.vec3("collision centre");
        c.radius = in.f32("collision radius");
        if (c.radius < 0.0f) {
            refuse("collision object with a negative radius");
        }
    }
}

void readBillboards(ByteReader& in, SGeometry& g) {
    g.billboardMaterial = in.u32("billboard material");
    SVerticalBillboards& v = g.verticalBillboards;
    v.width = in.f32("billboard size");
    v.bottom = in.f32("billboard size");
    v.top = in.f32("billboard size");
    const std::uint32_t images = in.count("billboard image count", 16, TreeFile::kMaxBillboardImages);
    // Each image has four floats, which matches the 16 bytes an image was counted at.
    in.floats(v.texCoords, std::size_t(images) * 4, "billboard image");
    // The sizes are judged only when there are images to use them; without images they are read
    // and left as they are.
    if (images > 0 && (v.width < 0.0f || v.bottom > v.top)) {
        refuse("vertical billboard of width %g from %g to %g", v.width, v.bottom, v.top);
    }
    SHorizontalBillboard& h = g.horizontalBillboard;
    h.present = in.u8("horizontal billboard flag") != 0;
    for (Vec3& corner : h.corners) {
        corner = in.vec3("horizontal billboard corner");
    }
    for (float& t : h.texCoords) {
        t = in.f32("horizontal billboard coordinates");
    }
    // The index is checked only if some billboard will use it, so a species without billboards may
    // hold any number here. The materials must already be loaded.
    if ((images > 0 || h.present) && g.billboardMaterial >= g.materials.size()) {
        refuse("billboard material %u of %zu materials", g.billboardMaterial, g.materials.size());
    }
}

/// Draw calls of one level: at most one a material, back to back over [0, total).
template <class Call, class Range>
void checkCalls(const std::vector<Call>& calls, std::uint32_t total, std::size_t materials, const char* kind,
                std::size_t level, Range range) {
    // The caller's range function returns the first element and the count of a call, which lets
    // index ranges and card ranges share these checks.
    std::set<std::uint32_t> seen;
    // Held in 64 bits so that large counts cannot wrap round to the expected total.
    std::uint64_t end = 0;
    for (std::size_t c = 0; c < calls.size(); ++c) {
        const auto [first, count] = range(calls[c]);
        if (calls[c].material >= materials) {
            refuse("%s level %zu draw call %zu: material %u of %zu", kind, level, c, calls[c].material, materials);
        }
        if (!seen.insert(calls[c].material).second) {
            refuse("%s level %zu: material %u has two draw calls", kind, level, calls[c].material);
        }
        // Each call must start where the last one ended. For a total of 18, the calls (0, 6) and
        // (6, 12) pass, while (0, 6) and (7, 11) fail because 7 is not 6.
        if (first != end || count == 0) {
            refuse("%s level %zu draw call %zu starts at %u, not %llu, or is empty", kind, level, c, first,
                   (unsigned long long)end);
        }
        end += count;
    }
    // Together with the checks above this proves that each range lies inside the total, which
    // callers rely on when they index. A total of 0 passes only with an empty call list.
    if (end != total) {
        refuse("%s level %zu: draw calls cover %llu of %u", kind, level, (unsigned long long)end, total);
    }
}

// Reads one level in the order counts, indices, draw calls, vertex data. The indices are verified
// before the vertex arrays are allocated, so a level with bad indices is refused early.
SIndexedTriangles readTriangleLevel(ByteReader& in, std::size_t materials, const char* kind, std::size_t level) {
    constexpr std::uint32_t kKnown = TreeFile::kLodPositions | TreeFile::kDetailCoords | TreeFile::kSecondCoords |
                                     TreeFile::kAmbientOcclusion | TreeFile::kWindData | TreeFile::kIndices32;
    // A vertex takes at least 26 bytes: 12 for the position, 6 for normal and tangent, 8 for the
    // diffuse coordinates. The optional streams only add to that.
    constexpr std::uint64_t kSmallestVertex = 12 + 6 + 8;
    SIndexedTriangles t;
    t.vertexCount = in.count("vertex count", kSmallestVertex);
    const std::uint32_t flags = in.u32("level flags");
    // An unknown flag could stand for a stream of unknown length, after which all later reads
    // would be out of place, so the file is refused.
    if (flags & ~kKnown) {
        refuse("%s level %zu has unknown flags 0x%x", kind, level, flags);
    }
    t.windScalar = in.f32("wind scalar");
    const bool wide = flags & TreeFile::kIndices32;
    const std::uint32_t indexCount = in.count("index count", wide ? 4 : 2);
    // Seven indices, for instance, would leave one over after two triangles.
    if (indexCount % 3 != 0) {
        refuse("%s level %zu: %u indices are not whole triangles", kind, level, indexCount);
    }
    if (wide) {
        t.indices32.resize(indexCount);
        for (std::uint32_t& i : t.indices32) {
            i = in.u32("index");
        }
    } else {
        t.indices16.resize(indexCount);
        for (std::uint16_t& i : t.indices16) {
            std::uint8_t b[2];
            in.raw(b, 2, "index");
            i = std::uint16_t(b[0] | b[1] << 8);
        }
    }
    // Each call is stored as five 32-bit values, 20 bytes.
    const std::uint32_t callCount = in.count("draw call count", 20, TreeFile::kMaxMaterials);
    t.drawCalls.resize(callCount);
    for (SDrawCall& c : t.drawCalls) {
        c.material = in.u32("draw call");
        c.firstIndex = in.u32("draw call");
        c.indexCount = in.u32("draw call");
        c.firstVertex = in.u32("draw call");
        c.vertexCount = in.u32("draw call");
    }
    checkCalls(t.drawCalls, indexCount, materials, kind, level,
               [](const SDrawCall& c) { return std::pair(c.firstIndex, c.indexCount); });
    for (std::size_t c = 0; c < t.drawCalls.size(); ++c) {
        const SDrawCall& call = t.drawCalls[c];
        // Widened before adding, since two 32-bit values could wrap to a small sum and pass.
        if (std::uint64_t(call.firstVertex) + call.vertexCount > t.vertexCount) {
            refuse("%s level %zu draw call %zu: vertices %u + %u of %u", kind, level, c, call.firstVertex,
                   call.vertexCount, t.vertexCount);
        }
        // checkCalls has shown that this range ends within the index list, so the sum cannot
        // overflow and Index stays in bounds.
        for (std::uint32_t i = call.firstIndex; i < call.firstIndex + call.indexCount; ++i) {
            const std::uint32_t v = t.Index(i);
            // The first test guards the subtraction in the second from wrapping. With firstVertex
            // 100 and vertexCount 50, vertices 100 to 149 pass and 150 is refused.
            if (v < call.firstVertex || v - call.firstVertex >= call.vertexCount) {
                refuse("%s level %zu draw call %zu: index %u names vertex %u outside %u + %u", kind, level, c, i,
                       v, call.firstVertex, call.vertexCount);
            }
        }
    }
    const std::size_t n = t.vertexCount;
    // From here on the streams follow one another whole, not interleaved by vertex. Those whose
    // flag is clear take no bytes, and their vectors stay empty.
    in.floats(t.positions, n * 3, "positions");
    if (flags & TreeFile::kLodPositions) {
        in.floats(t.lodPositions, n * 3, "LOD positions");
    }
    in.bytes(t.normals, n * 3, "normals");
    in.bytes(t.tangents, n * 3, "tangents");
    in.floats(t.texCoordsDiffuse, n * 2, "diffuse coordinates");
    if (flags & TreeFile::kDetailCoords) {
        in.floats(t.texCoordsDetail, n * 2, "detail coordinates");
    }
    if (flags & TreeFile::kSecondCoords) {
        in.floats(t.texCoordsSecond, n * 2, "second coordinates");
    }
    if (flags & TreeFile::kAmbientOcclusion) {
        in.bytes(t.ambientOcclusion, n, "ambient occlusion");
    }
    if (flags & TreeFile::kWindData) {
        in.bytes(t.windData, n * 6, "wind data");
    }
    return t;
}

SLeafCards readCardLevel(ByteReader& in, std::size_t materials, std::size_t level) {
    constexpr std::uint32_t kKnown = TreeFile::kCardAmbientOcclusion | TreeFile::kCardWindData | TreeFile::kCardExtras;
    // A card takes at least 92 bytes: 36 for its nine floats of centre, size, scale and pivot,
    // then for each of four corners 6 bytes of normal and tangent and 8 of coordinates.
    constexpr std::uint64_t kSmallestCard = 36 + 4 * (6 + 8);
    SLeafCards cards;
    cards.cardCount = in.count("card count", kSmallestCard);
    const std::uint32_t flags = in.u32("card flags");
    if (flags & ~kKnown) {
        refuse("leaf card level %zu has unknown flags 0x%x", level, flags);
    }
    cards.windScalar = in.f32("wind scalar");
    const std::uint32_t callCount = in.count("draw call count", 12, TreeFile::kMaxMaterials);
    cards.drawCalls.resize(callCount);
    for (SLeafCardDrawCall& c : cards.drawCalls) {
        c.material = in.u32("draw call");
        c.firstCard = in.u32("draw call");
        c.cardCount = in.u32("draw call");
    }
    // These ranges count cards, not indices, and must cover all the cards of the level.
    checkCalls(cards.drawCalls, cards.cardCount, materials, "leaf card", level,
               [](const SLeafCardDrawCall& c) { return std::pair(c.firstCard, c.cardCount); });
    const std::size_t n = cards.cardCount;
    // Centres, sizes, scales, pivots, occlusion and wind data are stored once a card; normals,
    // tangents, coordinates and extras once a corner.
    const std::size_t corners = n * SLeafCards::kCorners;
    in.floats(cards.centres, n * 3, "card centres");
    in.floats(cards.sizes, n * 2, "card sizes");
    in.floats(cards.scales, n * 2, "card scales");
    in.floats(cards.pivots, n * 2, "card pivots");
    if (flags & TreeFile::kCardAmbientOcclusion) {
        in.bytes(cards.ambientOcclusion, n, "card ambient occlusion");
    }
    if (flags & TreeFile::kCardWindData) {
        in.bytes(cards.windData, n * 5, "card wind data");
    }
    in.bytes(cards.normals, corners * 3, "card normals");
    in.bytes(cards.tangents, corners * 3, "card tangents");
    in.floats(cards.texCoords, corners * 2, "card coordinates");
    if (flags & TreeFile::kCardExtras) {
        in.floats(cards.extras, corners, "card extras");
    }
    return cards;
}

std::vector<SIndexedTriangles> readTriangleKind(ByteReader& in, std::size_t materials, const char* kind) {
    // A level has no fixed smallest size given here, so only the limit on levels is checked; each
    // level then checks its own bytes. A count of 0 gives an empty list, meaning the species lacks
    // this kind.
    const std::uint32_t levels = in.count("level count", 0, kMaxLods);
    std::vector<SIndexedTriangles> out;
    for (std::uint32_t l = 0; l < levels; ++l) {
        out.push_back(readTriangleLevel(in, materials, kind, l));
    }
    return out;
}

}  // namespace

// Pass fresh contents: card levels are appended to whatever the list already holds. The error text
// is written only when the result is false, and the contents should then be discarded, as the
// sections read before the failure remain in them.
bool TreeFile::Read(const std::uint8_t* data, std::size_t size, Contents& out, std::string& error) {
    // A null pointer with size 0 goes on and is refused by the signature check, before any byte is
    // touched.
    if (!data && size > 0) {
        error = "no data";
        return false;
    }
    try {
        ByteReader in(data, size);
        readSignature(in);
        readHead(in, out);
        readMaterials(in, out.geometry.materials);
        readCollision(in, out.collisionObjects);
        readBillboards(in, out.geometry);
        const std::size_t materials = out.geometry.materials.size();
        out.geometry.branches = readTriangleKind(in, materials, "branch");
        out.geometry.fronds = readTriangleKind(in, materials, "frond");
        out.geometry.leafMeshes = readTriangleKind(in, materials, "leaf mesh");
        const std::uint32_t cardLevels = in.count("level count", 0, kMaxLods);
        for (std::uint32_t l = 0; l < cardLevels; ++l) {
            out.geometry.leafCards.push_back(readCardLevel(in, materials, l));
        }
        // Left-over bytes mean that the counts and the file disagree, so the species is refused
        // even though each section was read without complaint.
        if (in.left() != 0) {
            refuse("%zu bytes after the end of the species", in.left());
        }
        return true;
    } catch (const Refused& refused) {
        error = refused.what();
        return false;
    } catch (const std::bad_alloc&) {
        // Counts are bounded by the file size, but memory can still run out; this becomes an
        // ordinary refusal instead of an exception for the caller.
        error = "out of memory";
        return false;
    }
}

}  // namespace SpeedTree
