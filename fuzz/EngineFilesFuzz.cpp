// Files and host bytes read outside the world's tables, each by the code the engine reads it with: force-effect
// files, the host's packed pass-map cells, font descriptors (the descriptor's words, read before any face or
// device is opened), a map's texture list and static-object table, the grass types file and the linear objects'
// chunks of a splines file, the cliff kinds a map ini names, and road geometry (the unpacked and the
// block-table files, and a block's own road and river-bank records). Built once a
// format; DORNEL_FUZZ_FORMAT picks which.
#include "FuzzInput.h"

#include "file/SectFile.h"
#include "fonts/FontDescriptor.h"
#include "input/ForceEffectFile.h"
#include "land/LandConf.h"
#include "land/blocks/THFBlock.h"
#include "land/cliffs/CliffType.h"
#include "land/textures/StaticObjectData.h"
#include "land/textures/TextureList.h"
#include "roads/linear/LinearObjectManager.h"
#include "roads/pathfind/PassMap.h"
#include "roads/road/RoadManager.h"
#include "vegetation/grass/GrassTables.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum Format { kForceEffects = 1, kPassMap, kFontDescriptor, kTextureList, kStaticObjects, kGrassTypes,
              kLinearObjects, kCliffTypes, kRoadGeometry };

#ifndef DORNEL_FUZZ_FORMAT
#error "DORNEL_FUZZ_FORMAT picks the format"
#endif

using dornel::fuzz::MemoryInput;

void readForceEffects(const uint8_t* data, size_t size) {
    MemoryInput input(data, size, ".ffe");
    std::vector<rts::FileForceEffect> effects;
    std::string reason;
    rts::ReadForceEffects(input.path(), effects, reason);
}

/// The map's header as the host passes it: width and height (two bytes each, kept small so that runs are
/// quick), the outside code and the cell size; the rest is the packed rows.
void readPassMap(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 6;
    constexpr int kSideRange = 256;
    if (size <= kHeader) {
        return;  // a packed map of no bytes would read as raw cells, which the host sizes itself
    }
    const int width = (data[0] | (data[1] << 8)) % kSideRange;
    const int height = (data[2] | (data[3] << 8)) % kSideRange;
    const uint8_t outside = data[4];
    const float cellSize = 1.0f + static_cast<float>(data[5]);
    corelib::pathfind::PassMap map;
    map.build(data + kHeader, static_cast<int>(size - kHeader), outside, width, height, cellSize, 4.0f, nullptr, 0,
              nullptr);
    if (map.loaded()) {
        std::vector<uint8_t> codes(static_cast<size_t>(map.cells()));
        map.applyMoverType(0, codes.data());
    }
}

void readFontDescriptor(const uint8_t* data, size_t size) {
    constexpr int kScreenHeights[] = {0, 480, 768, 1080, 2160};
    MemoryInput input(data, size, ".font");
    corelib::SectFile file;
    file.Load(input.path(), ';');
    const std::vector<corelib::SizeLine> lines = corelib::SectionLines(file, "[CharSize]");
    for (const int height : kScreenHeights) {
        const int chosen = corelib::ChooseSizeLine(lines, height);
        if (chosen >= 0) {
            corelib::ReadSizeLine(lines[static_cast<size_t>(chosen)]);
        }
    }
    corelib::SectionLines(file, "[TTFFile]");
    for (const corelib::SizeLine& line : corelib::SectionLines(file, "[Code]")) {
        for (const std::string& word : line) {
            int code = 0;
            corelib::FontInteger(word, code);
        }
    }
}

void readMapTables(const uint8_t* data, size_t size) {
    MemoryInput input(data, size, ".dat");
    if (DORNEL_FUZZ_FORMAT == kTextureList) {
        std::vector<land::TextureListRecord> records;
        land::TextureList::Read(input.path(), records);
    } else {
        land::StaticObjectData table;
        if (table.Load(input.path())) {
            table.FindInfo(0);
        }
    }
}

