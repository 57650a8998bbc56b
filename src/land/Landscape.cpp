/*
 * Builds the landscape's parts, passes calls on to them and takes them down again. The constructor
 * makes the height field and what hangs on it, Init adds the parts the settings ask for, and the
 * destructor removes users before the things they use. A part that was not made stays null, and
 * the methods that need an optional part then return null, zero or false, or do nothing. Several
 * parts are reached through the function table of landscapeParts, whose entries are tested before
 * use. Calls for one block go through blockAt.
 */
#include "land/Landscape.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "context/Context.h"
#include "context/ContextEvents.h"
#include "core/Error.h"
#include "land/HFLand.h"
#include "land/LabelManager.h"
#include "land/LandscapeParts.h"
#include "land/LandscapeSettings.h"
#include "land/blocks/BlockDataStorage.h"
#include "land/blocks/CliffMap.h"
#include "land/blocks/TBlockManager.h"
#include "land/textures/LandTextureObject.h"
#include "land/virtual/I_VirtualTexture.h"
#include "roads/road/RoadManager.h"
#include "roads/road/RoadTypes.h"
#include "sky/I_Cube.h"
#include "sky/I_Sky.h"
#include "sky/SkySingleton.h"

// The constructor reads these two flags, so they must be set before CreateLandscape to affect the
// new object.
int bG_UseTexture = 1;
int bG_UseToolLayer = 0;

