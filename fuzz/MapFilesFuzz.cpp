// A map's own files, each read by the code the map loader and the block reader read it with: a ground
// texture's sub-type map and its look-ups, a static-object placement pattern, the labels of a splines file,
// and the block storage: the landscape cache, read and triangulated as a map load does, and the block files,
// read on the block reader thread as a block load does; and the map ini, as the map loader and the block
// storage read it. Built once a format;
// DORNEL_FUZZ_FORMAT picks which.
#include "FuzzInput.h"

#include "land/LabelManager.h"
#include "land/LandConf.h"
#include "land/MapIniKeys.h"
#include "land/MapLoader.h"
#include "land/SplinesFile.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/blocks/TBlockManager.h"
#include "land/blocks/TPerBlockTextureData.h"
#include "land/textures/EditorPattern.h"
#include "land/textures/SubTypeInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

enum Format { kSubTypes = 1, kPattern, kLabels, kLandCache, kBlockFiles, kMapIni };

#ifndef DORNEL_FUZZ_FORMAT
#error "DORNEL_FUZZ_FORMAT picks the format"
#endif

using dornel::fuzz::MemoryInput;

/// Points of world space spread over several repeats of the texture, negative ones and a non-number too.
void lookUpSubTypes(const land::SubTypeInfo& info) {
    constexpr double kPoints[] = {0.0, 1.5, 777.25, -3.0, 8191.0, 1.0e12, __builtin_nan("")};
    const land::TextureTiling tilings[] = {{}, {0.37f, 2.5f, 0.5f, -1.25f}};
    for (const land::TextureTiling& tiling : tilings) {
        for (const double x : kPoints) {
            for (const double y : kPoints) {
                land::GroundTypeInfo out;
                land::SubTypeInfo::Lookup(info, x, y, tiling, 0.125, land::GroundTypeInfo::kWantSubType, out);
                info.SubTypeAt(x, y, tiling, 1.0);
            }
        }
    }
}

void readSubTypes(const uint8_t* data, size_t size) {
    const MemoryInput input(data, size, ".sti");
    std::string texture = input.path();
    texture.replace(texture.size() - 4, 4, ".tga");  // the map is found beside the texture it belongs to
    land::SubTypeInfo info;
    land::SubTypeInfo::Load(info, texture.c_str());
    lookUpSubTypes(info);
}

void readPattern(const uint8_t* data, size_t size) {
    const MemoryInput input(data, size, ".pattern");
    land::EditorPattern pattern;
    if (!land::LoadPatternFile(pattern, input.path())) {
        return;
    }
    // Each cell's entries, as the placement walks them.
    for (int cell = 0; cell + 1 < land::EditorPattern::kCellTable; ++cell) {
        for (const uint32_t* table : {pattern.firstCells, pattern.secondCells}) {
            const uint32_t first = table[cell];
            if (first != land::EditorPattern::kNoEntry && first < uint32_t(pattern.entryCount)) {
                (void)pattern.entries[first].finger;
            }
        }
    }
}

void readLabels(const uint8_t* data, size_t size) {
    const MemoryInput input(data, size, ".tbin");
    land::SplinesFile file;
    file.Open(input.path());
    const std::vector<uint8_t> blob = file.Read(land::SplinesFile::kLabels);
    land::LabelManager labels;
    if (!labels.Load(blob.data(), blob.size())) {
        return;
    }
    for (int i = 0; i <= labels.GetLabelCount(); ++i) {
        labels.GetLabel(i);
    }
    for (int i = 0; i <= labels.GetLabelGroupsCount(); ++i) {
        labels.GetLabelGroup(i);
    }
}

// ---- block storage

constexpr const char* kMapFolder = "$fuzz/map/";
constexpr int kLastBlock = 1;  // a 2 x 2 block map

std::string blockPath(int kind) {
    return std::string(kMapFolder) + "blocks/" + corelib::LandConf::kKindNames[kind] + "/00-00.block";
}

/// The map every input is read into: its ini, an empty landscape cache (the one a cache input replaces) and
/// the height field with its storage, made once.
struct FuzzMap {
    FuzzMap() : ini(std::string(kMapFolder) + "load.ini", reinterpret_cast<const uint8_t*>(kIni), sizeof kIni - 1) {
        corelib::LandConf::Init(ini.path());
        storeEmptyCache();
        map = std::make_unique<land::MapData>();
        map->storage().InitStorage();
    }
    void storeEmptyCache() {
        const std::vector<uint8_t> zeros(land::BlockDataStorage::kIndexBytes);
        emptyCache.emplace(cachePath(), zeros.data(), zeros.size());
    }
    static std::string cachePath() { return std::string(kMapFolder) + "blocks/landcache.dat"; }

    static constexpr char kIni[] = "[storage]\nrange 0 0 1 1\n";
    MemoryInput ini;
    std::optional<MemoryInput> emptyCache;
    std::unique_ptr<land::MapData> map;
};

FuzzMap& fuzzMap() {
    static FuzzMap made;
    return made;
}

void loadTriangulation(land::MapData& map) {
    map.heightField().LoadTriangulation(0, 0, kLastBlock, kLastBlock);
    map.heightField().CreateQuadTree();
}

void readLandCache(FuzzMap& fuzz, const uint8_t* data, size_t size) {
    fuzz.emptyCache.reset();
    struct Restore {
        FuzzMap& fuzz;
        ~Restore() { fuzz.storeEmptyCache(); }
    } restore{fuzz};
    const MemoryInput input(FuzzMap::cachePath(), data, size);
    loadTriangulation(*fuzz.map);
}

