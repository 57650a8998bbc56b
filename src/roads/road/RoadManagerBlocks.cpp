// The road manager's block meshes: packing, unpacking into the blocks' road records (block files, the
// host's PassRoads and PassRiverBank, the road geometry file) and the block loader's step.

#include "roads/road/ProfileStrip.h"
#include "roads/road/RoadManager.h"

#include "core/Error.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/THFBlock.h"
#include "sfs/SFS.h"

#include <cstring>

namespace {

// Passed as the open mode when ReadGeometryRecord opens the geometry file.
constexpr int kOpenRead = 0x8000;
// Upper bound on one geometry record, 64 * 1048576 = 67108864 bytes. A larger size in the table is
// treated like an absent record, so a bad entry cannot trigger a huge allocation.
constexpr uint32_t kMaxRecordBytes = 64u << 20;

// Creates the slot's record on first use and returns it. A negative blockX marks a record not yet
// tied to a block, so the coordinates are stamped once and a later unpack into the same slot keeps
// them.
RoadBlockMesh& recordOf(std::unique_ptr<RoadBlockMesh>& slot, const THFBlock& block) {
    if (!slot) {
        slot = std::make_unique<RoadBlockMesh>();
    }
    if (slot->blockX < 0) {
        slot->blockX = block.i();
        slot->blockY = block.j();
    }
    return *slot;
}

/// The decoded mesh of an unpack buffer, or false (with the warning) when it is damaged.
bool decodeBuffer(const THFBlock& block, const uint32_t* buffer, size_t available, roadpack::BlockMeshData& out,
                  const char* what) {
    const uint8_t* mesh = nullptr;
    size_t size = 0;
    // The order matters: the mesh is first located within the available bytes, and the decoder
    // runs only if that set the pointer and size. Either failure gives the same warning and
    // result.
    if (!roadpack::MeshOfUnpackBuffer(buffer, available, &mesh, &size) ||
        !roadpack::DecodeBlockMesh(mesh, size, block.i(), block.j(), out)) {
        corelib::WARNING("RoadManager::%s : block [%d, %d] has a damaged mesh; dropped", what, block.i(), block.j());
        return false;
    }
    return true;
}

}  // namespace

void RoadManager::PackVertex(const RoadVert* vertex, int blockX, int blockY, uint8_t* out16) {
    roadpack::PackVertex(*vertex, blockX, blockY, out16);
}

// Rebuilds one layer from decoded data. Triangle lists are used as they are, while a profile
// type's list holds index pairs from which its strip is generated here. AddIndices and PushType
// are called together for each kept type, so the layer's type order matches the mesh's index
// lists.
void RoadManager::UnpackIntoLayer(RoadLayer& layer, const roadpack::BlockMeshData& data) {
    layer.Clear();
    auto mesh = std::make_unique<RoadLayerMesh>();
    // A working copy, because strips are appended behind the decoded vertices while data.vertices
    // must stay as the source for each strip.
    std::vector<RoadVert> vertices = data.vertices;
    for (int t = 0; t < roadpack::kTypes; ++t) {
        const std::vector<uint32_t>& list = data.indices[t];
        if (list.empty()) {
            continue;
        }
        bool profileType = false;
        std::shared_ptr<const RoadProfileMesh> profile;
        {
            // The lock covers just the table lookup. Copying the shared pointer keeps the profile
            // mesh alive for the strip build below, which runs unlocked. An index with no loaded
            // type leaves profileType false, so its list is taken as plain triangles.
            std::lock_guard guard(m_typesLock);
            if (const XMLRoadData* type = types.type(t)) {
                profileType = type->isProfileType();
                profile = type->profile;
            }
        }
        if (!profileType) {
            // Triangle indices already count from the start of the decoded vertices, hence base 0.
            mesh->AddIndices(list.data(), uint32_t(list.size()), 0);
            layer.PushType(t);
            continue;
        }
        // Without a profile no strip can be made, so the type is left out of both the mesh and the
        // layer's type list.
        if (!profile) {
            corelib::WARNING("RoadManager::UnpackMeshRoad : Road mesh is NULL");
            continue;
        }
        RoadMeshArrays strip;
        // BuildProfileStrip is given signed indices, so the unsigned list is copied into that
        // form.
        std::vector<int32_t> pairs(list.begin(), list.end());
        BuildProfileStrip(0, *profile, data.vertices.data(), int(data.vertices.size()), pairs.data(), int(pairs.size()),
                          strip, landscapeGroundHeight());
        if (strip.vertices.empty()) {
            continue;
        }
        // The base must be taken before the insert. With 100 decoded vertices and a first strip of
        // 40, base is 100, the strip's vertex 5 lands at 105, and the next strip starts at 140.
        const uint32_t base = uint32_t(vertices.size());
        vertices.insert(vertices.end(), strip.vertices.begin(), strip.vertices.end());
        std::vector<uint32_t> indices(strip.indices.begin(), strip.indices.end());
        mesh->AddIndices(indices.data(), uint32_t(indices.size()), base);
        layer.PushType(t);
    }
    // Vertices are handed over after the loop, once the last strip has been appended, and the
    // finished mesh then moves into the layer, which owns it.
    mesh->SetVertices(vertices.data(), vertices.size());
    layer.mesh = std::move(mesh);
}

