// The road manager's files and the editor's geometry path: the road geometry file (Save2, and Load2 of a
// ".misroads" file with its magic), the unpacked road file (Load2), the emptying of the staging records,
// and CreateGeometry, which sorts built road meshes into the blocks' geometry areas and hands them out.

#include "roads/road/ProfileStrip.h"
#include "roads/road/RoadManager.h"

#include "core/Error.h"
#include "image/ImageBuffers.h"
#include "land/LandConf.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "sfs/ByteReader.h"
#include "sfs/SFS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// The create modes are the open modes with 0x100 added; Save2 and Load2 try the plain open first
// and go to the create mode only when that returns -1.
constexpr int kOpenRead = 0x8000;
constexpr int kOpenReadWrite = 0x8002;
constexpr int kCreateRead = 0x8100;
constexpr int kCreateReadWrite = 0x8102;
constexpr const char* kMisroads = ".misroads";
constexpr size_t kMisroadsLength = 9;
constexpr size_t kMaxPath = 255;
constexpr size_t kTableBytes = size_t(RoadManager::kGridSide) * RoadManager::kGridSide * 8;
// A geometry file starts with the 4-byte magic and then two 32-bit words, offset and size, for
// each grid block. The packed blocks follow, so the first one stored has offset kHeaderBytes.
constexpr size_t kHeaderBytes = 4 + kTableBytes;
// This cap also keeps the length within the unsigned count that readAll passes to Read.
constexpr size_t kMaxFileBytes = 256u << 20;
constexpr int kPrimitiveTriangle = 3;
constexpr int kPrimitivePair = 2;

// Stores v lowest byte first, so 0x01020304 becomes 04 03 02 01. It overwrites in place and never
// grows the vector: out must already hold at + 4 bytes.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

bool isMisroads(const char* name) {
    const size_t n = std::strlen(name);
    // The length is tested first, because for a shorter name the pointer n - kMisroadsLength would
    // lie before the string.
    return n >= kMisroadsLength && strcasecmp(name + n - kMisroadsLength, kMisroads) == 0;
}

// Finds the size by seeking to the end, then rewinds. An empty file succeeds with an empty vector,
// while a read that delivers fewer bytes than the size counts as a failure.
bool readAll(int64_t file, std::vector<uint8_t>& out) {
    const int64_t length = sfslib::Seek(file, 0, 2);
    if (length < 0 || size_t(length) > kMaxFileBytes || sfslib::Seek(file, 0, 0) != 0) {
        return false;
    }
    out.resize(size_t(length));
    unsigned got = 0;
    return length == 0 || (sfslib::Read(file, out.data(), unsigned(length), &got) && got == unsigned(length));
}

/// Writes bytes at the start of the file; on a short write puts back what was there and answers false.
bool writeKeepingOld(int64_t file, const std::vector<uint8_t>& bytes) {
    // Only the stretch about to be overwritten is saved. If the file is shorter than the new
    // bytes, had holds what was really there, and a failed read leaves nothing to put back.
    std::vector<uint8_t> old(bytes.size());
    unsigned had = 0;
    if (sfslib::Seek(file, 0, 0) != 0 || !sfslib::Read(file, old.data(), unsigned(old.size()), &had)) {
        had = 0;
    }
    unsigned put = 0;
    if (sfslib::Seek(file, 0, 0) == 0 && sfslib::Write(file, bytes.data(), unsigned(bytes.size()), &put) &&
        put == bytes.size()) {
        return true;
    }
    if (sfslib::Seek(file, 0, 0) == 0 && had) {
        sfslib::Write(file, old.data(), had, nullptr);
    }
    return false;
}

// A NaN or infinity in one of these floats makes readUnpackedEntry refuse the whole entry, before
// sortable coordinates or texture positions can be taken from it.
bool finiteVertex(const RoadVert& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u) &&
           std::isfinite(v.v) && std::isfinite(v.nx) && std::isfinite(v.ny) && std::isfinite(v.nz);
}

}  // namespace

// ---- saving