/// What the drawing side reads of a block on the reader thread, without a device (the land texture object's
/// part of a block load): the texture map, the sea and river mask and the water.
struct BlockReads : land::BlockLoadHooks {
    land::BlockDataStorage* storage = nullptr;
    void onBlockLoaded(THFBlock& block) override {
        land::TPerBlockTextureData* data = block.GetData();
        land::LandTextureClasses classes;
        classes.kinds = {0, 1, 2, 1, 0};
        classes.special = 3;
        data->LoadTextureMap(*storage, classes);
        data->LoadRiverMap(*storage);
        data->LoadWaterMap(*storage);
    }
};

/// The input as the block file of every kind at once (so a stored file of any kind seeds each reader). The
/// map load reads the user statics (its fatal error is the host's answer); then the block reader thread
/// loads the block, as a flight asks for it, where a damaged file is left out with a warning: a load it had
/// to give up on, or a fatal error of a block-file reader, is a finding.
void readBlockFiles(FuzzMap& fuzz, const uint8_t* data, size_t size) {
    using dornel::fuzz::readSurvivingFatal;
    using dornel::fuzz::readWithoutFatal;
    std::vector<std::unique_ptr<MemoryInput>> files;
    for (int kind = 0; kind < corelib::LandConf::kKinds; ++kind) {
        files.push_back(std::make_unique<MemoryInput>(blockPath(kind), data, size));
    }
    land::BlockDataStorage& storage = fuzz.map->storage();
    storage.InitStorage();  // each input's files are warned about anew
    TBlockManager& blocks = fuzz.map->heightField().blocks();
    static BlockReads reads;
    reads.storage = &storage;
    blocks.setHooks(&reads);
    // The blocks made again, each reading its user statics (the quadtrees would add nothing of the file's).
    readSurvivingFatal([&] { fuzz.map->heightField().LoadTriangulation(0, 0, kLastBlock, kLastBlock); });
    const int abandoned = blocks.abandonedLoads();
    if (THFBlock* block = blocks.block(0, 0); block && block->EnsureTextureData("fuzz")) {
        blocks.LoadAtOnce({block});  // the reader reads the block's files while this waits
        blocks.UnloadBlock(block);
    }
    if (blocks.abandonedLoads() != abandoned) {
        dornel::fuzz::fatalIsAFinding("the block reader thread's load of a block");
    }
    for (int kind = 0; kind < corelib::LandConf::kKinds; ++kind) {
        // Exactly the size a packed kind asks for, so that AddressSanitizer sees a write past it.
        const int side = land::BlockDataStorage::mapSize(kind);
        std::vector<uint8_t> out(side ? size_t(side) * side * 2 : size);
        readWithoutFatal("a block-file reader", [&] { storage.ReadBlockFile(kind, 0, 0, out.data(), out.size()); });
        storage.UnpackKind(kind, data, size);
    }
}

// ---- the map ini

/// Every file key the map's readers ask for, and the keys of the numbered sections.
void readFileKeys() {
    namespace mapini = land::mapini;
    const mapini::FileKey keys[] = {mapini::kRoad,          mapini::kRoadXml,       mapini::kRoadGeometry,
                                    mapini::kSplines,       mapini::kLandCache,     mapini::kTextureTable,
                                    mapini::kClipmapColour, mapini::kClipmapHeight, mapini::kStaticObjects};
    char name[corelib::LandConf::kFolderSize + 1];
    for (const mapini::FileKey& key : keys) {
        corelib::LandConf::GetFullNameOrDefault(key.section, key.key, key.defaultName ? key.defaultName : "", name);
    }
    char value[corelib::LandConf::kValueSize];
    for (const char* section : {mapini::kSteeps, mapini::kGroundDetail, mapini::kTrees}) {
        for (int i = 0; i < 4; ++i) {
            const std::string key = (section == mapini::kTrees ? "Tree" : "Type") + std::to_string(i);
            corelib::LandConf::_Value(section, key.c_str(), value, sizeof value);
        }
    }
}

void readMapIni(const uint8_t* data, size_t size) {
    const MemoryInput input(std::string(kMapFolder) + "load.ini", data, size);
    struct Forget {
        ~Forget() { corelib::LandConf::Shutdown(); }
    } forget;
    corelib::LandConf::Init(input.path());
    land::ApplyWaterOptions();
    land::BlockDataStorage storage;
    storage.InitStorage();
    readFileKeys();
    land::ReadMapRange();
}

void readOne(const uint8_t* data, size_t size) {
    switch (DORNEL_FUZZ_FORMAT) {
        case kSubTypes:
            readSubTypes(data, size);
            break;
        case kPattern:
            readPattern(data, size);
            break;
        case kLabels:
            readLabels(data, size);
            break;
        case kLandCache:
            readLandCache(fuzzMap(), data, size);
            break;
        case kBlockFiles:
            readBlockFiles(fuzzMap(), data, size);
            break;
        case kMapIni:
            readMapIni(data, size);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return dornel::fuzz::attachEngine();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DORNEL_FUZZ_FORMAT == kBlockFiles) {
        readOne(data, size);  // catches only where the engine does
        return 0;
    }
    return dornel::fuzz::readSurvivingFatal([&] { readOne(data, size); });
}