namespace land {
namespace {

constexpr float kCellScale = 32.0f;
constexpr int kGrid = TBlockManager::kGridSide;
constexpr int kSkyHiQ = 3;
constexpr int kRoadHashItems = 16384;
constexpr auto kLoadPoll = std::chrono::milliseconds(10);

TLandscape* g_landscape = nullptr;

bool deviceExists() {
    return corelib::context != nullptr;
}

}  // namespace

// Returns the one table by reference, so its entries can be filled in from outside. The tool
// layer's entry has to be there before the constructor runs, those of water, forest and grass
// before Init.
LandscapeParts& landscapeParts() {
    static LandscapeParts parts;
    return parts;
}

TLandscape* globalLandscape() {
    return g_landscape;
}

// ---- construction and destruction

TLandscape::TLandscape()
    : m_mainList(std::make_unique<VisibleBlockList>()), m_otherList(std::make_unique<VisibleBlockList>()) {
    corelib::g_EndFrameEvent.Subscribe(this, this, onEndFrame);
    // Set before any part exists, so code reached from the steps below can find a landscape whose
    // members are still null.
    g_landscape = this;
    const LandscapeParts& parts = landscapeParts();
    if (deviceExists() && settingState("MegaTexture", -1) >= 0) {
        CreateVirtualTexture();  // an existing one is kept
    }
    m_land = createHFLand();
    m_storage = std::make_unique<BlockDataStorage>();
    // The block manager gets a plain pointer while m_storage keeps ownership, so the storage has
    // to outlive the height field; the destructor resets it after destroyHFLand.
    m_land->blocks().setStorage(m_storage.get());
    m_labels = std::make_unique<LabelManager>();
    m_land->SetScaleSize(kCellScale);
    if (bG_UseTexture) {
        m_textures = ::GetLandTextureObject(m_land);
    }
    if (bG_UseToolLayer && parts.createToolLayer) {
        m_toolLayer = parts.createToolLayer(*m_land);
    }
    if (deviceExists()) {
        m_land->SetPolygonOffset(0.0f, 0.0f);
    }
    setGlobalHeightField(m_land);
    setLinearObjectLand(this);
    // The seams are given a reference to this object, so it is made first and must stay until
    // removeHeightFieldSeams has run.
    m_typeMaps = std::make_unique<HeightFieldTypeMaps>(*m_land);
    installHeightFieldSeams(*m_typeMaps);
}

TLandscape::~TLandscape() {
    const LandscapeParts& parts = landscapeParts();
    // Nothing may be read for a block while the parts it is read for go.
    m_land->blocks().StopLoads();
    // Undoes installHeightFieldSeams and setLinearObjectLand while the objects they lead to still
    // exist.
    removeHeightFieldSeams();
    setLinearObjectLand(nullptr);
    // The grass's jobs read the land texture object: they end with the grass, before it goes.
    if (m_grass && parts.destroyGrass) {
        parts.destroyGrass(m_grass);
    }
    m_grass = nullptr;
    if (m_textures) {
        ::DestroyLandTextureObject();
    }
    m_textures = nullptr;
    // The tool layer takes its textures off the height field's blocks.
    if (m_toolLayer && parts.destroyToolLayer) {
        parts.destroyToolLayer(m_toolLayer);
    }
    m_toolLayer = nullptr;
    // The road manager gives its blocks' device objects back as it goes.
    if (g_PrerenderRes == &m_mainList->roadView || g_PrerenderRes == &m_otherList->roadView) {
        g_PrerenderRes = nullptr;
    }
    // The road manager was built on m_land, so it goes before the height field.
    delete m_roads;
    m_roads = nullptr;
    destroyHFLand(m_land);
    m_land = nullptr;
    if (m_forest && parts.destroyForest) {
        parts.destroyForest();
    }
    m_forest = nullptr;
    m_labels.reset();
    if (m_linear) {
        // Clears the global only if it still names this manager, so one set by someone else
        // survives.
        if (landscapeLinearObjectManager() == m_linear) {
            setLandscapeLinearObjectManager(nullptr);
        }
        DestroyLinearObjectManager(m_linear);
    }
    if (m_water && parts.destroyWater) {
        parts.destroyWater(m_water);
    }
    // m_sky also serves as the mark that Init asked for the cube.
    if (m_sky) {
        corelib::DeleteCube();
    }
    DestroyVirtualTexture();
    m_storage.reset();
    // The global is cleared only if it still names this object.
    if (g_landscape == this) {
        g_landscape = nullptr;
    }
}

void TLandscape::Init() {
    if (m_initDone) {
        return;
    }
    // Set before the work starts, so a nested or repeated call returns at once and creates no part
    // twice.
    m_initDone = true;
    const LandscapeParts& parts = landscapeParts();
    if (findSetting("LinearObjectManager") && settingState("LinearObjectManager", -1) >= 0) {
        m_linear = CreateLinearObjectManager();
        setLandscapeLinearObjectManager(m_linear);
    }
    if (findSetting("Roads") && settingState("Roads", -1) >= 0) {
        m_roads = new RoadManager(m_land);
    }
    // Without a device only the linear objects and the roads are made; water, forest, grass and
    // sky stay null.
    if (!deviceExists()) {
        return;
    }
    const int sky = settingState("Sky", -1);
    // Water needs the Sky setting to be exactly 3, while the sky itself needs only 0 or more: a
    // value of 2 gives a sky without water.
    if (sky == kSkyHiQ && parts.createWater) {
        m_water = parts.createWater();
    }
    if (parts.createForest) {
        m_forest = parts.createForest(*m_land);
    }
    if (settingState("Grass", -1) >= 0 && parts.createGrass) {
        m_grass = parts.createGrass(*m_land);
    }
    if (sky >= 0) {
        m_sky = corelib::GetOrCreateSky();
        corelib::GetOrCreateCube();
    }
}

// ---- the parts

I_HFLand* TLandscape::GetHFLand() {
    return m_land;
}

bool TLandscape::DeviceExists() {
    return deviceExists();
}

void TLandscape::RenderGrass(int pass) {
    const LandscapeParts& parts = landscapeParts();
    if (m_grass && findSetting("Grass") && parts.renderGrass) {
        parts.renderGrass(m_grass, pass);
    }
}

void TLandscape::SetSceneAdaptationParamShadows(const SceneAdaptationParamShadows& params) {
    if (m_land) {
        m_land->SetPolygonOffset(params.PolygonOffsetScale, params.PolygonOffsetBias);
    }
}

// Fills in the caller's struct and returns the same reference; without a height field the values
// stay as they came.
SceneAdaptationParamShadows& TLandscape::GetSceneAdaptationParamShadows(SceneAdaptationParamShadows& params) {
    if (m_land) {
        m_land->GetPolygonOffset(&params.PolygonOffsetScale, &params.PolygonOffsetBias);
    }
    return params;
}

void TLandscape::SetBlockViewDistance(double distance) {
    m_land->blocks().SetViewDistance(distance);
}

bool TLandscape::InitStorage(corelib::SectFile*) {
    return m_storage->InitStorage();
}

void TLandscape::SetEditorWorkZone(int x1, int y1, int x2, int y2) {
    // The blocks are replaced: no list of this frame may still name them.
    m_mainList->Forget();
    m_otherList->Forget();
    m_land->blocks().SetEditorWorkZone(x1, y1, x2, y2);
}

THFBlock* TLandscape::blockAt(int x, int y) const {
    return m_land ? m_land->blocks().block(x, y) : nullptr;
}

// ---- the editor's hand-ins

void TLandscape::PassHeightMap(int x, int y, void* pGen, void* pUser) {
    if (THFBlock* block = blockAt(x, y)) {
        block->PassHeightMap(static_cast<const uint16_t*>(pGen), static_cast<const uint16_t*>(pUser));
    }
}

void TLandscape::PassTexMap(int x, int y, void* pGen, void* pUser) {
    if (THFBlock* block = blockAt(x, y)) {
        block->PassTexMap(static_cast<const uint16_t*>(pGen), static_cast<const uint16_t*>(pUser));
    }
}

// A null pTiles counts as 0 pages, and the call still reaches the block.
void TLandscape::PassWaterMask(int x, int y, void* pTiles, void* pData, int height) {
    THFBlock* block = blockAt(x, y);
    if (!block) {
        return;
    }
    // pTiles points at the number of 64 x 64 pages in pData.
    const int tiles = pTiles ? *static_cast<const int*>(pTiles) : 0;
    block->PassWaterMask(tiles, static_cast<const uint8_t*>(pData), float(height));
}

void TLandscape::PassCliffSplines(int x, int y, void* pSplines, int count) {
    if (THFBlock* block = blockAt(x, y)) {
        block->PassCliffSplines(static_cast<const THFBlock::CliffSpline*>(pSplines), count);
    }
}

void TLandscape::activateBlock(int x, int y, bool on) {
    if (THFBlock* block = blockAt(x, y)) {
        block->Activate(on);
    }
}

// ---- buildings and roads

int TLandscape::getBuildingCountInBlock(int x, int y) {
    THFBlock* block = blockAt(x, y);
    return block ? block->getBuildingCountInBlock() : 0;
}

bool TLandscape::isAnyBuildingInBlock(int x, int y) {
    THFBlock* block = blockAt(x, y);
    return block && block->isAnyBuildingInBlock();
}

// The block writes BuildingCode records straight into the caller's int buffer, so the layout of
// that type is part of this interface.
int TLandscape::getBuildingBlocks(int x, int y, int* blockOffset, int* codes) {
    THFBlock* block = blockAt(x, y);
    if (!block || !blockOffset || !codes) {
        return 0;
    }
    return block->getBuildingBlocks(blockOffset, reinterpret_cast<BuildingCode*>(codes));
}

// The caller's items buffer must have room for 16384 entries, because that fixed number is handed
// on as its size. The cell count is not passed back; the caller gets only GetRoadHash's own
// result.
int TLandscape::getBlockRoadHash(int x, int y, void* items, int* cells) {
    THFBlock* block = blockAt(x, y);
    if (!block) {
        return 0;
    }
    int cellCount = 0;
    return block->GetRoadHash(reinterpret_cast<RoadHashCell*>(cells), &cellCount, static_cast<RoadHashItem*>(items),
                              kRoadHashItems);
}

char* TLandscape::CreateBlockGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pCrossData,
                                      int crossCount, void* pBridgeData, int bridgeCount, void* pGenHeightMap,
                                      void* pUserHeightMap) {
    const LandscapeParts& parts = landscapeParts();
    if (!m_roads || !parts.createBlockGeometry) {
        return nullptr;
    }
    return parts.createBlockGeometry(m_roads, threadID, x, y, pData, dataCount, pCrossData, crossCount, pBridgeData,
                                     bridgeCount, pGenHeightMap, pUserHeightMap);
}

