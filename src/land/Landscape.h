#pragma once
/// The landscape object: the one `I_Landscape` of the process, made by `CreateLandscape` and destroyed by
/// `DestroyLandscape` (or by the next `CreateLandscape`).
///
/// Construction makes the height field (the process-wide one, reused when it exists), the block storage,
/// the labels and, as the creation flags say, the land texture object and the tool layer. `Init` makes
/// what the settings ask for: the linear-object manager, the road manager, the water, the forest, the
/// grass, the sky and its cube. Destruction stops the block loads first, so the reader thread never works
/// for a part that is gone, then destroys the parts in a fixed order.
///
/// The landscape is also what map loading fills (`land::MapLandscape`) and what the road network's loader
/// hands its cliff records to (`LinearObjectLand`). Its frame operations (`PreRender`, `Render`,
/// `FlushStaticInstances`) work on the visible list of the current pass.

#include <memory>

#include "land/HeightFieldSeams.h"
#include "land/I_Landscape.h"
#include "land/MapLoader.h"
#include "land/VisibleBlockList.h"
#include "roads/linear/LinearObjectManager.h"

namespace corelib {
class I_Sky;
}

namespace land {

/// One cliff spline's curve points (x, y pairs), reused from element to element.
using CliffPoints = std::vector<float>;

class TLandscape final : public I_Landscape,
                         public corelib::accessor,
                         public MapLandscape,
                         public LinearObjectLand {
public:
    TLandscape();
    ~TLandscape() override;
    TLandscape(const TLandscape&) = delete;
    TLandscape& operator=(const TLandscape&) = delete;

    // ---- I_Landscape
    void Init() override;
    void LoadMapSuchAsInGame(const char*) override {}
    I_HFLand* GetHFLand() override;
    I_LandTextureObject* GetLandTextureObject() override { return m_textures; }
    I_ToolLayer* GetToolLayer() override { return m_toolLayer; }
    I_Fog* GetFog() override { return m_fog; }
    I_LinearObjectManager* GetLinearObjectManager() override { return m_linear; }
    RoadManager* GetRoadManager() override { return m_roads; }
    int PreRender(const corelib::I_Clipper* clipper) override;
    void Render() override;
    void RenderGrass(int pass) override;
    void ReservedA() override {}
    NewWater* GetWater() override { return m_water; }
    void SetSceneAdaptationParamShadows(const SceneAdaptationParamShadows& params) override;
    void SetBlockViewDistance(double distance) override;
    SceneAdaptationParamShadows& GetSceneAdaptationParamShadows(SceneAdaptationParamShadows& params) override;
    void ReservedB() override {}
    I_LandTrees* GetLandTrees() override { return m_forest; }
    BlockDataStorage* GetBlockDataStorage() override { return m_storage.get(); }
    bool InitStorage(corelib::SectFile* mapIni) override;
    I_LabelManager* GetLabelManager() override { return m_labels.get(); }
    void SetEditorWorkZone(int x1, int y1, int x2, int y2) override;
    void PassHeightMap(int x, int y, void* pGen, void* pUser) override;
    void PassTexMap(int x, int y, void* pGen, void* pUser) override;
    void PassWaterMask(int x, int y, void* pTiles, void* pData, int height) override;
    void PassCliffSplines(int x, int y, void* pSplines, int count) override;
    bool LoadGlobalTextureList() override;
    int getBuildingCountInBlock(int x, int y) override;
    bool isAnyBuildingInBlock(int x, int y) override;
    int getBuildingBlocks(int x, int y, int* blockOffset, int* codes) override;
    int getBlockRoadHash(int x, int y, void* items, int* cells) override;
    void activateBlock(int x, int y, bool on) override;
    char* CreateBlockGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pCrossData,
                              int crossCount, void* pBridgeData, int bridgeCount, void* pGenHeightMap,
                              void* pUserHeightMap) override;
    char* CreateRiverBankGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pGenHeightMap,
                                  void* pUserHeightMap) override;
    void DeletePtr(void* p) override;
    void DeleteArrayPtr(void* p) override;
    void PassRoadTypeNames(char** names) override;
    void PassRoads(int x, int y, void* pData) override;
    void PassRiverBank(int x, int y, void* pData) override;
    int* GetRoadWidthArray() override;
    int* GetRoadTreeWidthArray() override;
    int* GetRoadTransportTypeArray() override;
    void ForceLoadRenderData() override;
    I_LandTrees* GetLandTrees2() { return m_forest; }

    // ---- the frame
    /// Draws the statics' instance groups of the current list and empties them.
    void FlushStaticInstances(int flagMask, int flagValue);
    void AddStaticGroup(StaticInstanceGroup* group);
    /// The most points one cliff curve is sampled into: a cliff five times as long as the grid is wide.
    static constexpr int kMaxCliffPoints = 65536;

    /// Reads one cliff element's nodes at reader (advancing it), turns its curve into points and hands them
    /// to every block of the grid the curve's box touches. A curve of more than kMaxCliffPoints points keeps
    /// its first ones, with a warning.
    void AddCliffSpline(const uint8_t*& reader, bool closed, int type, int nodeCount, CliffPoints& points);
    VisibleBlockList& mainList() { return *m_mainList; }
    VisibleBlockList& otherList() { return *m_otherList; }
    /// The forest made after a "Forest" change.
    void setForest(I_LandTrees* forest) { m_forest = forest; }

    // ---- map loading
    HFLand& heightField() override { return *m_land; }
    BlockDataStorage& storage() override { return *m_storage; }
    I_LabelManager& labels() override { return *m_labels; }
    bool HasLandTextures() override { return m_textures != nullptr; }
    bool DeviceExists() override;
    bool LoadStaticObjectData() override;
    bool LoadGlobalTextures() override;
    void LoadRoads(SplinesFile& file) override;

    // ---- the road network's cliff records
    int cliffTypeCount() override;
    size_t readCliff(const uint8_t* header, const uint8_t* data, size_t available, int type) override;
    void rebuildLoadedBlocks() override;

    /// The block at (x, y), null outside the grid or when absent.
    THFBlock* blockAt(int x, int y) const;

private:
    static void onEndFrame(void* self);
    void resetFrameLists();

    HFLand* m_land = nullptr;
    I_LandTextureObject* m_textures = nullptr;
    I_ToolLayer* m_toolLayer = nullptr;
    I_LandTrees* m_forest = nullptr;
    I_Fog* m_fog = nullptr;
    I_LinearObjectManager* m_linear = nullptr;
    RoadManager* m_roads = nullptr;
    void* m_grass = nullptr;
    corelib::I_Sky* m_sky = nullptr;
    NewWater* m_water = nullptr;
    std::unique_ptr<BlockDataStorage> m_storage;
    std::unique_ptr<I_LabelManager> m_labels;
    std::unique_ptr<VisibleBlockList> m_mainList;
    std::unique_ptr<VisibleBlockList> m_otherList;
    CliffPoints m_cliffPoints;
    std::unique_ptr<HeightFieldTypeMaps> m_typeMaps;
    bool m_initDone = false;
};

/// The global landscape as a `TLandscape`, or null.
TLandscape* globalLandscape();

/// The visible list the latest `PreRender` selected, or null.
VisibleBlockList* currentVisibleList();

}  // namespace land