bool RoadManager::Save2(const char* fileName) {
    char named[corelib::LandConf::kValueSize];
    if (!fileName) {
        if (!corelib::LandConf::iniPath() ||
            !corelib::LandConf::GetFullName("[storage]", "roadGeom", named, int(sizeof named))) {
            corelib::CoreERROR("Not found: %s %s %s", corelib::LandConf::iniPath() ? corelib::LandConf::iniPath() : "",
                               "[storage]", "roadGeom");
        }
        fileName = named;
    }
    // Outside the editor nothing is written and the call still reports success.
    if (!m_editor) {
        return true;
    }
    // The header is reserved as zeros so that packed blocks can be appended behind it and
    // bytes.size() is directly a file offset. The real table is copied in once the last block is
    // packed.
    std::vector<uint8_t> bytes(kHeaderBytes, 0);
    put32(bytes, 0, kGeometryMagic);
    std::vector<uint32_t> table(size_t(kGridSide) * kGridSide * 2, 0);
    // Only blocks on the m_changed list, which distributeGeometry builds, are written. Grid blocks
    // not on it keep offset 0 and size 0, whatever an earlier file held for them.
    for (RoadBlockMesh* record = m_changed; record; record = record->next) {
        const int x = record->blockX, y = record->blockY;
        RoadBlockGeometry* area = geometryArea(x, y);
        // The table has kGridSide columns, so a larger x would land in the next row's entry and a
        // larger y past the end.
        if (!area || area->empty() || x >= kGridSide || y >= kGridSide) {
            continue;
        }
        roadpack::BlockMeshData data;
        data.vertices = area->vertices;
        for (int t = 0; t < roadpack::kTypes; ++t) {
            data.indices[t] = area->indices[t];
        }
        const std::vector<uint8_t> packed = roadpack::EncodeBlockMesh(data, x, y);
        // Rows run along x with two words per block: block (3, 2) starts at word (2 * kGridSide +
        // 3) * 2.
        const size_t entry = (size_t(y) * kGridSide + size_t(x)) * 2;
        // The offset has to be taken before the insert below moves the end of bytes.
        table[entry] = uint32_t(bytes.size());
        table[entry + 1] = uint32_t(packed.size());
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    for (size_t i = 0; i < table.size(); ++i) {
        put32(bytes, 4 + 4 * i, table[i]);
    }
    // The file may be the one the block reader reads records of: it sees the old file under the old table or
    // the new file under the new table, never one under the other.
    std::unique_lock guard(m_geometryLock);
    int64_t file = SFS_open(fileName, kOpenReadWrite);
    if (file == -1) {
        file = SFS_open(fileName, kCreateReadWrite);
    }
    if (file == -1) {
        // The lock is dropped before the message, so the block reader does not wait for the
        // report.
        guard.unlock();
        OutDebugInfoMB("Can't open/create file  %s", fileName);
        return false;
    }
    const bool written = writeKeepingOld(file, bytes);
    const bool closed = sfslib::Close(file) != 0;
    // The hook runs with the geometry lock still held, and after a failed write as well as a good
    // one.
    if (afterGeometryWritten) {
        afterGeometryWritten();
    }
    if (!written || !closed) {
        guard.unlock();
        corelib::WARNING("RoadManager::Save2: could not write '%s'; the old file is kept", fileName);
        return false;
    }
    // The table in memory is replaced only when the saved file is the one Load2 registered,
    // compared without case. Saving under another name leaves the reader on its old file and
    // table.
    if (!m_geometryPath.empty() && strcasecmp(m_geometryPath.c_str(), fileName) == 0) {
        m_geometryTable = table;
    }
    return true;
}

// ---- loading

void RoadManager::ClearBlockMeshes(bool keepBlockLayer) {
    for (auto& record : m_staging) {
        // A full clear unlinks the records and empties both layers; otherwise the block layers
        // stay and only the editor layers are emptied.
        if (!keepBlockLayer) {
            record->next = nullptr;
            record->block.Clear();
        } else if (record->next && !record->next->block.mesh) {
            record->next = nullptr;
        }
        record->editor.Clear();
    }
    // The list head goes together with the links, or it would still lead to a record that was just
    // emptied.
    if (!keepBlockLayer) {
        m_changed = nullptr;
    }
}

void RoadManager::Load2(const char* fileName) {
    if (!fileName) {
        return;
    }
    // A missing declaration in the editor means the device objects are not there yet.
    // ReleaseDeviceObjects also empties the staging records, so these are gone even if the file
    // then fails to open.
    if (!m_declaration && land::editorMode()) {
        ReleaseDeviceObjects();
        LoadRoadTypes();
        Restore();
    }
    int64_t file = SFS_open(fileName, kOpenRead);
    if (file == -1) {
        file = SFS_open(fileName, kCreateRead);
    }
    if (file == -1) {
        OutDebugInfoMB("Can't open/create file  %s", fileName);
        return;
    }
    std::vector<uint8_t> bytes;
    const bool read = readAll(file, bytes);
    sfslib::Close(file);
    if (!read) {
        corelib::WARNING("RoadManager::Load2: cannot read '%s'", fileName);
        return;
    }
    // The name alone decides what is cleared and which layer is filled: a ".misroads" file leaves
    // the block layers standing and its unpacked entries go to the editor layers.
    const bool misroads = isMisroads(fileName);
    ClearBlockMeshes(misroads);
    sfslib::ByteReader r(bytes.data(), bytes.size());
    const uint32_t first = bytes.size() >= 4 ? r.u32() : 0;
    // With the magic, no mesh is built here: only the path and the offset table are kept. A
    // ".misroads" file without the magic is read as unpacked entries below.
    if (misroads && first == kGeometryMagic) {
        // The size test guarantees that the loop below can read the whole table.
        if (std::strlen(fileName) > kMaxPath || bytes.size() < kHeaderBytes) {
            corelib::WARNING("RoadManager::Load2: '%s' is not a whole road geometry file", fileName);
            return;
        }
        std::vector<uint32_t> table(size_t(kGridSide) * kGridSide * 2);
        for (uint32_t& word : table) {
            word = r.u32();
        }
        // Path and table change under one lock, so a reader holding it cannot combine the new path
        // with the old table.
        std::lock_guard guard(m_geometryLock);
        m_geometryPath = fileName;
        m_geometryTable = std::move(table);
        return;
    }
    r.seek(0);
    sfslib::ByteReader entries(bytes.data(), bytes.size());
    // A file too short for a count, an empty one included, loads no blocks; a negative count does
    // the same.
    const int32_t blocks = bytes.size() >= 4 ? entries.i32() : 0;
    for (int32_t b = 0; b < blocks; ++b) {
        // A failed entry leaves the reader somewhere inside it, so the next one cannot be found
        // and loading stops. Entries before it stay loaded.
        if (!readUnpackedEntry(entries, bytes, misroads)) {
            corelib::WARNING("RoadManager::Load2: '%s' is damaged after %d block entries", fileName, b);
            return;
        }
    }
}

// An entry is x, y, the vertex count, the raw vertices, the number of types, and then for each
// type its number, index count and indices. Everything is checked before the record is touched, so
// a refused entry leaves the layer as it was.
bool RoadManager::readUnpackedEntry(sfslib::ByteReader& r, const std::vector<uint8_t>& bytes, bool misroads) {
    const int32_t x = r.i32(), y = r.i32();
    const uint32_t vertexCount = r.u32();
    RoadBlockMesh* record = staging(x, y);
    // The count is compared with the bytes left divided by the vertex size, which cannot overflow
    // as a product could, and this happens before memory is allocated for it.
    if (!r.ok() || !record || vertexCount > (bytes.size() - r.position()) / sizeof(RoadVert)) {
        return false;
    }
    std::vector<RoadVert> vertices(vertexCount);
    if (vertexCount) {
        // Vertices are copied as raw memory, so the layout of RoadVert is part of the file format.
        std::memcpy(vertices.data(), bytes.data() + r.position(), vertexCount * sizeof(RoadVert));
    }
    r.seek(r.position() + vertexCount * sizeof(RoadVert));
    if (!std::all_of(vertices.begin(), vertices.end(), finiteVertex)) {
        return false;
    }
    const int32_t typeEntries = r.i32();
    if (!r.ok() || typeEntries < 0 || typeEntries > RoadLayer::kMaxTypes) {
        return false;
    }
    auto mesh = std::make_unique<RoadLayerMesh>();
    std::vector<int> types;
    for (int32_t k = 0; k < typeEntries; ++k) {
        const int32_t type = r.i32();
        const uint32_t n = r.u32();
        // With 10 bytes left, at most 10 / 4 = 2 indices are accepted. The type must also be a
        // valid slot below roadpack::kTypes.
        if (!r.ok() || type < 0 || type >= roadpack::kTypes || n > (bytes.size() - r.position()) / 4) {
            return false;
        }
        std::vector<uint32_t> indices(n);
        for (uint32_t& index : indices) {
            index = r.u32();
            // With no vertices, any index at all fails here.
            if (index >= vertexCount) {
                return false;
            }
        }
        // Index set k and types[k] are added in step; drawLayer uses the same k for the type, the
        // set and the chunk.
        mesh->AddIndices(indices.data(), n, 0);
        types.push_back(type);
    }
    mesh->SetVertices(vertices.data(), vertices.size());
    record->blockX = x;
    record->blockY = y;
    RoadLayer& layer = misroads ? record->editor : record->block;
    layer.Clear();
    layer.mesh = std::move(mesh);
    layer.types = std::move(types);
    return true;
}

// ---- the editor's geometry

void RoadManager::setMeshBuilder(RoadMeshBuilder builder) { m_meshBuilder = std::move(builder); }

// Copies each primitive whole into the area of every block that holds one of its vertices, so a
// primitive on a border is stored in more than one area.
void RoadManager::sortIntoAreas(Road& road) {
    const RoadMeshArrays& mesh = road.mesh;
    const bool profile = road.type().isProfileType();
    // Profile types carry index pairs, which fillStagingLayer later extrudes into strips; the
    // others carry triangles.
    const int k = profile ? kPrimitivePair : kPrimitiveTriangle;
    const int type = road.typeIndex();
    if (type < 0 || type >= roadpack::kTypes) {
        return;
    }
    // A tail too short for a primitive is ignored: 7 indices of a triangle type give two triangles
    // and drop the last index.
    for (size_t first = 0; first + size_t(k) <= mesh.indices.size(); first += size_t(k)) {
        int blocks[kPrimitiveTriangle][2];
        int distinct = 0;
        bool valid = true;
        for (int i = 0; i < k; ++i) {
            const int index = mesh.indices[first + size_t(i)];
            if (index < 0 || size_t(index) >= mesh.vertices.size()) {
                // One bad index drops just this primitive; the loop goes on with the next.
                valid = false;
                break;
            }
            const RoadVert& v = mesh.vertices[size_t(index)];
            const int bx = int(v.x * (1.0f / kBlockSide)), by = int(v.y * (1.0f / kBlockSide));
            // Each block is noted once. A triangle with two vertices in block (4, 7) and one in
            // (5, 7) ends with distinct = 2.
            if (std::none_of(blocks, blocks + distinct, [&](const int* b) { return b[0] == bx && b[1] == by; })) {
                blocks[distinct][0] = bx;
                blocks[distinct][1] = by;
                ++distinct;
            }
        }
        for (int b = 0; valid && b < distinct; ++b) {
            RoadBlockGeometry* area = geometryArea(blocks[b][0], blocks[b][1]);
            if (!area) {
                continue;
            }
            // Vertices are not shared between primitives: a triangle added to an area that holds 6
            // vertices gets the indices 6, 7 and 8.
            const uint32_t base = uint32_t(area->vertices.size());
            for (int i = 0; i < k; ++i) {
                area->vertices.push_back(mesh.vertices[size_t(mesh.indices[first + size_t(i)])]);
                area->indices[type].push_back(base + uint32_t(i));
            }
        }
    }
}

void RoadManager::fillStagingLayer(RoadBlockMesh& record, const RoadBlockGeometry& area) {
    RoadLayer& layer = m_editor ? record.editor : record.block;
    layer.Clear();
    auto mesh = std::make_unique<RoadLayerMesh>();
    // Profile types are extruded first; their strips follow the area's vertices in one list.
    std::vector<RoadMeshArrays> strips;
    // total is the position where the next strip's vertices will start. With 90 area vertices and
    // strips of 40 and 24, the strips get bases 90 and 130 and total ends at 154.
    size_t total = area.vertices.size();
    for (int t = 0; t < roadpack::kTypes; ++t) {
        const std::vector<uint32_t>& list = area.indices[t];
        if (list.empty()) {
            continue;
        }
        const XMLRoadData* type = types.type(t);
        if (!type || !type->isProfileType()) {
            // These indices already count from the start of the area's vertices, hence base 0. An
            // unknown type is also handled as plain triangles.
            mesh->AddIndices(list.data(), uint32_t(list.size()), 0);
            layer.PushType(t);
            continue;
        }
        const std::shared_ptr<const RoadProfileMesh> profile = type->profile;
        if (!profile) {
            corelib::WARNING("RoadManager::UnpackMeshRoad : Road mesh is NULL");
            continue;
        }
        RoadMeshArrays strip;
        const std::vector<int32_t> pairs(list.begin(), list.end());
        BuildProfileStrip(0, *profile, area.vertices.data(), int(area.vertices.size()), pairs.data(), int(pairs.size()),
                          strip, landscapeGroundHeight());
        // A strip without vertices adds neither an index set nor a type, which keeps the two lists
        // in step.
        if (strip.vertices.empty()) {
            continue;
        }
        const std::vector<uint32_t> indices(strip.indices.begin(), strip.indices.end());
        mesh->AddIndices(indices.data(), uint32_t(indices.size()), uint32_t(total));
        layer.PushType(t);
        total += strip.vertices.size();
        strips.push_back(std::move(strip));
    }
    if (mesh->setCount() > 0) {
        corelib::TImageBuffers::Lock scratch("RM:CrGeom");
        auto* gathered = static_cast<RoadVert*>(scratch.Reserve(total * sizeof(RoadVert)));
        RoadVert* at = std::copy(area.vertices.begin(), area.vertices.end(), gathered);
        // Strips must be copied in the order they were pushed, since their bases were worked out
        // in that order.
        for (const RoadMeshArrays& strip : strips) {
            at = std::copy(strip.vertices.begin(), strip.vertices.end(), at);
        }
        mesh->SetVertices(gathered, total);
    }
    layer.mesh = std::move(mesh);
}

// Rebuilds the areas from the roads startID to endID, the end included; a negative endID means up
// to the last road. With 10 roads, (2, 4) builds 2, 3 and 4. The areas are emptied first, so roads
// outside the range leave no geometry there.
void RoadManager::CreateGeometry(int startID, int endID) {
    for (RoadBlockGeometry& area : m_areas) {
        area.clear();
    }
    ClearBlockMeshes(m_editor);
    const int count = roadCount();
    const int end = std::min(endID < 0 ? count : endID + 1, count);
    for (int i = std::max(startID, 0); i < end; ++i) {
        Road* r = road(i);
        if (!r) {
            continue;
        }
        r->PrepareBuild(i, nullptr, nullptr, 0, 0, m_editor);
        // A road with the texture "null", or any road while no builder is set, skips the builder
        // but still goes through sorting and ReleaseMesh.
        if (strcasecmp(r->type().texture.c_str(), "null") != 0 && m_meshBuilder) {
            const XMLRoadData* type = types.type(r->typeIndex());
            m_meshBuilder(*r, roadScratchSet(0), type ? type->profile.get() : nullptr, i);
        }
        sortIntoAreas(*r);
        // The areas hold their own copies by now, so the road's arrays can go before the next road
        // is built.
        r->ReleaseMesh();
    }
    distributeGeometry();
}

void RoadManager::distributeGeometry() {
    m_changed = nullptr;
    int i0 = 0, j0 = 0, i1 = kGridSide - 1, j1 = kGridSide - 1;
    // Without a block manager the whole grid is used; with one, only the loaded range, both ends
    // included.
    if (m_blocks) {
        m_blocks->GetLoadedBlocks(&i0, &j0, &i1, &j1);
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                // Blocks hold pointers to staging records, so they let go of them before the loop
                // below refills the records.
                THFBlock::ReleaseSecondRoadMesh(m_blocks->block(i, j));
            }
        }
    }
    // Clamping to the staging grid is what allows geometryArea and staging to be dereferenced
    // below without a null test.
    for (int bx = std::max(i0, 0); bx <= std::min(i1, kStagingSide - 1); ++bx) {
        for (int by = std::max(j0, 0); by <= std::min(j1, kStagingSide - 1); ++by) {
            RoadBlockGeometry& area = *geometryArea(bx, by);
            const bool indexed = std::any_of(std::begin(area.indices), std::end(area.indices),
                                             [](const std::vector<uint32_t>& l) { return !l.empty(); });
            if (area.empty() || !indexed) {
                continue;
            }
            RoadBlockMesh& record = *staging(bx, by);
            // Records are pushed at the front, so Save2 meets them in the reverse of this loop's
            // order.
            record.next = m_changed;
            m_changed = &record;
            record.blockX = bx;
            record.blockY = by;
            fillStagingLayer(record, area);
            // A record without a loaded block still stays on the list.
            if (THFBlock* block = m_blocks ? m_blocks->block(bx, by) : nullptr) {
                THFBlock::SetSecondRoadMesh(block, &record);
            }
        }
    }
}