char* TLandscape::CreateRiverBankGeometry(int threadID, int x, int y, void* pData, int dataCount, void* pGenHeightMap,
                                          void* pUserHeightMap) {
    const LandscapeParts& parts = landscapeParts();
    if (!m_roads || !parts.createRiverBankGeometry) {
        return nullptr;
    }
    return parts.createRiverBankGeometry(m_roads, threadID, x, y, pData, dataCount, pGenHeightMap, pUserHeightMap);
}

// Frees raw memory and runs no destructor, so p must come from operator new and hold nothing that
// needs destroying. Memory from new[] belongs in DeleteArrayPtr; null is fine in both.
void TLandscape::DeletePtr(void* p) {
    ::operator delete(p);
}

void TLandscape::DeleteArrayPtr(void* p) {
    ::operator delete[](p);
}

void TLandscape::PassRoadTypeNames(char** names) {
    if (m_roads && names) {
        m_roads->PassRoadTypeNames(names);
    }
}

// The data is dropped without a message unless the road manager, the block and pData all exist;
// PassRiverBank follows the same rule.
void TLandscape::PassRoads(int x, int y, void* pData) {
    if (m_roads && blockAt(x, y) && pData) {
        m_roads->PassRoads(x, y, pData);
    }
}

void TLandscape::PassRiverBank(int x, int y, void* pData) {
    if (m_roads && blockAt(x, y) && pData) {
        m_roads->PassRiverBank(x, y, pData);
    }
}

