#pragma once
/// The landscape's forest: the one object behind `I_LandTrees`, made by `createSpeedTree`, reached through
/// `getSpeedTree`, destroyed by `destroySpeedTree`. It owns the species and the wind (`MyForest`), a window
/// of 65 x 65 forest cells around the camera with the trees placed in them, the per-frame level-of-detail
/// update and its cull results, the billboard slots and stores, the per-block tree density textures, the
/// tree shader programs and render states, and answers tree collisions.
///
/// Trees come only from the landscape (its blocks' tree records, through `ForestLand`): a cell is `Ready`
/// when its block is announced with a forest, `Active` with trees placed when the update finds it near
/// (fewer trees the farther it is), and `Empty` again when its block goes. Each frame `Update` (main pass,
/// once) moves the window, places and removes trees and chooses every visible tree's level of detail on
/// worker threads; `Render` draws what it chose in the main pass and in each shadow split. The level
/// records hold copies of their trees, so blocks announced or unloaded between `Update` and `Render` do
/// not disturb the drawing. A device release empties every cell and gives back every device object; the
/// restore builds the programs and textures again, and the cells fill again as blocks are announced or
/// the window moves.
///
/// Render thread only, except the per-cell work `Update` spreads over worker threads (see ForestCells.cpp).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "context/DeviceResources.h"
#include "core/Event.h"
#include "platform/tasks/Tasks.h"
#include "platform/trees/SpeedTree.h"
#include "render/MatRenderState.h"
#include "vegetation/forest/BillboardSlot.h"
#include "vegetation/forest/ForestCell.h"
#include "vegetation/forest/I_LandTrees.h"
#include "vegetation/forest/MyForest.h"
#include "vegetation/forest/MySForestCullResults.h"
#include "vegetation/forest/TSolidMemList.h"
#include "vegetation/trees/InstancingBuffer.h"

class HFLand;
class THFBlock;
class ForestLand;

namespace corelib {
class I_Texture;
class halShaderProgram2;
}  // namespace corelib
namespace SpeedTree {
class MyTree;
class MySMaterial;
}  // namespace SpeedTree

/// Where the forest's species come from. The tree drawing fills it when the library starts: `create`
/// makes a species with graphics for the forest, `initGraphics` builds them from the species file's path
/// once it is loaded, `releaseGraphics` / `restoreGraphics` give back and rebuild its device objects. With
/// `create` null a species is the tree layer's plain core: it places, chooses levels and collides, and
/// draws nothing.
struct ForestSpeciesHooks {
    SpeedTree::CCore* (*create)(class SpeedTree_Wrapper* forest) = nullptr;
    bool (*initGraphics)(SpeedTree::CCore* species, const char* path) = nullptr;
    void (*releaseGraphics)(SpeedTree::CCore* species) = nullptr;
    void (*restoreGraphics)(SpeedTree::CCore* species) = nullptr;
};
ForestSpeciesHooks& forestSpeciesHooks();

class SpeedTree_Wrapper : public I_LandTrees, public corelib::accessor, public corelib::accessorContext {
public:
    static constexpr int kWindow = 65;
    static constexpr int kWindowCells = kWindow * kWindow;
    static constexpr int kWindowRadius = 32;
    /// The update's cells per task, and the tasks over the window.
    static constexpr int kRunCells = 13;
    static constexpr int kRuns = kWindowCells / kRunCells;
    static constexpr int kMaxOrigin = ForestCell::kWorldCells - kWindow;  ///< 1983
    static constexpr int kMaxSpecies = BillboardSlot::kMaxSpecies;
    static constexpr int kLevels = SpeedTree::kMaxLods;
    static constexpr int kBlockTable = 64;
    static constexpr int kGeometryKinds = 6;
    static constexpr int kPasses = 2;  ///< main, shadow
    static constexpr int kShadowSplits = 4;
    static constexpr float kFarPlane = 8192.0f;
    static constexpr int kDensityTexels = 512;
    static constexpr int kPathSlots = 20;
    static constexpr size_t kMaxPath = 259;