// Unpacks a road buffer into one of the two layers of the block's road record: the editor layer or
// the block layer. The other layer is left alone, so both sources can be loaded one after the
// other.
void RoadManager::UnpackBlockRoads(THFBlock* block, const uint32_t* buffer, bool editorLayer, size_t available) {
    if (!block || !buffer) {
        return;
    }
    roadpack::BlockMeshData data;
    const bool ok = decodeBuffer(*block, buffer, available, data, "UnpackBlockRoads");
    RoadBlockMesh& record = recordOf(block->roads, *block);
    RoadLayer& layer = editorLayer ? record.editor : record.block;
    // A damaged buffer empties its target layer, so the block doesn't keep showing the mesh from
    // an earlier unpack.
    if (!ok) {
        layer.Clear();
        return;
    }
    UnpackIntoLayer(layer, data);
}

// Works like UnpackBlockRoads, but on the separate riverBanks record, where it fills the block
// layer.
void RoadManager::UnpackBlockRiverBank(THFBlock* block, const uint32_t* buffer, size_t available) {
    if (!block || !buffer) {
        return;
    }
    roadpack::BlockMeshData data;
    const bool ok = decodeBuffer(*block, buffer, available, data, "UnpackBlockRiverBank");
    RoadBlockMesh& record = recordOf(block->riverBanks, *block);
    if (!ok) {
        record.block.Clear();
        return;
    }
    UnpackIntoLayer(record.block, data);
}

// Host entry by block coordinates. With no block manager, or no block at that position, the data
// is dropped silently.
void RoadManager::PassRoads(int x, int y, const void* data, size_t available) {
    if (THFBlock* block = m_blocks ? m_blocks->block(x, y) : nullptr) {
        UnpackBlockRoads(block, static_cast<const uint32_t*>(data), false, available);
    }
}

void RoadManager::PassRiverBank(int x, int y, const void* data, size_t available) {
    if (THFBlock* block = m_blocks ? m_blocks->block(x, y) : nullptr) {
        UnpackBlockRiverBank(block, static_cast<const uint32_t*>(data), available);
    }
}

// Returns a block's record from the geometry file, prefixed with a length word so it can go
// straight to UnpackBlockRoads. An empty vector means there is nothing to unpack, whether the
// record is absent or could not be read.
std::vector<uint8_t> RoadManager::ReadGeometryRecord(int x, int y) {
    std::vector<uint8_t> out;
    if (x < 0 || y < 0 || x >= kGridSide || y >= kGridSide) {
        return out;
    }
    // Held until return, so the table, the path and the file read belong to the same state.
    std::lock_guard guard(m_geometryLock);
    // The table stores an offset and size pair per block, row by row: block [3, 2] has its pair at
    // (2 * kGridSide + 3) * 2.
    const size_t entry = (size_t(y) * kGridSide + size_t(x)) * 2;
    const uint32_t offset = m_geometryTable[entry], size = m_geometryTable[entry + 1];
    if (m_geometryPath.empty() || size == 0 || size > kMaxRecordBytes) {
        return out;
    }
    const int64_t file = SFS_open(m_geometryPath.c_str(), kOpenRead);
    if (file == -1) {
        return out;
    }
    const int64_t length = sfslib::Seek(file, 0, 2);
    unsigned got = 0;
    out.resize(size_t(size) + 4);
    // The sum is done in 64 bits, so a large offset plus size cannot wrap past the length test.
    // The conditions run left to right: the seek and read happen only for a range inside the file,
    // and a short read counts as failure.
    const bool ok = length >= 0 && int64_t(offset) + size <= length && sfslib::Seek(file, offset, 0) == offset &&
                    sfslib::Read(file, out.data() + 4, size, &got) && got == size;
    sfslib::Close(file);
    if (!ok) {
        corelib::WARNING("RoadManager: the road geometry record of block [%d, %d] lies outside '%s'", x, y,
                         m_geometryPath.c_str());
        out.clear();
        return out;
    }
    // The prefix counts itself: a 100-byte record gives a 104-byte buffer whose first word is 104.
    const uint32_t whole = size + 4;
    std::memcpy(out.data(), &whole, 4);
    return out;
}

void RoadManager::LoadBlockRoads(THFBlock& block, const std::vector<uint8_t>* roadData,
                                 const std::vector<uint8_t>* bankData) {
    const std::vector<uint8_t> record = ReadGeometryRecord(block.i(), block.j());
    // With neither source present the whole record goes, so the block has no roads left from
    // before.
    if (!roadData && record.empty()) {
        block.roads.reset();
    }
    if (roadData) {
        UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(roadData->data()), false, roadData->size());
    }
    if (!record.empty()) {
        UnpackBlockRoads(&block, reinterpret_cast<const uint32_t*>(record.data()), true, record.size());
    }
    if (bankData) {
        UnpackBlockRiverBank(&block, reinterpret_cast<const uint32_t*>(bankData->data()), bankData->size());
    } else {
        // No bank data means no banks: the old record is released instead of kept.
        block.riverBanks.reset();
    }
}