int* TLandscape::GetRoadWidthArray() {
    return m_roads ? m_roads->GetRoadWidthArray() : nullptr;
}

int* TLandscape::GetRoadTreeWidthArray() {
    return m_roads ? m_roads->GetRoadTreeWidthArray() : nullptr;
}

int* TLandscape::GetRoadTransportTypeArray() {
    return m_roads ? m_roads->GetRoadTransportTypeArray() : nullptr;
}

// ---- loading

bool TLandscape::LoadGlobalTextureList() {
    return m_textures && m_textures->LoadGlobalTextureList2();
}

bool TLandscape::LoadStaticObjectData() {
    return m_textures && m_textures->LoadStaticObjectData2();
}

bool TLandscape::LoadGlobalTextures() {
    return m_textures && m_textures->LoadGlobalTextures2();
}

// The order matters: the road manager first turns the file's config into a type table, the
// linear-object manager loads elements and crossroads with that table, and Create runs last.
// Without a road manager the load gets a null table and a type count of 0.
void TLandscape::LoadRoads(SplinesFile& file) {
    const int* table = nullptr;
    int typeCount = 0;
    if (m_roads) {
        const std::vector<uint8_t> conf = file.Read(SplinesFile::kConfig);
        // conf ends with this block while table is used after it, so the table must not point into
        // conf's bytes.
        table = m_roads->BuildTypeConversionTable(conf.data(), conf.size());
        typeCount = RoadTypeTable::kMaxTypes;
    }
    if (m_linear) {
        constexpr uint32_t kChunkHeader = 8;
        // The chunk size counts an 8-byte header that is not content: a chunk of 1008 bytes holds
        // 1000.
        const auto content = [&](SplinesFile::Chunk c) { return file.size(c) - kChunkHeader; };
        m_linear->Load(file.handle(), file.position(SplinesFile::kElements), content(SplinesFile::kElements),
                       file.position(SplinesFile::kCrossroads), content(SplinesFile::kCrossroads), table, typeCount);
    }
    if (m_roads) {
        m_roads->Create(0, -1);
    }
}