void readGrassTypes(const uint8_t* data, size_t size) {
    MemoryInput input(data, size, ".types");
    vegetation::GrassTypeTable table;
    table.Load(input.path());
}

/// The first two bytes say where the element chunk ends; the crossroad chunk is the rest. Every other input
/// converts its types through a small table.
void readLinearObjects(const uint8_t* data, size_t size) {
    constexpr size_t kSplit = 2;
    constexpr int kTypeTable[] = {3, 0, 2, 1};
    if (size < kSplit) {
        return;
    }
    const size_t rest = size - kSplit;
    const size_t elementBytes = std::min<size_t>(data[0] | (data[1] << 8), rest);
    const bool converted = (data[0] & 1) != 0;
    TLinearObjectManager objects;
    objects.LoadFromBuffer(data + kSplit, elementBytes, data + kSplit + elementBytes, rest - elementBytes,
                           converted ? kTypeTable : nullptr, converted ? 4 : 0);
    for (int order = 0; order < objects.GetNumberParentID(); ++order) {
        const int parent = objects.GetParentID(order);
        for (I_BaseElement* e = objects.GetFirstElement(parent); e; e = objects.GetNextElement(e)) {
        }
    }
}

void readCliffTypes(const uint8_t* data, size_t size) {
    MemoryInput input(data, size, ".ini");
    struct Forget {
        ~Forget() { corelib::LandConf::Shutdown(); }
    } forget;
    corelib::LandConf::Init(input.path());
    land::CliffTypes types;
    types.ReadCliffTypes();
    types.GetCliffType(types.count());
}

/// The first byte picks the form: an unpacked roads file, a block-table file (then every block it lists is
/// loaded from it), or the rest as one block's road records, or as its river-bank records.
void readRoadGeometry(const uint8_t* data, size_t size) {
    enum Form { kUnpacked, kTable, kBlockRoads, kBlockBanks, kForms };
    if (size < 1) {
        return;
    }
    const int form = data[0] % kForms;
    RoadManager manager(nullptr);
    if (form == kUnpacked || form == kTable) {
        MemoryInput input(data + 1, size - 1, form == kTable ? ".misroads" : ".roads");
        manager.Load2(input.path());
        // Each block's part of the file is read on the block reader thread, where a damaged file is left out
        // with a warning and nothing catches a fatal error.
        for (int y = 0; form == kTable && y < RoadManager::kGridSide; ++y) {
            for (int x = 0; x < RoadManager::kGridSide; ++x) {
                dornel::fuzz::readWithoutFatal("a block's part of the road geometry", [&] {
                    if (!manager.ReadGeometryRecord(x, y).empty()) {
                        THFBlock block(nullptr, x, y);
                        manager.LoadBlockRoads(block, nullptr, nullptr);
                    }
                });
            }
        }
        return;
    }
    // So are a block's own records.
    const std::vector<uint8_t> records(data + 1, data + size);
    THFBlock block(nullptr, 1, 1);
    dornel::fuzz::readWithoutFatal("a block's road records", [&] {
        manager.LoadBlockRoads(block, form == kBlockRoads ? &records : nullptr,
                               form == kBlockBanks ? &records : nullptr);
    });
}

void readOne(const uint8_t* data, size_t size) {
    switch (DORNEL_FUZZ_FORMAT) {
        case kForceEffects:
            readForceEffects(data, size);
            break;
        case kPassMap:
            readPassMap(data, size);
            break;
        case kFontDescriptor:
            readFontDescriptor(data, size);
            break;
        case kTextureList:
        case kStaticObjects:
            readMapTables(data, size);
            break;
        case kGrassTypes:
            readGrassTypes(data, size);
            break;
        case kLinearObjects:
            readLinearObjects(data, size);
            break;
        case kCliffTypes:
            readCliffTypes(data, size);
            break;
        case kRoadGeometry:
            readRoadGeometry(data, size);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return dornel::fuzz::attachEngine(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return dornel::fuzz::readSurvivingFatal([&] { readOne(data, size); });
}
