#pragma once
/// The parts of a landscape that are built beside it: the tool layer, the road manager's editor geometry, the water surface, the forest and the grass. The landscape makes, uses and
/// destroys them only through this table; each part's owner fills its entries when the library starts
/// (never from a static initialiser). An entry left null means the part does not exist: the landscape then
/// holds null for it, and every operation that would use it answers its no-data value.
/// Render thread only, except the creators called by `Init` on the map loader's worker.

#include <cstdint>

class HFLand;
class I_LandTrees;
class I_ToolLayer;
class NewWater;
class RoadManager;
class THFBlock;

namespace land {

struct LandscapeParts {
    // ---- the editor's tool layer
    I_ToolLayer* (*createToolLayer)(HFLand& land) = nullptr;
    void (*destroyToolLayer)(I_ToolLayer* layer) = nullptr;
    void (*renderToolLayer)(I_ToolLayer* layer) = nullptr;
    void (*passTextureMap)(I_ToolLayer* layer, int iBlock, int jBlock, int layerIndex, int channels,
                           const uint8_t* map, int mapSize) = nullptr;
    void (*setLayer)(I_ToolLayer* layer, int num, bool enable) = nullptr;
    bool (*getLayer)(I_ToolLayer* layer, int num) = nullptr;
    void (*setLayerAlpha)(I_ToolLayer* layer, int num, uint8_t alpha) = nullptr;
    uint8_t (*getLayerAlpha)(I_ToolLayer* layer, int num) = nullptr;

    // ---- the road manager's editor geometry
    char* (*createBlockGeometry)(RoadManager* roads, int threadID, int x, int y, void* pData, int dataCount,
                                 void* pCrossData, int crossCount, void* pBridgeData, int bridgeCount,
                                 void* pGenHeightMap, void* pUserHeightMap) = nullptr;
    char* (*createRiverBankGeometry)(RoadManager* roads, int threadID, int x, int y, void* pData, int dataCount,
                                     void* pGenHeightMap, void* pUserHeightMap) = nullptr;

    // ---- water, forest and grass
    NewWater* (*createWater)() = nullptr;
    void (*destroyWater)(NewWater* water) = nullptr;
    /// The process-wide forest, made on first use for the height field.
    I_LandTrees* (*createForest)(HFLand& land) = nullptr;
    void (*destroyForest)() = nullptr;
    void (*forestPreRender)(I_LandTrees* forest) = nullptr;
    void* (*createGrass)(HFLand& land) = nullptr;
    void (*destroyGrass)(void* grass) = nullptr;
    void (*renderGrass)(void* grass, int pass) = nullptr;
};

/// The one table of the process.
LandscapeParts& landscapeParts();

}  // namespace land