    /// A forest over the landscape's height field.
    explicit SpeedTree_Wrapper(HFLand* land);
    /// A forest over any land (tests); `land` must outlive it.
    explicit SpeedTree_Wrapper(ForestLand& land);
    ~SpeedTree_Wrapper() override;
    SpeedTree_Wrapper(const SpeedTree_Wrapper&) = delete;
    SpeedTree_Wrapper& operator=(const SpeedTree_Wrapper&) = delete;

    // ---- I_LandTrees
    bool Update(void* unused) override;
    void Render() override;
    void LoadTrees() override;
    void LoadBlockTrees(THFBlock* block) override;
    void UnloadBlockTrees(THFBlock* block) override;
    virtual void InitShaders();
    virtual void ReleaseAll();

    // ---- species, wind and shaders
    void loadSRT(const char* path);
    corelib::halShaderProgram2* CompileTreeShader(const char* name, bool withGeometryStage, const char* defines);
    /// The kind's program of the current pass (main, or shadow in a shadow split).
    corelib::halShaderProgram2* GetPassShader(int kind);
    /// The species paths `LoadTrees` reads (defaults, then the map's "[TREES]"); for tests.
    std::vector<std::string> SpeciesPaths() const;

    // ---- cells and placement
    /// The announcement of block (i, j): with a forest its cells become `Ready` and its density texture is
    /// made from `density` (512 x 512 counts); without one its trees go.
    void AnnounceBlock(int i, int j, bool hasForest);
    void RemoveBlock(int i, int j);
    corelib::I_Texture* GetBlockTreeTexture(int i, int j);
    bool SetCellState(int x, int y, ForestCellState state, uint32_t level);
    void MoveWindow(int cx, int cy);
    void FillCell(int32_t key, uint32_t level);
    void ClearCell(int32_t key, bool dropArrays);
    /// The cell's record; a shared empty record outside the window.
    const ForestCell& Cell(int x, int y) const;
    int WindowX() const { return m_originX; }
    int WindowY() const { return m_originY; }
    /// The last block density counts made (512 x 512, row v first).
    const std::vector<uint8_t>& DensityBuffer() const { return m_density; }

    // ---- update
    void UpdateCells();
    /// The cell part of the update for a camera at this world position with this "Forest" state; the
    /// box test decides visibility (null: every cell in range is visible).
    using BoxTest = bool (*)(const float min[3], const float max[3], void* context);
    void UpdateCellsAt(const double camera[3], int forestSetting, BoxTest test, void* testContext);
    void UpdateBillboardInstances();
    const MySForestCullResults& CullResults() const { return m_cull; }
    MySForestCullResults& CullResults() { return m_cull; }
    /// Active-cell bounds: min x, min y, max x, max y; empty is (2049, 2049, -1, -1).
    std::array<int32_t, 4> ActiveBounds() const;

    // ---- billboards
    TSolidMemList& GetBillboardStore(int species) { return m_billboardStores[species]; }
    void GiveBackSlot(ForestCell& cell);

    // ---- collision
    bool CheckCollision(const double centre[3], double radius, double boxMin[3], double boxMax[3]) const;

    // ---- what the drawing reads
    MyForest& Forest() { return m_forest; }
    const MyForest& Forest() const { return m_forest; }
    const SpeedTree::CView& DrawView() const { return m_drawView; }
    const SpeedTree::Mat4x4& LightMatrix() const { return m_lightMatrix; }
    corelib::halShaderProgram2* Shader(int kind, int pass) const { return m_shaders[kind][pass]; }
    corelib::MatRenderState_t& RenderState(int kind, int pass) { return m_states[kind][pass]; }
    corelib::halShaderProgram2* FarForestShader(int pass) const { return m_farShaders[pass]; }
    corelib::I_Texture* FarForestTexture(int i) const { return m_farTextures[i]; }
    bool Instancing() const { return m_instancing; }
    /// The instancing buffer of a species and level of detail.
    SpeedTree::InstancingBuffer& GetInstancingBuffer(int species, int level) {
        return *m_instancingBuffers[static_cast<size_t>(species * kLevels + level)];
    }

