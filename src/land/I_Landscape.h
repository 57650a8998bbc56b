#pragma once
/// The landscape as the render world, the map loader and the host's editor see it: one object that stands
/// for the loaded map and owns its height field, block storage, land textures, tool layer and labels.
///
/// Blocks are addressed by their place (x, y) in the 48 x 48 grid; x is the column i, y the row j. The
/// editor's hand-ins (`PassHeightMap` .. `PassRiverBank`, `activateBlock`, the building counts) need a
/// block of the grid that exists and answer nothing, or the no-data value, otherwise. Parts a map may lack
/// (land textures, tool layer, roads, water, forest) are answered as null. Render thread only, except
/// `Init` while a map loads (on a worker, beside the triangulation, touching no block data).

#include <cstdint>

class I_HFLand;
class I_LandTextureObject;
class I_LandTrees;
class I_LinearObjectManager;
class I_ToolLayer;
class NewWater;
class RoadManager;

namespace corelib {
class I_Clipper;
class SectFile;
}  // namespace corelib

namespace land {
class BlockDataStorage;
class I_Fog;
class I_LabelManager;
}  // namespace land

/// The shadow tuning of the scene; the landscape keeps only the polygon offset (the last two).
struct SceneAdaptationParamShadows {
    float DepthNearCull = 0.0f;
    float DepthFarCull = 0.0f;
    float MaxPotentialOccluderDH = 0.0f;
    float MinSunAngle = 0.0f;
    float MaxVirtualCameraHorizontalAngle = 0.0f;
    float PolygonOffsetScale = 0.0f;
    float PolygonOffsetBias = 0.0f;
};

class I_Landscape {
public:
    I_Landscape() = default;
    I_Landscape(const I_Landscape&) = default;
    I_Landscape(I_Landscape&&) = default;
    I_Landscape& operator=(const I_Landscape&) = default;
    I_Landscape& operator=(I_Landscape&&) = default;

    /// Creates the managers, the water, the forest, the grass and the sky's cube the settings ask for.
    virtual void Init() = 0;
    virtual void LoadMapSuchAsInGame(const char* mapName) = 0;
    virtual I_HFLand* GetHFLand() = 0;
    virtual I_LandTextureObject* GetLandTextureObject() = 0;
    virtual I_ToolLayer* GetToolLayer() = 0;
    virtual land::I_Fog* GetFog() = 0;
    virtual I_LinearObjectManager* GetLinearObjectManager() = 0;
    virtual RoadManager* GetRoadManager() = 0;
    /// Selects and builds the visible blocks of the current pass; null: the current camera.
    virtual int PreRender(const corelib::I_Clipper* clipper) = 0;
    virtual void Render() = 0;
    virtual void RenderGrass(int pass) = 0;
    virtual void ReservedA() = 0;
    virtual NewWater* GetWater() = 0;
    virtual void SetSceneAdaptationParamShadows(const SceneAdaptationParamShadows& params) = 0;
    virtual void SetBlockViewDistance(double distance) = 0;
    virtual SceneAdaptationParamShadows& GetSceneAdaptationParamShadows(SceneAdaptationParamShadows& params) = 0;
    virtual void ReservedB() = 0;
    virtual I_LandTrees* GetLandTrees() = 0;
    virtual land::BlockDataStorage* GetBlockDataStorage() = 0;
    virtual bool InitStorage(corelib::SectFile* mapIni) = 0;
    virtual land::I_LabelManager* GetLabelManager() = 0;
    virtual void SetEditorWorkZone(int x1, int y1, int x2, int y2) = 0;
    virtual void PassHeightMap(int x, int y, void* pGen, void* pUser) = 0;
    virtual void PassTexMap(int x, int y, void* pGen, void* pUser) = 0;
    virtual void PassWaterMask(int x, int y, void* pTiles, void* pData, int height) = 0;
    virtual void PassCliffSplines(int x, int y, void* pSplines, int count) = 0;
    virtual bool LoadGlobalTextureList() = 0;
    virtual int getBuildingCountInBlock(int x, int y) = 0;
    virtual bool isAnyBuildingInBlock(int x, int y) = 0;
    /// Hands out the building records the last count gathered: 1024 cell offsets (int index into codes,
    /// or -1) and the records, three ints each, without their cell bits; the number of cells with buildings.
    virtual int getBuildingBlocks(int x, int y, int* blockOffset, int* codes) = 0;
    /// The block's road-hash items (12 bytes each) and cell table; the item count, 0 without the block.
    virtual int getBlockRoadHash(int x, int y, void* items, int* cells) = 0;
    virtual void activateBlock(int x, int y, bool on) = 0;
    virtual char* CreateBlockGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pCrossData,
                                      int crossCount, void* pBridgeData, int bridgeCount, void* pGenHeightMap,
                                      void* pUserHeightMap) = 0;
    virtual char* CreateRiverBankGeometry(int threadID, int x, int y, void* pData, int dataCount,
                                          void* pGenHeightMap, void* pUserHeightMap) = 0;
    /// Frees memory the landscape family allocated for the host, without running a destructor.
    virtual void DeletePtr(void* p) = 0;
    virtual void DeleteArrayPtr(void* p) = 0;
    virtual void PassRoadTypeNames(char** names) = 0;
    virtual void PassRoads(int x, int y, void* pData) = 0;
    virtual void PassRiverBank(int x, int y, void* pData) = 0;
    virtual int* GetRoadWidthArray() = 0;
    virtual int* GetRoadTreeWidthArray() = 0;
    virtual int* GetRoadTransportTypeArray() = 0;
    /// Waits until no block of the map's range is waiting for its render data.
    virtual void ForceLoadRenderData() = 0;

protected:
    ~I_Landscape() = default;
};

/// Destroys the current landscape (when there is one) and makes a new one; null when it cannot be made.
I_Landscape* CreateLandscape();
/// Destroys the landscape and forgets the global one; null does nothing.
void DestroyLandscape(I_Landscape* landscape);
I_Landscape* GetGlobalLandscape();
/// A debug hook without effect.
void ShadowMapDebug();

/// What the next landscape is made with: its land texture object (initially on) and its tool layer
/// (initially off).
extern int bG_UseTexture;
extern int bG_UseToolLayer;