// Requests nothing itself; it holds the calling thread until no block in the map range is still in
// the requested state. Another thread has to move the blocks on, or the wait never ends.
void TLandscape::ForceLoadRenderData() {
    const MapRange& r = mapRange();
    TBlockManager& blocks = m_land->blocks();
    const auto waiting = [&] {
        // Both ends of the range are included. An absent block, or one in any other state, counts
        // as done.
        for (int j = r.jMin; j <= r.jMax; ++j) {
            for (int i = r.iMin; i <= r.iMax; ++i) {
                const THFBlock* block = blocks.block(i, j);
                if (block && block->loadState() == THFBlock::kRequested) {
                    return true;
                }
            }
        }
        return false;
    };
    while (waiting()) {
        std::this_thread::sleep_for(kLoadPoll);
    }
}

// ---- cliff records of the road network

int TLandscape::cliffTypeCount() {
    return m_land->blocks().cliffTypes().count();
}

// Returns how many bytes of data the record takes up, so that the caller can step to the next one.
size_t TLandscape::readCliff(const uint8_t* header, const uint8_t* data, size_t available, int type) {
    constexpr size_t kClosedAt = 24, kCountAt = 28;
    constexpr size_t kFirstNode = 48, kNextNode = 24;
    int32_t closed = 0, count = 0;
    // Copied byte by byte because the header pointer need not be aligned for an int32_t.
    std::memcpy(&closed, header + kClosedAt, sizeof closed);
    std::memcpy(&count, header + kCountAt, sizeof count);
    // The test for count < 1 comes first, so count - 1 is never negative when it becomes a size_t.
    // Three nodes need 48 + 24 x 2 = 96 bytes, the same as the (3 + 1) x 24 returned below.
    if (count < 1 || kFirstNode + kNextNode * size_t(count - 1) > available) {
        return available + 1;  // more than there is: the network's load reports the damage
    }
    // AddCliffSpline advances the pointer it is given, so it gets a copy; the size returned comes
    // from count, not from where the reader stops.
    const uint8_t* reader = data;
    AddCliffSpline(reader, closed != 0, type, count, m_cliffPoints);
    // The record's node data is (count + 1) x 24 bytes, the last 24 unused by a cliff.
    return std::min(available, size_t(count + 1) * kNextNode);
}

// Walks the whole grid instead of the map range and applies the cliffs to every block that exists.
void TLandscape::rebuildLoadedBlocks() {
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            if (THFBlock* block = blockAt(i, j)) {
                ApplyCliffs(*block);
            }
        }
    }
}

// ---- the end of a frame

void TLandscape::onEndFrame(void* self) {
    // self has to be the TLandscape pointer itself: the class has several bases, and a cast from
    // void* cannot correct the address of one of them.
    static_cast<TLandscape*>(self)->resetFrameLists();
}

void TLandscape::resetFrameLists() {
    // Only the flag is dropped here, so this function leaves the main list's other contents alone,
    // while the other list gets a full Reset.
    m_mainList->built = false;
    m_otherList->Reset();
}

}  // namespace land

// ---- the exported functions

I_Landscape* CreateLandscape() {
    if (land::TLandscape* old = land::globalLandscape()) {
        // The old landscape must be gone before the new one is built: its destructor removes
        // process-wide things such as the seams and the virtual texture, and would otherwise take
        // them from its successor. Pointers to the old object are invalid from here on.
        delete old;
    }
    try {
        return new land::TLandscape();
    } catch (...) {
        land::g_landscape = nullptr;  // the half-made object named itself
        return nullptr;
    }
}

void DestroyLandscape(I_Landscape* landscape) {
    if (!landscape) {
        return;
    }
    // The cast is unchecked, so the object must be one made by CreateLandscape.
    delete static_cast<land::TLandscape*>(landscape);
}

I_Landscape* GetGlobalLandscape() {
    return land::globalLandscape();
}

void ShadowMapDebug() {}