    // ---- draw passes (the tree drawing)
    bool RenderBranches(MySForestCullResults& cull);
    bool RenderFronds(MySForestCullResults& cull);
    bool RenderLeafCards(MySForestCullResults& cull, int pass, const SpeedTree::CView& view);
    bool RenderLeafMeshes(MySForestCullResults& cull);
    bool RenderBillboards(MySForestCullResults& cull, int pass, const SpeedTree::CView& view);
    bool RenderFarForest();
    void RenderTreeBillboards(SpeedTree::MyTree& species, corelib::halShaderProgram2* program, bool vertical);
    corelib::MatRenderState_t& GetPassRenderState(int kind);
    void SetFrameParams(const SpeedTree::CView& view, corelib::halShaderProgram2* program);
    void SetSpeciesParams(const SpeedTree::CCore& species, corelib::halShaderProgram2* program);
    void SetWindParams(const SpeedTree::CWind& wind, corelib::halShaderProgram2* program);
    int SetMaterialParams(const SpeedTree::MySMaterial& material, bool texturesOnly, corelib::halShaderProgram2* program);
    void SetBillboardTangents(float azimuth, corelib::halShaderProgram2* program);
    std::array<float, 4> GetDrawPosition(const SpeedTree::CInstance& instance) const;

    /// Logs the tree layer's pending errors as warnings, with a context name when one is given.
    static void ReportErrors(const char* context);

private:
    static_assert(kRuns * kRunCells == kWindowCells, "the runs cover the window");
    void construct();
    ForestCell* cellAt(int x, int y);
    ForestCell& windowCell(int c, int r) { return m_cells[static_cast<size_t>(r * kWindow + c)]; }
    void initFreshCell(ForestCell& cell, int x, int y);
    void makeBlockTexture(int i, int j);
    void releaseBlockTexture(int i, int j);
    void buildDensity(int i, int j);
    void advanceWind();
    void setViews();
    void setLightMatrix();
    void updateCell(int index, const double camera[3], int cx, int cy, int cz, int baseLevel, BoxTest test,
                    void* testContext, ForestRunResults& run);
    void collectTrees(ForestCell& cell, const double camera[3], ForestRunResults& run);
    /// The runs' cells, trees and bounds into the cull results and the active-cell bounds, in window order.
    void mergeRuns();
    void fillBillboardBlocks(ForestCell& cell, const BillboardSlot& slot);
    void initFarForest();
    void initPassShaders();
    void renderMainPass();
    void renderShadowPass();

    std::unique_ptr<ForestLand> m_ownLand;
    ForestLand* m_land;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    std::vector<ForestCell> m_cells;
    MyForest m_forest;
    SpeedTree::CView m_cullView;
    SpeedTree::CView m_drawView;
    MySForestCullResults m_cull;
    ForestRunResults m_runs[kRuns];
    SpeedTree::CView m_shadowViews[kShadowSplits];
    corelib::halShaderProgram2* m_shaders[kGeometryKinds][kPasses] = {};
    corelib::MatRenderState_t m_states[kGeometryKinds][kPasses];
    int32_t m_lastFrame = -1;
    int64_t m_lastWindMs = -1;
    std::unique_ptr<corelib::I_Texture*[]> m_blockTextures;
    corelib::halShaderProgram2* m_farShaders[kPasses] = {};
    corelib::I_Texture* m_farTextures[3] = {};
    std::vector<std::unique_ptr<SpeedTree::InstancingBuffer>> m_instancingBuffers;
    bool m_instancing = true;
    std::atomic<int32_t> m_bounds[4];
    BillboardSlot m_slots[kWindowCells];
    TSolidMemList m_billboardStores[kMaxSpecies];
    SpeedTree::Mat4x4 m_lightMatrix;
    dornel::platform::tasks::TaskGroup m_tasks;
    std::vector<uint8_t> m_density;
};

/// Makes the forest for the height field (a failing construction leaves none); the forest.
SpeedTree_Wrapper* createSpeedTree(HFLand* land);
void destroySpeedTree();
SpeedTree_Wrapper* getSpeedTree();
